// The web module reads settings with the option table but prints no help:
// the --help text needs CLI11, which the module is built without.
#include "app/option_table.h"

namespace treesheet {

std::string HelpText() { return std::string(kProgramSummary) + "\n"; }

}  // namespace treesheet
