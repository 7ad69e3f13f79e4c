// The --help text, which CLI11 formats from the option table. Kept apart
// from the table so that builds without CLI11 (the web module) can read
// settings with the table alone.
#include <CLI/CLI.hpp>

#include "app/exit_status.h"
#include "app/option_table.h"
#include "app/report.h"

namespace treesheet {

std::string HelpText() {
    CLI::App cli{kProgramSummary, kProgramName};
    cli.get_formatter()->column_width(24);
    cli.set_help_flag();
    std::string footer = "Exit status:";
    for (const ExitStatusMeaning& line : kExitStatusMeanings) {
        footer += "\n  " + std::to_string(ToInt(line.status)) + "  " + line.meaning;
    }
    cli.footer(footer);
    std::string ignored;
    for (const OptionDef& option : OptionTable()) {
        std::string spelling = option.longName;
        if (option.shortName != 0) spelling = std::string{'-', option.shortName} + "," + spelling;
        if (option.TakesValue()) {
            cli.add_option(spelling, ignored, option.purpose + "\n" + option.accepted + "; default: " + option.defaultText)
                ->type_name(option.valueName);
        } else {
            cli.add_flag(spelling, option.purpose);
        }
    }
    return cli.help();
}

}  // namespace treesheet
