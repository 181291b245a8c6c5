// The layer order: no file includes a header of a layer listed after its own. Public headers
// (include/atsreport) come first, so every layer may include them. The clients (the tool and the
// Python module) are siblings: neither includes the other, and neither calls the file system
// itself; src/platform does that for both.
#include "testkit/CaseName.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// In order: each may include only its own and earlier ones. The last two are siblings.
const char* const kLayers[] = {"include/atsreport", "src/platform", "src/BaseClass", "src/records",
                               "src/tpfile",        "src/db",       "src/frame",     "src/api",
                               "src/station",       "src/present",  "cli",           "python/src"};
constexpr int kLayerCount = static_cast<int>(std::size(kLayers));
constexpr int kFirstClient = kLayerCount - 2;
// Where the build looks for a quoted include after the including file's own folder; a client's
// own folder too for its files.
const char* const kIncludeDirs[] = {"src", "include", "."};

struct Finding {
    std::string file;    // relative to the root
    std::string include; // as written
    std::string problem;
};

struct Scan {
    std::vector<Finding> findings;
    int filesPerLayer[kLayerCount] = {};
};

std::string Relative(const fs::path& p, const fs::path& root) {
    return fs::relative(p, root).generic_string();
}

// The layer a path under the root belongs to, or nullopt outside every layer.
std::optional<int> LayerOf(const std::string& relative) {
    for (int i = 0; i < kLayerCount; ++i) {
        std::string dir = std::string(kLayers[i]) + "/";
        if (relative.compare(0, dir.size(), dir) == 0)
            return i;
    }
    return std::nullopt;
}

// The file an include names, as the compiler would find it; empty when not in the tree.
std::optional<fs::path> Resolve(const fs::path& root, const fs::path& from, int layer,
                                const std::string& name, bool quoted) {
    std::vector<fs::path> bases;
    if (quoted)
        bases.push_back(from.parent_path());
    for (const char* dir : kIncludeDirs)
        bases.push_back(root / dir);
    if (layer >= kFirstClient)
        bases.push_back(root / kLayers[layer]);
    for (const fs::path& base : bases) {
        fs::path candidate = (base / name).lexically_normal();
        if (fs::is_regular_file(candidate))
            return candidate;
    }
    return std::nullopt;
}

bool IsSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

// The code with every comment and every string or character literal blanked, line breaks kept, so
// that only what is compiled is searched.
std::string CodeOnly(const std::string& text) {
    std::string code = text;
    auto blank = [&code](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && i < code.size(); ++i)
            if (code[i] != '\n')
                code[i] = ' ';
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "//") == 0) {
            const std::size_t end = text.find('\n', i);
            blank(i, end);
            i = end == std::string::npos ? text.size() : end;
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
            blank(i, stop);
            i = stop;
        } else if (text.compare(i, 2, "R\"") == 0) {
            const std::size_t open = text.find('(', i);
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = open == std::string::npos ? open : text.find(close, open);
            const std::size_t stop = end == std::string::npos ? text.size() : end + close.size();
            blank(i + 1, stop);
            i = stop;
        } else if (text[i] == '"' ||
                   // a quote after a digit or letter separates digits (1'000), opens nothing
                   (text[i] == '\'' &&
                    (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]))))) {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != text[i] && text[j] != '\n')
                j += text[j] == '\\' ? 2 : 1;
            blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return code;
}

// What a client may not call or include: the file system is src/platform's.
const std::regex kFileSystemUse(
    R"(#\s*include\s*<(filesystem|sys/stat\.h|dirent\.h)>|\bstd::filesystem\b|)"
    R"(\b(opendir|fdopendir|readdir|scandir|nftw|stat|lstat|fstat|fstatat|statx)\s*\(|)"
    R"(\bstruct\s+stat\b)");

Scan ScanTree(const fs::path& root) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    Scan scan;
    for (int layer = 0; layer < kLayerCount; ++layer) {
        const fs::path dir = root / kLayers[layer];
        if (!fs::is_directory(dir))
            continue;
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file() && IsSource(entry.path()))
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            ++scan.filesPerLayer[layer];
            const std::string rel = Relative(file, root);
            std::ifstream in(file);
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            std::istringstream lines(text);
            std::string line;
            std::smatch m;
            if (layer >= kFirstClient) {
                const std::string code = CodeOnly(text);
                for (std::sregex_iterator it(code.begin(), code.end(), kFileSystemUse), end;
                     it != end; ++it)
                    scan.findings.push_back(
                        {rel, it->str(),
                         "a client calls the file system itself; src/platform does"});
            }
            while (std::getline(lines, line)) {
                if (!std::regex_search(line, m, kInclude))
                    continue;
                const bool quoted = m[1] == "\"";
                const std::string name = m[2];
                std::optional<fs::path> target = Resolve(root, file, layer, name, quoted);
                if (!target) {
                    // A quoted include must be ours; an angled one outside the tree is a system
                    // or third-party header.
                    if (quoted)
                        scan.findings.push_back({rel, name, "does not resolve in the tree"});
                    continue;
                }
                const std::string targetRel = Relative(*target, root);
                std::optional<int> targetLayer = LayerOf(targetRel);
                if (!targetLayer) {
                    scan.findings.push_back({rel, name, targetRel + " is in no layer"});
                } else if (*targetLayer >= kFirstClient && layer >= kFirstClient &&
                           *targetLayer != layer) {
                    scan.findings.push_back({rel, name,
                                             std::string(kLayers[layer]) + " and " +
                                                 kLayers[*targetLayer] + " are siblings"});
                } else if (*targetLayer > layer) {
                    scan.findings.push_back(
                        {rel, name,
                         std::string(kLayers[*targetLayer]) + " comes after " + kLayers[layer]});
                }
            }
        }
    }
    return scan;
}

