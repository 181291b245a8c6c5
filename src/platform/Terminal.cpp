/*
 * Reads standard output's window width from the kernel; 0 when it is no terminal or the query
 * fails.
 */
#include "platform/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

int OutputTerminalColumns() {
    struct winsize size {};
    if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

} // namespace platform
