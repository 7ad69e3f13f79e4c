// How the program tells what happened: the one place that turns a failure
// into its exit status, and the one place that writes a line with the
// program's name on it.
#pragma once

#include <string>
#include <string_view>

#include "app/exit_status.h"
#include "base/status.h"

namespace treesheet {

inline constexpr const char* kProgramName = "treesheet";

// The exit status a failure ends the program with: what the user gave that
// cannot be used is a bad command line (2), anything else a failed output (1).
ExitStatus ExitStatusOf(const Status& status);

// "treesheet: text", as every line the program writes about itself begins.
std::string ProgramLine(std::string_view text);

// The one line that tells of a failure: the program's name and the
// message, made one clean line (a cause may name a folder or hold a library's
// line breaks).
std::string FailureLine(const Status& status);

// Writes the failure's line on standard error.
void PrintFailure(const Status& status);

// Writes the failure's line on standard error and returns its exit status.
ExitStatus Report(const Status& status);

// Writes a line of news on standard error as it is (the verbose line, whose
// arguments must read back exactly).
void PrintNote(std::string_view text);

}  // namespace treesheet
