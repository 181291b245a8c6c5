// The default file dialog: a graphical picker when a display and one is installed, else a
// prompt on the terminal when there is one, else a cancel.
#pragma once

#include <atsreport/HostServices.h>

namespace platform {

int RunFileDialog(const FileDialogRequest& request, FileDialogResult& result);

} // namespace platform
