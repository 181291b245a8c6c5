// DllSetCurrentTP: builds a new context in a fixed order of reads and makes it current only when
// every step succeeded.
#include "frame/Selection.h"

#include "frame/TpContext.h"

#include <atsreport/Selection.h>

BOOL IsTPNameGiven(const CString& tpName) {
    return tpName.IsEmpty() ? FALSE : TRUE;
}

BOOL IsTPNameSafe(const CString& tpName) {
    const std::string_view name = tpName.view();
    if (name == "." || name == "..")
        return FALSE;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos ? TRUE
                                                                                      : FALSE;
}

BOOL BuildTpContext(const frame::StationFiles& station, const CString& tpName, int fromLog,
                    TpContext& ctx) {
    CStringList loadNames;
    CString modelName;
    int loadCount = 0, lampCount = 0, released = 1, multiUUT = 0;
    ctx.name = tpName;
    ctx.fromLog = fromLog;

    if (!LoadTPLoads(station, tpName, fromLog, loadCount, loadNames))
        return FALSE;
    LoadTPInfo(station, tpName, fromLog, modelName, lampCount, released, multiUUT);
    ctx.modelName = modelName;
    ctx.loadCount = loadCount;
    ctx.lampCount = lampCount;
    ctx.released = released;
    ctx.multiUUT = multiUUT;
    ctx.loadNames.AddTail(loadNames);

    if (fromLog)
        CollectTestDates(station, ctx);
    return CollectTestSequences(station, ctx);
}

int DllSetCurrentTP(CString tpName, int fromLog) {
    if (!IsTPNameGiven(tpName))
        return 0;
    if (tpName == g_currentTP.name && fromLog == g_currentTP.fromLog)
        return 1;
    // The name becomes part of file paths; one that leaves its folder selects nothing.
    if (!IsTPNameSafe(tpName))
        return 0;

    TpContext ctx;
    if (!BuildTpContext(frame::DefaultStation(), tpName, fromLog, ctx))
        return 0;
    // The new context is complete: it replaces the current one whole.
    g_currentTP = std::move(ctx);
    return 1;
}
