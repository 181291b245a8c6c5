// The library's process-wide state. All globals are defined in one translation unit, in this
// order, so they are constructed in it when the library loads and destroyed in reverse when it
// unloads. They are the process-default station's: the Dll* functions read and change them, and a
// host that calls those from several threads holds the library lock (station/Session.h) around
// each call. Nothing above the library's own entry points assigns them.
#pragma once

#include "db/Catalogues.h"

#include <atsreport/CString.h>

extern CString g_dataRoot;      // data root exactly as the host passed it
extern CString g_dbFolder;      // "Data\Db\"
extern CString g_programFolder; // "Program\"
extern CString g_logFolder;     // "Log\"
extern CTICatalogue g_testItemCatalogue;
extern CVectorCatalogue g_vectorCatalogue;
extern int g_atsId; // station number, 6100 until DllInitATSId

namespace frame {

// Steps of the library's load and unload that the host's framework would see: registration as
// an extension module after the globals exist, unregistration before they go.
enum class ModuleEvent { Registered, Unregistered };
using ModuleEventHook = void (*)(ModuleEvent);
// Observes registration (tests); null stops observing.
void SetModuleEventHook(ModuleEventHook hook);
bool IsModuleRegistered();
// Whether every global held its initial value when the module registered.
bool GlobalsWereReadyAtRegistration();

} // namespace frame
