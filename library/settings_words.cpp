// Settings kept as the words of a command line, so that every rule, range and
// message is the command line's own: nothing here reads a value.
#include "library/settings_words.h"

#include <algorithm>

#include "base/text.h"

namespace treesheet {

namespace {

// The command line's reading of words, program name first.
ParsedCommandLine ParseWords(const std::vector<std::string>& words) {
    std::vector<const char*> argv{"treesheet"};
    for (const std::string& word : words) argv.push_back(word.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

const OptionDef* OptionNamed(const std::string& name) {
    for (const OptionDef& option : OptionTable()) {
        if (option.longName == "--" + name) return &option;
    }
    return nullptr;
}

bool IsSheetSetting(const OptionDef& option, const char* value) {
    return value == nullptr ? option.shapes != Shapes::kRun : option.ShapesTheSheet(value);
}

std::vector<std::string> SettingsWords::WordsOf(const std::vector<Given>& given) {
    std::vector<std::string> words;
    for (const Given& option : given) {
        words.push_back(option.option->longName);
        if (option.option->TakesValue()) words.push_back(option.value);
    }
    return words;
}

Status SettingsWords::Set(const std::string& name, const char* value) {
    const OptionDef* option = OptionNamed(name);
    if (option == nullptr) {
        // The command line's refusal of an unknown option, nearest name and all.
        return ParseWords({"--" + name}).refusal;
    }
    if (!IsSheetSetting(*option, value)) {
        if (option->shapes == Shapes::kSheetByWord) {
            // --shadow FILE: a layer of its own, beside the sheet.
            return Status::Said(StatusCode::kBadRequest,
                                option->longName + " " + Quoted(value) +
                                    " is not a sheet setting: it names a file beside the sheet; accepted: " +
                                    ListedWords(option->words, " or "));
        }
        return Status::Said(StatusCode::kBadRequest,
                            option->longName + " is not a sheet setting: it shapes no pixel of the sheet" +
                                (option->id == OptionId::kSeed ? "; the seed is an argument of each painting call"
                                                               : ""));
    }
    std::vector<Given> candidate = given_;
    const auto at = std::find_if(candidate.begin(), candidate.end(),
                                 [&](const Given& given) { return given.option == option; });
    std::string text = value == nullptr ? "" : value;
    bool present = value != nullptr;
    if (!option->TakesValue() && present) {
        if (text == "false" || text == "0") {
            present = false;
        } else if (!text.empty() && text != "true" && text != "1") {
            return Status::Said(StatusCode::kBadValue, "bad value " + Quoted(text) + " for " +
                                                           option->longName +
                                                           ": a flag; accepted: \"\", true or 1 (on), false or 0 (off)");
        }
        text.clear();
    }
    if (!present) {
        if (at != candidate.end()) candidate.erase(at);
        given_ = std::move(candidate);
        return Status::Ok();
    }
    if (at != candidate.end()) {
        at->value = text;
    } else {
        candidate.push_back({option, text});
    }
    // The value alone, as the command line reads it; a refusal that only
    // another option can lift (a combination) waits for the whole set, and
    // so does one the options already set lift (a palette of the style set).
    const ParsedCommandLine alone = ParseWords(WordsOf({{option, text}}));
    if (!alone.refusal.ok() && alone.refusal.code() != StatusCode::kBadRequest &&
        !ParseWords(WordsOf(candidate)).refusal.ok()) {
        return alone.refusal;
    }
    given_ = std::move(candidate);
    return Status::Ok();
}

Status SettingsWords::Read(RunOptions& options) const {
    ParsedCommandLine parsed = ParseWords(WordsOf(given_));
    if (!parsed.refusal.ok()) return parsed.refusal;
    options = std::move(parsed.options);
    return Status::Ok();
}

}  // namespace treesheet
