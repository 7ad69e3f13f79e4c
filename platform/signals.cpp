// Signal dispositions and masks through sigaction and pthread_sigmask.
#include "platform/signals.h"

#include <pthread.h>

namespace treesheet {

namespace {
// One list drives the handler installation, the mask held while a handler runs and the scoped
// block, so a signal added here is covered by all three.
constexpr int kTerminationSignals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGALRM,
                                       SIGXCPU,   SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2};
}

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
