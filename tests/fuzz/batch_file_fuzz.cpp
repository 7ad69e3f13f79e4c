// libFuzzer target for the batch file reader: the input is the file's text.
// Nothing may crash or leak; a refusal is one clean line, and a file that
// reads holds at least one job whose words are option-value pairs or flags,
// none of them holding a NUL.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/batch_file.h"
#include "tests/clean_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace treesheet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<BatchJob> jobs;
    if (const Status problem = ParseBatch(text, "fuzz.toml", jobs); !problem) {
        if (problem.Message().empty() || !testing::IsOneCleanLine(problem.Message())) std::abort();
        return 0;
    }
    if (jobs.empty()) std::abort();
    for (const BatchJob& job : jobs) {
        if (!job.arguments.empty() && job.arguments.front().rfind("--", 0) != 0) std::abort();
        for (const std::string& word : job.arguments) {
            if (word.find('\0') != std::string::npos) std::abort();
        }
    }
    return 0;
}
