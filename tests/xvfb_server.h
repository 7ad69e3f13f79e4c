// A private X server (Xvfb) on a display it picks itself, for the window
// tests and the window benchmark. It is stopped when the object goes, or
// when the process that started it dies.
#pragma once

#include <sys/types.h>

#include <string>

namespace treesheet::testing {

class XvfbServer {
public:
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;

    XvfbServer();  // Display() is empty when Xvfb could not start
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when no server runs.
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace treesheet::testing
