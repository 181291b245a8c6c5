// atsreport prg FILE: what a test program document holds, as a summary or (--json) every field.
#include "Command.h"
#include "Output.h"
#include "present/RecordJson.h"

#include "BaseClass/DataTypeTable.h"
#include "platform/FileBytes.h"
#include "platform/FileSystem.h"
#include "platform/OsPaths.h"
#include "tpfile/RijndaelCipher.h"
#include "tpfile/TpDocument.h"

#include <atsreport/DataTypes.h>
#include <atsreport/HostServices.h>

#include <fmt/core.h>

#include <algorithm>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace cli {

using atsreport::present::DataTypeName;

using atsreport::present::WriteDocumentJson;
namespace {

// "N", or "N (M read)" when the data ended before the table's last element.
std::string TableSize(int announced, int read) {
    return announced == read ? std::to_string(announced)
                             : fmt::format("{} ({} read)", announced, read);
}

using Rows = std::vector<std::vector<std::string>>;

// The summary's row of one test item.
std::vector<std::string> TestItemRow(int list, int index, const CTestItemEntity& item) {
    std::string params;
    for (const TpItemParam& p : item.params)
        params += (params.empty() ? "" : ", ") + p.value.GetName().str() + ":" +
                  DataTypeName(p.value.GetType());
    return {std::to_string(list),        std::to_string(index),           item.name.str(),
            item.enabled ? "yes" : "no", std::to_string(item.itemFormat), params};
}

// The document's header fields, one line each.
void PrintHeader(const TpDocument& d, const std::string& file) {
    fmt::print("File           {}\n", file);
    fmt::print("Versions       {}.{}.{}, format {}\n", d.version1, d.version2, d.version3,
               d.formatVersion);
    fmt::print("Profile        {}\n", ValidUtf8(d.profileFile.view()));
    fmt::print("Model          {}\n", ValidUtf8(d.modelName.view()));
    std::string loads;
    for (int i = 0; i < d.loadCount && i < tplayout::kLoadSlots; ++i)
        loads += (i ? ", " : "") + ValidUtf8(d.loadNames[static_cast<std::size_t>(i)].view());
    fmt::print("Loads          {}{}{}\n", d.loadCount, d.loadCount > 0 ? ": " : "", loads);
    fmt::print("Lamps          {}\n", d.lampCount);
    fmt::print("UUTs           {} (mode {}, header mark {}{})\n", d.uutCount, d.uutMode,
               d.uutHeaderMark, d.uutHeaderMark == 1 ? ", multi-UUT settings apply" : "");
    std::string vectors;
    for (int i = 0; i < tplayout::kVectorTables; ++i)
        if (d.vectors[static_cast<std::size_t>(i)].size() > 0)
            vectors += fmt::format("{}type {} ({}): {}", vectors.empty() ? "" : ", ", 20 + i,
                                   DataTypeName(20 + i),
                                   TableSize(d.vectors[static_cast<std::size_t>(i)].size(),
                                             d.vectors[static_cast<std::size_t>(i)].ReadCount()));
    fmt::print("Vector tables  {}\n", vectors.empty() ? "none" : vectors);
    std::string values;
    for (const auto& t : d.valueTables)
        values += (values.empty() ? "" : " ") + TableSize(t.size(), t.ReadCount());
    fmt::print("Value tables   {}\n", values);
}

// `itemRows`: the test items' rows, taken while the document was read. CSV holds the two tables
// only.
void PrintSummary(const TpDocument& d, const std::string& file, const Rows& itemRows) {
    const bool aligned = CurrentTableForm() == TableForm::Aligned;
    if (aligned)
        PrintHeader(d, file);
    PrintNote("\nTest items");
    PrintTable({"LIST", "#", "NAME", "ENABLED", "FORMAT", "PARAMETERS"}, itemRows);

    Rows rows;
    for (std::size_t l = 0; l < d.stepGroupLists.size(); ++l)
        for (std::size_t k = 0; k < d.stepGroupLists[l].size(); ++k) {
            const TpStepGroup& g = d.stepGroupLists[l][k];
            rows.push_back({std::to_string(l), std::to_string(k), g.name.str(),
                            std::to_string(g.steps.size()), std::to_string(g.values.size())});
        }
    if (aligned)
        PrintNote("\nStep groups");
    else
        PrintGap();
    PrintTable({"LIST", "#", "NAME", "STEPS", "VALUES"}, rows);
}

// A document takes about twice its file's size in memory, in millions of small blocks. The heap
// is grown for it in one step and marked for transparent huge pages, so that filling it costs a
// page fault every 2 MB instead of every 4 KB: for a large program that is more time than the
// reading itself. Nothing changes where the system offers no huge pages.
void PrepareHeapFor(const std::string& file) {
    const std::uintmax_t size = platform::OsFileSize(file).value_or(0);
    constexpr std::uintmax_t kWorthIt = 16u << 20, kMostPadding = 1u << 30;
    if (size < kWorthIt)
        return;
    const auto pad = static_cast<int>(std::min<std::uintmax_t>(size * 3, kMostPadding));
    mallopt(M_TOP_PAD, pad);
    mallopt(M_TRIM_THRESHOLD, pad); // keep what was grown until the process ends
    // Small blocks come from the heap's top; taking them until the top has to grow grows it by
    // the padding at once.
    constexpr std::size_t kBlock = 64 * 1024, kMostBlocks = 64;
    void* const before = sbrk(0);
    std::vector<void*> blocks;
    while (sbrk(0) == before && blocks.size() < kMostBlocks)
        blocks.push_back(std::malloc(kBlock));
    void* const after = sbrk(0);
    for (void* b : blocks)
        std::free(b);
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(before) + page - 1) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(after);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Whether the file starts as an Access database does (its format's name after the first page
// type): read as a document it would only be taken apart into nonsense.
bool IsAccessDatabase(const std::string& file) {
    platform::ReadOnlyFile source;
    if (!source.Open(platform::MapToOsPath(file)))
        return false; // the document's reader says why
    constexpr std::string_view kJet("Standard Jet DB\0", 16), kAce("Standard ACE DB\0", 16);
    char name[16];
    if (source.ReadAt(4, name, sizeof name).bytes != sizeof name)
        return false;
    const std::string_view found(name, sizeof name);
    return found == kJet || found == kAce;
}

void RunPrg(const Options& options, const std::string& file) {
    if (IsAccessDatabase(file))
        throw CliError(file + ": this is an Access database, not a test program; atsreport db " +
                       "lists its tables");
    // Vector type names come from the root's catalogue, when one is given.
    InitLibrary(options, options.rootGiven);
    // The document lives until the process ends: releasing millions of values one by one would
    // cost about as much as reading them, and nothing runs after the output. Only --json holds
    // the whole document, so only it has a heap worth preparing.
    if (options.json)
        PrepareHeapFor(file);
    static TpDocument* kept = nullptr;
    kept = new TpDocument;
    TpDocument& doc = *kept;
    // The summary needs one row of each test item, so the items are not kept: a program's six
    // parameter lists per parameter are most of its memory.
    Rows itemRows;
    if (!options.json)
        doc.takeTestItem = [&itemRows](int list, int index, CTestItemEntity& item) {
            itemRows.push_back(TestItemRow(list, index, item));
        };
    BOOL loaded = FALSE;
    {
        atsreport::station::Messages shown;
        atsreport::station::MessageScope scope(shown, atsreport::station::Access::Exclusive);
        try {
            loaded = doc.LoadTpDocument(CString(file));
        } catch (int code) {
            throw CliError(
                fmt::format("{}: a typed value could not be read (error {})", file, code));
        } catch (const tpfile::CipherError& e) {
            throw CliError(
                fmt::format("{}: an encrypted record could not be read: {}", file, e.what()));
        }
        if (!loaded)
            throw CliError(file + ": " +
                           (shown.empty() ? doc.LoadProblem() : atsreport::station::Joined(shown)));
    }
    if (!doc.Complete())
        WarnEndedEarly(file, doc.EndedAt());
    if (options.json) {
        OutBuffer out;
        WriteDocumentJson(out, file, doc);
    } else {
        PrintSummary(doc, file, itemRows);
    }
}

} // namespace

Command PrgCommand(CLI::App& app, const Options& options) {
    auto file = std::make_shared<std::string>();
    CLI::App* sub = app.add_subcommand("prg", "Show what a test program document (.prg) holds");
    sub->add_option("FILE", *file, "The .prg file")->required()->type_name("FILE");
    sub->footer("--root names the catalogue that gives vector types their names. --json prints "
                "{\"file\", \"complete\",\n\"endedAt\"} (the byte where the data of a file "
                "that ends early stops, else null) and every\nfield of the document under its "
                "name in the code; each typed value as {\"name\", \"type\",\n\"typeName\", "
                "\"state\", \"value\"}. --csv prints the tables of test items and step groups.");
    return Command{sub, atsreport::station::Access::Exclusive,
                   [&options, file] { RunPrg(options, *file); }, RootUse::IfGiven,
                   kQueryOptions | kCodePageOption};
}

} // namespace cli
