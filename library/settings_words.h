// A handle's settings as the command line's words, read by the command
// line's own steps: one option checked as it is set, the whole set when the
// sheet is sized or painted.
#pragma once

#include <cstddef>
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
    // and an option that is no sheet setting is refused naming it, with
    // runOption set.
    Status Set(const std::string& name, const char* value, bool& runOption);

    // One option as a caller gives it: its name and its value (null: back
    // to the default).
    struct Setting {
        std::string name;
        const char* value;
    };
    // Sets every one at once, read together as the command line reads its
    // line, so their order does not matter: a palette before the style that
    // names it, recipes before the sheet's size. All or nothing: a refusal
    // leaves the settings as they were, with refused the index of the
    // setting it is about (settings.size() when the message names none of
    // them) and runOption set for an option of the run.
    Status SetAll(const std::vector<Setting>& settings, std::size_t& refused, bool& runOption);

    // The whole set read as the command line reads its line.
    Status Read(RunOptions& options) const;

private:
    struct Given {
        const OptionDef* option;
        std::string value;  // empty for a flag
    };
    static std::vector<std::string> WordsOf(const std::vector<Given>& given);
    // The setting as a word of the line, or the refusal of its name or of
    // its value on its own; present is false when it goes back to its default.
    static Status WordOf(const std::string& name, const char* value, Given& word, bool& present, bool& runOption);
    // given with word in place of the option's earlier value, or without the
    // option when it is not present.
    static void Replace(std::vector<Given>& given, const Given& word, bool present);

    std::vector<Given> given_;
};

// The option of a long name without dashes ("cell-size"), or null.
const OptionDef* OptionNamed(const std::string& name);

// Whether a handle takes the option with this value (null: back to its
// default) as a setting: the options that shape the sheet (the option
// table's Shapes), not those of the run around it.
bool IsSheetSetting(const OptionDef& option, const char* value);

}  // namespace treesheet
