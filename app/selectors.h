// The command line's words for the style selectors, made from the style
// tables: what each accepts, how a value is spelled back, and the help text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/value_readers.h"
#include "generator/style_tables.h"

namespace treesheet {

struct SelectorWord {
    std::string word;
    std::int32_t value;
};

// A selector's value: one of its words, or, when numbers are accepted, an
// integer from -1 (random) to the last value.
struct Selector {
    std::vector<SelectorWord> words;
    bool numbers = false;
    std::int32_t maxNumber = 0;

    // The value a text names; an unknown word or a number out of range is a
    // kBadValue status saying so.
    Status Read(std::string_view text, std::int32_t& out) const;
    // Every word, for suggestions and completions.
    std::vector<std::string> Words() const;
    // What the selector accepts, for messages and the help.
    std::string Accepted() const;
    // The word for a value; "random" for a value that pins nothing.
    std::string Spell(std::int32_t value) const;
};

Selector PaletteSelector(const TreeStyle& style);
Selector LayoutSelector();
Selector SizeClassSelector();
Selector BlobShapeSelector();

}  // namespace treesheet
