/*
 * DocumentJson checks that the file exists, loads the test program in the caller's code page and
 * writes the tool's JSON for it into a string. A load the library refuses becomes a Damaged
 * refusal with the library's reason when it gives one. A document that ended early is still
 * written; only a message in shown records it.
 */
#include "Documents.h"

#include "Errors.h"

#include "present/RecordJson.h"

#include "platform/Charset.h"
#include "platform/FileSystem.h"
#include "station/Programs.h"
#include "station/StationFiles.h"
#include "tpfile/TpDocument.h"

#include <memory>

namespace pyatsreport {

std::shared_ptr<const platform::CodePage> CodePageNamed(const std::string& name) {
    auto page = atsreport::station::NewCodePage(name);
    if (!page)
        throw Refusal(Category::Value, "unknown code page \"" + name + "\"");
    return page;
}

std::string DocumentJson(const std::string& path, const platform::CodePage& codePage,
                         std::vector<std::string>& shown, const CVectorCatalogue* vectors) {
    if (!platform::PathExists(path))
        throw Refusal(Category::NotFound, "no such file: " + path);
    // The code page is borrowed, not owned, and is set before loading, which reads 8-bit text in
    // it.
    auto doc = std::make_unique<TpDocument>();
    doc->codePage = &codePage;
    if (!doc->LoadTpDocument(CString(path)))
        throw Refusal(Category::Damaged,
                      path + ": the test program cannot be read" +
                          (doc->LoadProblem().empty() ? "" : ": " + doc->LoadProblem()));
    // The early end does not stop the answer: the rest of the document is still written.
    if (!doc->Complete())
        shown.push_back(atsreport::station::EndedEarlyText(path, doc->EndedAt()));
    std::string text;
    {
        atsreport::present::OutBuffer out(&text);
        if (vectors)
            atsreport::present::WriteDocumentJson(out, path, *doc, *vectors);
        else
            atsreport::present::WriteDocumentJson(out, path, *doc);
    }
    return text;
}

} // namespace pyatsreport
