// The sheet settings of the option table as JSON, for the playground to make
// its controls from: an option added to the table gets a control by itself.
#include <emscripten/emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/option_table.h"
#include "library/settings_words.h"

namespace {

// These strings are the "kind" values in the JSON, so whatever reads the table depends on their
// exact spelling.
const char* KindName(treesheet::ValueKind kind) {
    switch (kind) {
        case treesheet::ValueKind::kNone: return "flag";
        case treesheet::ValueKind::kInteger: return "integer";
        case treesheet::ValueKind::kReal: return "real";
        case treesheet::ValueKind::kWord: return "word";
        case treesheet::ValueKind::kInputFile: return "file";
        case treesheet::ValueKind::kOutputFile: return "output";
        case treesheet::ValueKind::kTreeList: return "trees";
    }
    // Reached only for a value with no case above. The switch has no default label, so compilers
    // that warn about unhandled enumerators can point out a newly added kind.
    return "unknown";
}

}  // namespace

// The JSON is built on the first call and kept in a static string. Later calls return the same
// pointer, which the caller must not free.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tsw_settings_table() {
    static const std::string text = [] {
        nlohmann::json table = nlohmann::json::array();
        for (const treesheet::OptionDef& option : treesheet::OptionTable()) {
            if (!treesheet::IsSheetSetting(option.id)) continue;
            // substr(2) drops the leading dashes, so "--name" becomes "name"; it throws if
            // longName has fewer than two characters.
            nlohmann::json entry = {
                {"name", option.longName.substr(2)}, {"kind", KindName(option.kind)},
                {"valueName", option.valueName},     {"purpose", option.purpose},
                {"accepted", option.accepted},       {"default", option.defaultText},
                {"words", option.words},             {"extensions", option.extensions},
            };
            // Only numeric kinds get "min" and "max", each from its own pair of fields; for other
            // kinds the keys are absent, not null.
            if (option.kind == treesheet::ValueKind::kInteger) {
                entry["min"] = option.min;
                entry["max"] = option.max;
            } else if (option.kind == treesheet::ValueKind::kReal) {
                entry["min"] = option.realMin;
                entry["max"] = option.realMax;
            }
            table.push_back(std::move(entry));
        }
        // dump() throws on text that is not valid UTF-8.
        return table.dump();
    }();
    return text.c_str();
}
