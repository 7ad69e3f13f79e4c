// Starts Xvfb with -displayfd and waits for the display number it writes.
#include "tests/xvfb_server.h"

#include <stdlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace treesheet::testing {

XvfbServer::XvfbServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // The server goes with its starter even if that dies without cleaning up.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        // Quiet: it reports every display number it finds taken. Its chatter
        // goes to an unlinked file of its own.
        char quietName[] = "/tmp/treesheet-xvfb-XXXXXX";
        const int quiet = mkstemp(quietName);
        if (quiet >= 0) {
            unlink(quietName);
            dup2(quiet, STDERR_FILENO);
        }
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
        // -noreset: by default an X server resets whenever its last client
        // disconnects, dropping any client still in its connection handshake.
        // The tests poll the server with short-lived tools while the program
        // connects, so without it the program's connection sometimes fails.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    // Xvfb writes the display number it chose, then a newline, once it accepts clients.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c;
    while (poll(&ready, 1, 15000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace treesheet::testing
