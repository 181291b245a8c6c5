#include "frame/Globals.h"
#include "frame/TpContext.h"

// Construction order is this order of definition; do not move these apart.
CString g_dataRoot;
CString g_dbFolder = "Data\\Db\\";
CString g_programFolder = "Program\\";
CString g_logFolder = "Log\\";
CTICatalogue g_testItemCatalogue(10);
CVectorCatalogue g_vectorCatalogue(10);
TpContext g_currentTP;
int g_atsId = 6100;

namespace frame {
namespace {

ModuleEventHook g_hook = nullptr;
bool g_registered = false;
bool g_readyAtRegistration = false;

// Defined after every global, so it registers once they all exist and unregisters before
// any of them is destroyed.
struct ExtensionModule {
    ExtensionModule() {
        g_readyAtRegistration = g_dataRoot.IsEmpty() && g_dbFolder == "Data\\Db\\" &&
                                g_programFolder == "Program\\" && g_logFolder == "Log\\" &&
                                g_testItemCatalogue.IsEmpty() && g_vectorCatalogue.IsEmpty() &&
                                g_currentTP.name.IsEmpty() && g_atsId == 6100;
        g_registered = true;
        if (g_hook)
            g_hook(ModuleEvent::Registered);
    }
    ~ExtensionModule() {
        g_registered = false;
        if (g_hook)
            g_hook(ModuleEvent::Unregistered);
    }
} g_extensionModule;

} // namespace

void SetModuleEventHook(ModuleEventHook hook) {
    g_hook = hook;
}
bool IsModuleRegistered() {
    return g_registered;
}
bool GlobalsWereReadyAtRegistration() {
    return g_readyAtRegistration;
}

} // namespace frame
