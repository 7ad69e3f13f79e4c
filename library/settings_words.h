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
    // back to its default. Refusals are the command line's (see treesheet.h),
    // and an option that is no sheet setting is refused naming it.
    Status Set(const std::string& name, const char* value);

    // The whole set read as the command line reads its line.
    Status Read(RunOptions& options) const;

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

// Whether a handle takes the option with this value (null: back to its
// default) as a setting: the options that shape the sheet (the option
// table's Shapes), not those of the run around it.
bool IsSheetSetting(const OptionDef& option, const char* value);

}  // namespace treesheet
