// Fields replaced in output names.
#include "app/name_patterns.h"

namespace treesheet {

namespace {

void Replace(std::string& text, std::string_view field, const std::string& value) {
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

}  // namespace treesheet
