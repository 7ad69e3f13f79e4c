// Selector words from the style tables.
#include "app/selectors.h"

namespace treesheet {

namespace {
// Turns option text into the integer a style table uses, and turns integers back into text. The
// builder functions fill a Selector with words and, for some, a numeric range; Read, Accepted and
// Spell then work from that same data, so parsing, help text and output agree.
constexpr std::int32_t kRandom = -1;
constexpr const char* kRandomWord = "random";
}  // namespace

// Words are tried before numbers, so a palette named "3" wins over index 3. On failure out keeps
// its old value.
Status Selector::Read(std::string_view text, std::int32_t& out) const {
    for (const SelectorWord& entry : words) {
        if (text == entry.word) {
            out = entry.value;
            return Status::Ok();
        }
    }
    if (!numbers || !IsDecimalInteger(text)) return UnknownName();
    std::int64_t number = 0;
    if (Status read = ReadInteger(text, kRandom, maxNumber, number); !read) return read;
    out = static_cast<std::int32_t>(number);
    return Status::Ok();
}

std::vector<std::string> Selector::Words() const {
    std::vector<std::string> list;
    for (const SelectorWord& entry : words) list.push_back(entry.word);
    return list;
}

std::string Selector::Accepted() const {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // With numbers allowed the commas run on, because the range below brings its own "or";
        // without them three words read "a, b or c".
        if (i > 0) text += (i + 1 == words.size() && !numbers) ? " or " : ", ";
        text += words[i].word;
    }
    if (numbers) text += ", or 0.." + std::to_string(maxNumber) + " (-1 = random)";
    return text;
}

std::string Selector::Spell(std::int32_t value) const {
    for (const SelectorWord& entry : words) {
        // Skipping "random" lets another word with the same value win; a value nothing matches
        // still falls through to it.
        if (entry.value == value && entry.word != kRandomWord) return entry.word;
    }
    if (numbers && value >= 0 && value <= maxNumber) return std::to_string(value);
    return kRandomWord;
}

Selector PaletteSelector(const TreeStyle& style) {
    // Five palettes give 0..4; an empty list gives a maximum of -1, leaving -1 as the sole number
    // accepted.
    Selector selector{{{kRandomWord, kRandom}}, true, static_cast<std::int32_t>(style.palettes.size()) - 1};
    for (std::size_t i = 0; i < style.palettes.size(); ++i) {
        selector.words.push_back({style.palettes[i].name, static_cast<std::int32_t>(i)});
    }
    return selector;
}

Selector LayoutSelector() {
    Selector selector{{{kRandomWord, kRandom}}, true, static_cast<std::int32_t>(LayoutTable().size()) - 1};
    for (const LayoutEntry& entry : LayoutTable()) {
        // Names carry the enum's value while the limit comes from the table's size, so the two
        // agree only if layouts are numbered from 0 without gaps.
        selector.words.push_back({std::string(entry.name), static_cast<std::int32_t>(entry.layout)});
    }
    return selector;
}

// Size classes are known by their numbers, which are also their names.
Selector SizeClassSelector() {
    // With no size words, Spell writes class 2 as "2".
    return Selector{{{kRandomWord, kRandom}}, true, static_cast<std::int32_t>(SizeClassTable().size()) - 1};
}

// Shapes by name only; each name stands for the selector value that picks it.
Selector BlobShapeSelector() {
    Selector selector;
    for (const BlobShapeEntry& entry : BlobShapeTable()) {
        selector.words.push_back({std::string(entry.name), entry.selectorValue});
    }
    return selector;
}

}  // namespace treesheet
