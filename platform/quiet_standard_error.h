// Silences standard error for a while: libraries that print their own
// diagnostics (the window system's, when no display is there) would split
// the program's one-line messages.
#pragma once

namespace treesheet {

class QuietStandardError {
public:
    QuietStandardError();   // standard error now goes to an unnamed file
    ~QuietStandardError();  // and back; what was said there is dropped
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

}  // namespace treesheet
