// Batch files: a TOML list of [[job]] tables whose keys are option names
// without their dashes, each job the options of one run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace treesheet {

// One key of a job: the option it names ("--width") and where it is
// ("jobs.toml:5:1").
struct BatchKey {
    std::string option;
    std::string where;
};

// One job: the words of its command line, and where its table starts
// ("jobs.toml:4:1") for messages about it; its keys in the file's order.
struct BatchJob {
    std::vector<std::string> arguments;
    std::string where;
    std::vector<BatchKey> keys;
};

// A key's value becomes the option's words: a string or a number is its
// value, true is a flag given (false, not given), an array gives the option
// once for each element. A string may not hold a NUL character, which no
// word of a command line can. On a problem, fails with kBadInput and one
// line naming the file, the line and column, and what is accepted.
Status ParseBatch(std::string_view text, const std::string& name, std::vector<BatchJob>& jobs);

// Reads the file (at most kMaxBatchBytes) and parses it.
Status ReadBatchFile(const std::string& path, std::vector<BatchJob>& jobs);

}  // namespace treesheet
