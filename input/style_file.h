// Style files: everything that shapes a tree's look, written down in TOML so
// a game can keep its own trees in version control. A style file gives only
// what differs from the built-in style; --print-style writes the whole
// built-in style as a commented starting point.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"
#include "generator/style_tables.h"

namespace treesheet {

// Reads a style from TOML text. On a problem, fails with kBadInput and one
// line: where ("name:line:column" when the place is known), the key and what
// is accepted. name is how the text is called in that line (its file's path).
// The style is left as it was.
Status ParseStyle(std::string_view text, const std::string& name, TreeStyle& style);

// Reads a style file: kCannotRead for a missing or unreadable file,
// kTooLarge past the style size limit, else as ParseStyle.
Status ReadStyleFile(const std::string& path, TreeStyle& style, std::string& content);

// The style as a commented TOML file that ParseStyle reads back as the same style.
std::string StyleToToml(const TreeStyle& style);

// A short stable hash of a style file's content, for the atlas to record.
std::string ContentHash(std::string_view content);

}  // namespace treesheet
