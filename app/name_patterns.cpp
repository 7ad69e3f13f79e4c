// Fields replaced in output names.
#include "app/name_patterns.h"

namespace treesheet {

namespace {

// Fills the fields of output name patterns and tells whether a pattern holds them. The Names
// functions only search, while ExpandName, PageName and VariantName work on a copy and hand it to
// Replace, which changes it in place. A pattern without the field comes back unchanged, except
// from PageName, which then adds the number itself.
void Replace(std::string& text, std::string_view field, const std::string& value) {
    // Searching resumes after the inserted value, so text just put in is not scanned again and the
    // loop ends even if the value contains the field.
    for (std::size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size())) {
        text.replace(at, field.size(), value);
    }
}

}  // namespace

bool NamesEachSheet(std::string_view pattern) {
    return pattern.find(kSeedField) != std::string_view::npos || pattern.find(kSheetField) != std::string_view::npos;
}

std::string ExpandName(std::string_view pattern, std::uint32_t seed, std::int64_t sheet) {
    std::string name(pattern);
    Replace(name, kSeedField, std::to_string(seed));
    Replace(name, kSheetField, std::to_string(sheet));
    return name;
}

bool NamesEachPage(std::string_view pattern) { return pattern.find(kPageField) != std::string_view::npos; }

std::string PageName(std::string_view pattern, std::size_t page) {
    std::string name(pattern);
    const std::string number = std::to_string(page);
    if (NamesEachPage(name)) {
        Replace(name, kPageField, number);
        return name;
    }
    // The extension of the file's own name: a dot in a folder's name, or one
    // that starts a hidden file's name, is none.
    const std::size_t file = name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1;
    // For "out.d/forest" the last dot is at 5 - before the file name - so page 1 gives
    // "out.d/forest-1"; for ".trees" dot and name both start at 0, giving ".trees-1".
    const std::size_t dot = name.rfind('.');
    const bool extension = dot != std::string::npos && dot > file;
    name.insert(extension ? dot : name.size(), "-" + number);
    return name;
}

bool NamesEachVariant(std::string_view pattern) { return pattern.find(kVariantField) != std::string_view::npos; }

std::string VariantName(std::string_view pattern, std::string_view variant) {
    std::string name(pattern);
    Replace(name, kVariantField, std::string(variant));
    return name;
}

}  // namespace treesheet
