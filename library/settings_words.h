// A handle's settings as the command line's words, read by the command
// line's own steps: one option checked as it is set, the whole set when the
// sheet is sized or painted.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/option_table.h"
#include "base/status.h"

namespace treesheet {

class SettingsWords {
public:
    // Sets an option by its long name without dashes; a null value takes it
    // back to its default. Refusals are the command line's (see treesheet.h).
    Status Set(const std::string& name, const char* value);

    // The whole set read as the command line reads its line.
    Status Read(RunOptions& options) const;

    // The set as command-line words, in the order the options were first set.
    std::vector<std::string> Words() const;

private:
    struct Given {
        const OptionDef* option;
        std::string value;  // empty for a flag
    };
    static std::vector<std::string> WordsOf(const std::vector<Given>& given);

    std::vector<Given> given_;
};

// The option of a long name without dashes ("cell-size"), or null.
const OptionDef* OptionNamed(const std::string& name);

// Whether an option shapes the sheet's pixels (every option but the run's
// outputs, its seed, its window and what it prints).
bool IsSheetSetting(OptionId id);

}  // namespace treesheet
