// Standard error redirected to a memory file with dup2.
#include "platform/quiet_standard_error.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace treesheet {

QuietStandardError::QuietStandardError() {
    std::fflush(stderr);
    const int sink = memfd_create("treesheet-quiet", MFD_CLOEXEC);
    if (sink < 0) return;
    saved_ = dup(STDERR_FILENO);
    if (saved_ >= 0) dup2(sink, STDERR_FILENO);
    close(sink);
}

QuietStandardError::~QuietStandardError() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
}

}  // namespace treesheet
