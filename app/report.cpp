// Failures to exit statuses and lines on standard error.
#include "app/report.h"

#include <cstdio>

#include "base/text.h"

namespace treesheet {

// Sorts a failure's code into an exit status and writes the program's lines to standard error, a
// failure's message passing through ShownLine before it gets the program's name, a note getting
// the name alone.
ExitStatus ExitStatusOf(const Status& status) {
    switch (status.code()) {
        case StatusCode::kOk:
            return ExitStatus::kDone;
        case StatusCode::kBadValue:
        case StatusCode::kBadRequest:
        case StatusCode::kBadInput:
        case StatusCode::kCannotRead:
        case StatusCode::kTooLarge:
            return ExitStatus::kBadCommandLine;
        // Codes not listed above, kInternal and kNoMemory among them, end here, so a new one
        // counts as failed output.
        default:
            return ExitStatus::kOutputFailed;
    }
}

std::string ProgramLine(std::string_view text) { return std::string(kProgramName) + ": " + std::string(text); }

std::string FailureLine(const Status& status) { return ProgramLine(ShownLine(status.Message())); }

void PrintFailure(const Status& status) { std::fprintf(stderr, "%s\n", FailureLine(status).c_str()); }

ExitStatus Report(const Status& status) {
    PrintFailure(status);
    return ExitStatusOf(status);
}

void PrintNote(std::string_view text) { std::fprintf(stderr, "%s\n", ProgramLine(text).c_str()); }

}  // namespace treesheet