std::string Describe(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& f : findings)
        text += f.file + " includes \"" + f.include + "\": " + f.problem + "\n";
    return text;
}

TEST(LayerOrder, NoFileIncludesALaterLayer) {
    const fs::path root = ATSREPORT_SOURCE_DIR;
    Scan scan = ScanTree(root);
    EXPECT_TRUE(scan.findings.empty()) << Describe(scan.findings);
    // A wrong root or a renamed folder would otherwise pass by scanning nothing.
    for (int layer = 0; layer < kLayerCount; ++layer)
        EXPECT_GT(scan.filesPerLayer[layer], 0) << kLayers[layer] << " has no files to check";
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The targets a CMake file makes with add_library or add_executable.
std::vector<std::string> TargetsMadeIn(const std::string& cmake) {
    static const std::regex kAdd(R"(\badd_(library|executable)\s*\(\s*([A-Za-z0-9_]+))");
    std::vector<std::string> names;
    for (std::sregex_iterator it(cmake.begin(), cmake.end(), kAdd), end; it != end; ++it)
        names.push_back((*it)[2]);
    return names;
}

// The arguments of every target_link_libraries call for the target.
std::vector<std::string> LinksOf(const std::string& cmake, const std::string& target) {
    const std::regex call(R"(\btarget_link_libraries\s*\(\s*)" + target + R"(\b([^)]*)\))");
    std::vector<std::string> links;
    for (std::sregex_iterator it(cmake.begin(), cmake.end(), call), end; it != end; ++it)
        links.push_back((*it)[1]);
    return links;
}

// The Python module links nothing the tool's CMake file makes.
TEST(LayerOrder, PythonLinksNothingOfTheTool) {
    const fs::path root = ATSREPORT_SOURCE_DIR;
    const std::vector<std::string> tool = TargetsMadeIn(ReadAll(root / "cli/CMakeLists.txt"));
    const std::vector<std::string> links =
        LinksOf(ReadAll(root / "python/CMakeLists.txt"), "atsreport_python");
    ASSERT_FALSE(tool.empty());
    ASSERT_FALSE(links.empty());
    for (const std::string& link : links)
        for (const std::string& target : tool)
            EXPECT_FALSE(std::regex_search(link, std::regex("\\b" + target + "\\b")))
                << "atsreport_python links " << target << " of cli/";
}

TEST(LayerOrder, LinkedTargetsAreFoundWhereverTheCallsAre) {
    const std::string cmake = "add_library(tool_out STATIC a.cpp)\nadd_executable( tool x.cpp)\n"
                              "target_link_libraries(mod PRIVATE core)\n"
                              "target_link_libraries(module PRIVATE other)\n"
                              "target_link_libraries( mod\n  PRIVATE tool_out json)\n";
    EXPECT_EQ(TargetsMadeIn(cmake), (std::vector<std::string>{"tool_out", "tool"}));
    const std::vector<std::string> links = LinksOf(cmake, "mod");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_NE(links[1].find("tool_out"), std::string::npos);
    EXPECT_EQ(links[0].find("other"), std::string::npos);
}

struct Case {
    const char* file;    // the including file
    const char* include; // the include line, or a line of code
    const char* problem; // a piece of the finding, or null when the include is allowed
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.file << ": " << c.include;
}

class LayerScan : public ::testing::TestWithParam<Case> {};

// Each case in a small tree of its own holding one header of every layer.
TEST_P(LayerScan, FlagsOnlyLaterLayers) {
    const Case& c = GetParam();
    testkit::TempDir dir;
    dir.Write("include/atsreport/Public.h", "");
    dir.Write("src/platform/Plat.h", "");
    dir.Write("src/tpfile/Doc.h", "");
    dir.Write("src/db/Engine.h", "");
    dir.Write("src/frame/Globals.h", "");
    dir.Write("src/station/Programs.h", "");
    dir.Write("cli/Output.h", "");
    dir.Write("python/src/Columns.h", "");
    dir.Write("testkit/Writer.h", "");
    dir.Write(c.file, std::string(c.include) + "\n");
    Scan scan = ScanTree(dir.path());
    if (!c.problem) {
        EXPECT_TRUE(scan.findings.empty()) << Describe(scan.findings);
        return;
    }
    ASSERT_EQ(scan.findings.size(), 1u) << Describe(scan.findings);
    const Finding& f = scan.findings[0];
    EXPECT_EQ(f.file, c.file);
    EXPECT_FALSE(f.include.empty());
    EXPECT_NE(std::string(c.include).find(f.include), std::string::npos) << f.include;
    EXPECT_NE(f.problem.find(c.problem), std::string::npos) << f.problem;
}

const Case kCases[] = {
    // earlier layers, the own layer, public headers and system headers are allowed
    {"src/db/Reader.cpp", "#include \"tpfile/Doc.h\"", nullptr},
    {"src/db/Reader.cpp", "#include \"Engine.h\"", nullptr},
    {"src/platform/Impl.cpp", "#include <atsreport/Public.h>", nullptr},
    {"src/platform/Impl.cpp", "#include <vector>", nullptr},
    {"cli/export/Rows.cpp", "#include \"frame/Globals.h\"", nullptr},
    {"cli/export/Rows.cpp", "#  include \"Output.h\"", nullptr},
    // later layers, however they are named
    {"src/db/Reader.cpp", "#include \"frame/Globals.h\"", "src/frame comes after src/db"},
    {"src/db/Reader.h", "  #include \"../frame/Globals.h\"", "src/frame comes after src/db"},
    {"src/platform/Impl.cpp", "#include <db/Engine.h>", "src/db comes after src/platform"},
    {"include/atsreport/Api.h", "#include \"platform/Plat.h\"",
     "src/platform comes after include/atsreport"},
    {"src/frame/Paths.cpp", "#include \"cli/Output.h\"", "cli comes after src/frame"},
    {"src/api/HeaderApi.cpp", "#include \"station/Programs.h\"", "src/station comes after src/api"},
    {"cli/cmd_logs.cpp", "#include \"station/Programs.h\"", nullptr},
    // the clients are siblings, however the other is named
    {"python/src/Module.cpp", "#include \"cli/Output.h\"", "python/src and cli are siblings"},
    {"python/src/Module.cpp", "#include \"../../cli/Output.h\"", "python/src and cli are siblings"},
    {"python/src/Module.cpp", "#include \"Output.h\"", "does not resolve"},
    {"cli/serve/Plant.cpp", "#include \"python/src/Columns.h\"", "cli and python/src are siblings"},
    {"python/src/Module.cpp", "#include \"Columns.h\"", nullptr},
    // the clients reach the file system only through src/platform
    {"cli/serve/Watch.cpp", "#include <sys/stat.h>", "calls the file system itself"},
    {"cli/cmd_prg.cpp", "#include <filesystem>", "calls the file system itself"},
    {"python/src/Module.cpp", "# include <dirent.h>", "calls the file system itself"},
    {"cli/serve/Watch.cpp", "if (::stat(path.c_str(), &st) != 0) {}", "calls the file system"},
    {"cli/serve/Watch.cpp", "struct stat st {};", "calls the file system itself"},
    {"python/src/Module.cpp", "DIR* d = opendir (name);", "calls the file system itself"},
    {"cli/cmd_serve.cpp", "auto p = std::filesystem::canonical(x);", "calls the file system"},
    {"cli/serve/Watch.cpp", "// Stamps are plain stat() calls", nullptr},
    {"cli/serve/Watch.cpp", "/* std::filesystem::path */ int x;", nullptr},
    {"cli/serve/Watch.cpp", "const char* s = \"stat(\\\" opendir(\";", nullptr},
    {"cli/serve/Watch.cpp", "const char* s = R\"(fstat(1) \" <filesystem>)\";", nullptr},
    {"cli/serve/Watch.cpp", "platform::StatOsPath(path, st); Restat(x);", nullptr},
    {"cli/serve/Watch.cpp", "int ns = 1'000'000; stat(p, &st);", "calls the file system itself"},
    {"src/platform/OsPaths.cpp", "#include <filesystem>", nullptr},
    {"src/station/Session.cpp", "std::filesystem::path p;", nullptr},
    // outside every layer, or nowhere
    {"src/tpfile/Doc.cpp", "#include \"testkit/Writer.h\"", "is in no layer"},
    {"src/tpfile/Doc.cpp", "#include \"Missing.h\"", "does not resolve"},
};

INSTANTIATE_TEST_SUITE_P(Includes, LayerScan, ::testing::ValuesIn(kCases), testkit::NamePrinted());

} // namespace
