/*
 * Creates a uniquely named directory under the system temporary path, lets a test write files and
 * make subdirectories in it by relative path, and deletes the whole tree when the object is
 * destroyed.
 */
#include "testkit/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testkit {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "atsreport-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in the buffer it is given, so it works on the string's
    // own data, and path_ is set only once creation succeeds.
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("cannot create a temporary directory");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
    return p;
}

std::filesystem::path TempDir::MakeDir(const std::string& relative) const {
    std::filesystem::path p = path_ / relative;
    std::filesystem::create_directories(p);
    return p;
}

} // namespace testkit
