// The interactive window: browse seeds and styles, pick the trees worth
// keeping, write them as a sheet of picked trees (the same path as --trees)
// and print the command that makes the same files again.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/exit_status.h"
#include "app/run_options.h"

namespace treesheet {

ExitStatus RunInteractive(const RunOptions& options);

// What Ctrl+S writes: the picked trees, in the settings they were picked in,
// as a headless run of --trees; the sheet of settings and seed when none are
// picked; in the variant shown when one is (the line's --variants when none).
// The window prints the command that makes the same run.
RunOptions WindowSave(const RunOptions& options, const SheetSettings& settings, std::uint32_t seed,
                      const std::vector<TreeRecipe>& picks, const SheetSettings& picksSettings,
                      std::optional<TreeState> variant = std::nullopt);

}  // namespace treesheet
