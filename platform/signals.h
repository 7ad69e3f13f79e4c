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

// For a process that must finish work of its own before it ends (a batch
// stops its sheets): every termination signal not ignored at start is
// caught and kept, the first one caught is CaughtTerminationSignal(), and
// each one caught makes the returned descriptor readable, so that a poll
// wakes as it arrives. The descriptor is the read end of a pipe that is
// never read to empty by anyone else; call it once.
int CatchTerminationSignals();

// The first termination signal caught since CatchTerminationSignals, or 0.
int CaughtTerminationSignal();

// How many termination signals have been caught since
// CatchTerminationSignals: a second one while the first is being honoured
// asks for an end without waiting.
int TerminationSignalsCaught();

// In a forked child: termination signals that were caught go back to their
// default action (those ignored stay ignored), and the pipe of
// CatchTerminationSignals is closed, so the parent's catching stays the
// parent's. Call it with the termination signals held.
void ResetTerminationHandlers();

// Ends the process as signal would end it, with its default action: the
// status a shell sees is 128 + signal (a core dump for SIGQUIT, say).
[[noreturn]] void EndAsSignalled(int signal);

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
