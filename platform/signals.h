// The signals that end the program, as the operating system delivers them.
#pragma once

#include <signal.h>

#include <span>

namespace treesheet {

// The signals whose default action ends the process and that a user or the
// system sends to stop a run: INT, TERM, HUP, QUIT, ALRM, XCPU, VTALRM,
// PROF, USR1, USR2.
std::span<const int> TerminationSignals();

// Installs handler for every termination signal that was not ignored when
// the program started: a signal ignored by its starter (nohup, a script's
// background job) stays ignored.
void InstallTerminationHandler(void (*handler)(int));

// Writes to a closed pipe or past the file-size limit then fail with EPIPE or
// EFBIG instead of killing the process, so they can be reported.
void IgnorePipeAndFileSizeSignals();

// Holds off the termination signals in the calling thread while it lives;
// any that arrive meanwhile are delivered when it goes.
class TerminationSignalsHeld {
public:
    TerminationSignalsHeld();
    ~TerminationSignalsHeld();
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

}  // namespace treesheet
