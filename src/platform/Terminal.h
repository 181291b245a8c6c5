// What the tool asks of the terminal it prints to. Nothing here changes the terminal.
#pragma once

namespace platform {

// The width in columns of the terminal that standard output is, or 0 when it is none (a pipe,
// a file) or does not say.
int OutputTerminalColumns();

} // namespace platform
