// Terminal queries through the system's calls.
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace treesheet {

bool IsTerminal(int fd) { return isatty(fd) == 1; }

int TerminalColumns(int fd, int fallback) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return fallback;
}

}  // namespace treesheet
