// The sheet settings of the option table (the options that shape the sheet)
// as JSON, for the playground to make its controls from: an option added to
// the table gets a control by itself.
#include <emscripten/emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/option_table.h"

namespace {

const char* KindName(treesheet::ValueKind kind) {
    switch (kind) {
        case treesheet::ValueKind::kNone: return "flag";
        case treesheet::ValueKind::kInteger: return "integer";
        case treesheet::ValueKind::kReal: return "real";
        case treesheet::ValueKind::kWord: return "word";
        case treesheet::ValueKind::kInputFile: return "file";
        case treesheet::ValueKind::kOutputFile: return "output";
        case treesheet::ValueKind::kTreeList: return "trees";
        case treesheet::ValueKind::kText: return "text";
    }
    return "unknown";
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* tsw_settings_table() {
    static const std::string text = [] {
        nlohmann::json table = nlohmann::json::array();
        for (const treesheet::OptionDef& option : treesheet::OptionTable()) {
            if (option.shapes == treesheet::Shapes::kRun) continue;
            // An option that shapes the sheet only by its words (--shadow
            // baked) is, as a setting, a choice of those words.
            const bool byWord = option.shapes == treesheet::Shapes::kSheetByWord;
            const treesheet::ValueKind kind = byWord ? treesheet::ValueKind::kWord : option.kind;
            const std::string accepted = byWord ? treesheet::ListedWords(option.words, " or ") : option.accepted;
            nlohmann::json entry = {
                {"name", option.longName.substr(2)}, {"kind", KindName(kind)},
                {"valueName", option.valueName},     {"purpose", option.purpose},
                {"accepted", accepted},              {"default", option.defaultText},
                {"words", option.words},             {"extensions", option.extensions},
            };
            if (option.kind == treesheet::ValueKind::kInteger) {
                entry["min"] = option.min;
                entry["max"] = option.max;
            } else if (option.kind == treesheet::ValueKind::kReal) {
                entry["min"] = option.realMin;
                entry["max"] = option.realMax;
            }
            table.push_back(std::move(entry));
        }
        return table.dump();
    }();
    return text.c_str();
}
