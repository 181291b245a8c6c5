#include "Documents.h"

#include "Errors.h"

#include "present/RecordJson.h"

#include "platform/Charset.h"
#include "platform/FileSystem.h"
#include "station/Programs.h"
#include "tpfile/TpDocument.h"

#include <memory>

namespace pyatsreport {

CodePageScope::CodePageScope(const std::optional<std::string>& name)
    : previous_(platform::StationCodePageName()), set_(name.has_value()) {
    if (set_ && !platform::SetStationCodePage(*name))
        throw Refusal(Category::Value, "unknown code page \"" + *name + "\"");
}

CodePageScope::~CodePageScope() {
    if (set_)
        platform::SetStationCodePage(previous_);
}

std::string DocumentJson(const std::string& path, const std::optional<std::string>& codepage,
                         std::vector<std::string>& shown) {
    if (!platform::PathExists(path))
        throw Refusal(Category::NotFound, "no such file: " + path);
    CodePageScope scope(codepage);
    auto doc = std::make_unique<TpDocument>();
    if (!doc->LoadTpDocument(CString(path)))
        throw Refusal(Category::Damaged,
                      path + ": the test program cannot be read" +
                          (doc->LoadProblem().empty() ? "" : ": " + doc->LoadProblem()));
    if (!doc->Complete())
        shown.push_back(atsreport::station::EndedEarlyText(path, doc->EndedAt()));
    std::string text;
    {
        atsreport::present::OutBuffer out(&text);
        atsreport::present::WriteDocumentJson(out, path, *doc);
    }
    return text;
}

} // namespace pyatsreport
