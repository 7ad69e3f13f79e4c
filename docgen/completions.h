// Shell completions for bash, zsh and fish, written from the option table:
// every option, and for each value what the shell can offer (the accepted
// words, shipped style names, files of the accepted kinds).
#pragma once

#include <string>

namespace treesheet {

std::string BashCompletion();
std::string ZshCompletion();
std::string FishCompletion();

}  // namespace treesheet
