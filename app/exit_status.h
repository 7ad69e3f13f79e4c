// The program's exit statuses, and what each means as the help and the
// manual say it.
#pragma once

namespace treesheet {

enum class ExitStatus : int {
    kDone = 0,            // the sheet (and its atlas, if asked for) was written
    kOutputFailed = 1,    // an output could not be written, or the run failed
    kBadCommandLine = 2,  // nothing was written
};

inline int ToInt(ExitStatus status) { return static_cast<int>(status); }

struct ExitStatusMeaning {
    ExitStatus status;
    const char* meaning;
};

inline constexpr ExitStatusMeaning kExitStatusMeanings[] = {
    {ExitStatus::kDone, "done: the sheet (and the atlas, if asked for) was written"},
    {ExitStatus::kOutputFailed, "the output could not be written (in a batch: a sheet failed)"},
    {ExitStatus::kBadCommandLine, "bad command line; nothing was written"},
};

}  // namespace treesheet
