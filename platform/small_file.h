// Reading a small input file (a style, a palette, a list of trees) whole.
#pragma once

#include <cstddef>
#include <string>

namespace treesheet {

enum class SmallFileRead {
    kDone,
    kCannotRead,  // error holds the errno value (a missing file, a folder, ...)
    kTooLarge,    // the file holds more than maxBytes
};

// Reads the file at path into content. Reading stops as soon as more than
// maxBytes have come, so a huge file or an endless stream is refused without
// being held in memory.
SmallFileRead ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& content, int& error);

}  // namespace treesheet
