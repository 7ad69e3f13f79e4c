// Reading a small input file (a style, a palette, a list of trees) whole.
#pragma once

#include <cstddef>
#include <string>

#include "base/status.h"

namespace treesheet {

// Reads the file at path into content. Reading stops as soon as more than
// maxBytes have come, so a huge file or an endless stream is refused without
// being held in memory. Fails with kCannotRead and the system's cause as the
// message (a missing file, a folder, ...), or with kTooLarge; content is then
// empty.
Status ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& content);

}  // namespace treesheet
