// Work done in forked copies of this process: each child runs one piece of
// work and exits with its status, its standard error caught for the parent.
// A child never outlives this process: when it ends, however it ends (kill
// -9 included), its children are killed at once.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/status.h"

namespace treesheet {

// A child that has ended: the tag it was started with, how it ended and what
// it wrote on standard error.
struct EndedChild {
    std::size_t tag = 0;
    int exitStatus = 0;  // its exit status, or 128 + the signal that ended it
    int signal = 0;      // the signal that ended it, or 0
    std::string standardError;
};

class ChildProcesses {
public:
    ChildProcesses() = default;
    ChildProcesses(const ChildProcesses&) = delete;
    ChildProcesses& operator=(const ChildProcesses&) = delete;
    // Kills and reaps children still running (only after a failure of the parent).
    ~ChildProcesses();

    // Forks a child that runs body and exits with what it returns, its
    // standard error going to a pipe this side reads. Call it only while this
    // process has one thread: the child runs with the parent's memory as it is.
    // The child starts with the termination signals this process catches at
    // their default action (ResetTerminationHandlers). kResource when the
    // system refuses the pipe or the process (too many open files or
    // processes, for now): nothing was started.
    Status Start(std::size_t tag, const std::function<int()>& body);

    // Waits at most timeoutMs for a child to end, reading what children write
    // meanwhile; returns those that ended (reaped), possibly none. wakeFd, the
    // read end of a non-blocking pipe (or -1), ends the wait early when it
    // holds anything, and what it holds is read.
    std::vector<EndedChild> Wait(int timeoutMs, int wakeFd = -1);

    // Sends signal to every child still running.
    void SignalAll(int signal) const;

    std::size_t Running() const { return children_.size(); }

private:
    struct Child {
        pid_t pid;
        int errorPipe;
        std::size_t tag;
        std::string standardError;
    };
    std::vector<Child> children_;
};

// The processors this process may run on (at least 1).
int UsableProcessors();

}  // namespace treesheet
