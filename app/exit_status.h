// The program's exit statuses.
#pragma once

namespace treesheet {

enum class ExitStatus : int {
    kDone = 0,            // the sheet (and its atlas, if asked for) was written
    kOutputFailed = 1,    // an output could not be written, or the run failed
    kBadCommandLine = 2,  // nothing was written
};

inline int ToInt(ExitStatus status) { return static_cast<int>(status); }

}  // namespace treesheet
