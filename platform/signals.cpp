// Signal dispositions and masks through sigaction and pthread_sigmask.
#include "platform/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace treesheet {

namespace {
constexpr int kTerminationSignals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGALRM,
                                       SIGXCPU,   SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2};

// What the catching handler may touch: a plain integer and a pipe.
volatile sig_atomic_t gCaughtSignal = 0;
volatile sig_atomic_t gCaughtCount = 0;
int gWakePipe[2] = {-1, -1};

extern "C" void KeepTerminationSignal(int signal) {
    const int saved = errno;
    if (gCaughtSignal == 0) gCaughtSignal = signal;
    // Only this handler writes it, and the other termination signals wait
    // while it runs.
    gCaughtCount = gCaughtCount + 1;
    // A full pipe is already readable: the byte is not needed then.
    if (gWakePipe[1] >= 0) {
        const ssize_t written = write(gWakePipe[1], "s", 1);
        static_cast<void>(written);
    }
    errno = saved;
}
}  // namespace

std::span<const int> TerminationSignals() { return kTerminationSignals; }

void InstallTerminationHandler(void (*handler)(int)) {
    for (int signal : kTerminationSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0) continue;
        // Ignored signals are skipped before anything is changed, since installing a handler would
        // undo the starter's choice.
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        // While the handler cleans up, the other termination signals wait.
        for (int other : kTerminationSignals) sigaddset(&action.sa_mask, other);
        sigaction(signal, &action, nullptr);
    }
}

// These dispositions apply to the whole process, and ignored signals stay ignored across exec.
void IgnorePipeAndFileSizeSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

int CatchTerminationSignals() {
    if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) gWakePipe[0] = gWakePipe[1] = -1;
    InstallTerminationHandler(KeepTerminationSignal);
    return gWakePipe[0];
}

int CaughtTerminationSignal() { return gCaughtSignal; }

int TerminationSignalsCaught() { return gCaughtCount; }

void ResetTerminationHandlers() {
    for (int signal : kTerminationSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != KeepTerminationSignal) continue;
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
    }
    for (int& end : gWakePipe) {
        if (end >= 0) close(end);
        end = -1;
    }
    gCaughtSignal = 0;
    gCaughtCount = 0;
}

void EndAsSignalled(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // A signal whose default action does not end a process: the status a
    // signal's end would have given.
    std::_Exit(128 + signal);
}

TerminationSignalsHeld::TerminationSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kTerminationSignals) sigaddset(&held, signal);
    // The old mask is saved because blocks can nest: an inner object restores a mask that still
    // holds the signals. The mask belongs to the thread, so the object must be destroyed on the
    // thread that made it.
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace treesheet
