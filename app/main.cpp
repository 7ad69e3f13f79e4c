// treesheet: generates a tree sprite sheet and writes it as a PNG.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "app/batch.h"
#include "app/command_line.h"
#include "app/interactive.h"
#include "app/report.h"
#include "app/run.h"
#include "platform/clock.h"

namespace {

using treesheet::ExitStatus;
using treesheet::Status;
using treesheet::StatusCode;

// Help and version go to standard output; a full device or a closed stream
// there is a failure, not a silent success.
Status Print(const std::string& text) {
    // Cleared first because the message below reads errno: a value left by an earlier call would
    // otherwise be reported as the reason for this failure.
    errno = 0;
    // The flush belongs to the test: fputs may only fill the buffer, so a full device can first
    // show up when the text is pushed out. A failure at one step skips those after it.
    const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (written) return Status::Ok();
    return Status::Said(StatusCode::kStreamWrite,
                        std::string("cannot write to standard output: ") +
                            (errno != 0 ? std::strerror(errno) : "the stream refused the text"));
}

}  // namespace

// Each path ends in an exit status turned into an int, and exceptions derived from std::exception
// become an internal error report.
int main(int argc, char** argv) {
    try {
        const treesheet::ParsedCommandLine parsed = treesheet::ParseCommandLine(argc, argv);
        // Nothing to generate: either the command line was refused, or there may be text to print.
        // An empty text with no refusal still ends as done.
        if (!parsed.run) {
            if (!parsed.refusal) return treesheet::ToInt(treesheet::Report(parsed.refusal));
            if (!parsed.standardOutput.empty()) {
                if (const Status printed = Print(parsed.standardOutput); !printed) {
                    return treesheet::ToInt(treesheet::Report(printed));
                }
            }
            return treesheet::ToInt(ExitStatus::kDone);
        }
        if (parsed.options.interactive) return treesheet::ToInt(treesheet::RunInteractive(parsed.options));
        if (!parsed.batch.empty() || parsed.options.count > 1) {
            treesheet::BatchPlan plan;
            const std::uint32_t clockSeed = treesheet::MillisecondsSinceBoot();
            // A plain --count becomes a list of one job, so PlanBatch takes the same input for
            // --count and --batch. The clock is read once, and that one seed goes in for the whole
            // plan.
            const std::vector<treesheet::RunOptions> jobs =
                parsed.batch.empty() ? std::vector<treesheet::RunOptions>{parsed.options} : parsed.batch;
            if (const Status planned = treesheet::PlanBatch(jobs, clockSeed, plan); !planned) {
                return treesheet::ToInt(treesheet::Report(planned));
            }
            return treesheet::ToInt(treesheet::RunBatch(plan, parsed.options.jobs, parsed.options.verbose));
        }
        return treesheet::ToInt(treesheet::RunTreesheet(parsed.options));
    } catch (const std::exception& error) {
        return treesheet::ToInt(treesheet::Report(Status::Said(StatusCode::kInternal, error.what())));
    }
}
