// Forked children with their standard error on a pipe, reaped when it closes.
#include "platform/child_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/signals.h"

namespace treesheet {

// Runs work in forked children and collects their exit status and standard error through one pipe
// each. Start forks and records the child; Wait polls the pipes, gathers text and reaps a child
// once its pipe reads end of file. Children still recorded at destruction are terminated and
// reaped, so none stays a zombie.
ChildProcesses::~ChildProcesses() {
    for (const Child& child : children_) {
        kill(child.pid, SIGTERM);
        close(child.errorPipe);
        while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

Status ChildProcesses::Start(std::size_t tag, const std::function<int()>& body) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {StatusCode::kResource, ErrnoText(errno)};
    std::fflush(nullptr);
    const pid_t parent = getpid();
    pid_t pid = -1;
    int error = 0;
    {
        // Until the child has its own dispositions, a signal waits: the
        // parent's handler must never run in the child.
        TerminationSignalsHeld held;
        pid = fork();
        error = errno;
        if (pid == 0) {
            ResetTerminationHandlers();
            // Killed with its parent, even by kill -9: an orphan would write
            // its files after the run that made it has ended. A parent gone
            // before this line is seen here, by its successor as the parent.
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(128 + SIGKILL);
        }
    }
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return {StatusCode::kResource, ErrnoText(error)};
    }
    if (pid == 0) {
        // The other children's pipes are theirs to read.
        for (const Child& child : children_) close(child.errorPipe);
        close(ends[0]);
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
        int status = 1;
        try {
            status = body();
        } catch (...) {
            status = 1;
        }
        std::fflush(nullptr);
        // The parent's atexit work and static objects are the parent's.
        _exit(status);
    }
    close(ends[1]);
    children_.push_back({pid, ends[0], tag, {}});
    return Status::Ok();
}

std::vector<EndedChild> ChildProcesses::Wait(int timeoutMs, int wakeFd) {
    std::vector<EndedChild> ended;
    std::vector<pollfd> fds;
    for (const Child& child : children_) fds.push_back({child.errorPipe, POLLIN, 0});
    if (wakeFd >= 0) fds.push_back({wakeFd, POLLIN, 0});
    if (fds.empty()) return ended;
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return ended;
    if (wakeFd >= 0) {
        char drained[64];
        while (read(wakeFd, drained, sizeof drained) > 0) {
        }
        fds.pop_back();
    }
    // A pipe that reads its end is a child that has exited (a child holds
    // its pipe until it ends; nothing it starts outlives it).
    for (std::size_t i = fds.size(); i-- > 0;) {
        if (fds[i].revents == 0) continue;
        Child& child = children_[i];
        char buffer[4096];
        const ssize_t got = read(child.errorPipe, buffer, sizeof buffer);
        if (got > 0) {
            child.standardError.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        close(child.errorPipe);
        int status = 0;
        while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
        EndedChild done{child.tag, 0, 0, std::move(child.standardError)};
        if (WIFEXITED(status)) {
            done.exitStatus = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            done.signal = WTERMSIG(status);
            done.exitStatus = 128 + done.signal;
        }
        ended.push_back(std::move(done));
        children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return ended;
}

void ChildProcesses::SignalAll(int signal) const {
    for (const Child& child : children_) kill(child.pid, signal);
}

int UsableProcessors() {
    cpu_set_t set;
    // The affinity mask respects limits such as taskset; the count of online processors is the
    // fallback.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace treesheet
