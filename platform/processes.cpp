// Process liveness from kill(2) and the start time in /proc.
#include "platform/processes.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace treesheet {

namespace {

// When the system started, in seconds since the epoch (the btime line of /proc/stat).
long long BootTime() {
    std::ifstream stat("/proc/stat");
    std::string key;
    long long value = 0;
    while (stat >> key) {
        if (key == "btime" && stat >> value) return value;
        stat.ignore(1 << 20, '\n');
    }
    return -1;
}

// When process pid started, in seconds since the epoch, or -1 when unknown.
long long StartTime(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return -1;
    // The command name is in parentheses and may hold spaces: count the
    // fields from the last closing parenthesis (field 2 ends there; the
    // start time is field 22).
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int number = 3; number <= 22 && fields >> field; ++number) {
        if (number != 22) continue;
        const long ticks = sysconf(_SC_CLK_TCK);
        const long long boot = BootTime();
        if (ticks <= 0 || boot < 0) return -1;
        return boot + std::strtoll(field.c_str(), nullptr, 10) / ticks;
    }
    return -1;
}

}  // namespace

bool ProcessRanSince(pid_t pid, std::time_t made) {
    if (pid <= 0) return false;
    if (kill(pid, 0) != 0 && errno == ESRCH) return false;
    // The start time has a resolution of one clock tick rounded down to a
    // second: a process started in the same second as the file still owns it.
    const long long started = StartTime(pid);
    return started < 0 || started <= static_cast<long long>(made);
}

}  // namespace treesheet
