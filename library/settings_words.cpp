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

// A name the command line could never read as one option: "", "cell-size=48"
// (the command line's --name=value, which would set nothing here) or one
// given with its dashes. What to give instead, or an empty text.
std::string MisshapenName(const std::string& name) {
    if (name.empty()) return "no option name: give an option's long name without its dashes, as cell-size";
    if (const std::size_t equals = name.find('='); equals != std::string::npos) {
        return "option name " + Quoted(name) + " holds '=': give the name and the value apart (name " +
               Quoted(name.substr(0, equals)) + ", value " + Quoted(name.substr(equals + 1)) + ")";
    }
    if (name.front() == '-') {
        const std::size_t first = name.find_first_not_of('-');
        const std::string bare = first == std::string::npos ? "" : name.substr(first);
        return "option name " + Quoted(name) + " begins with '-': give the long name without its dashes" +
               (OptionNamed(bare) != nullptr ? " (" + Quoted(bare) + ")" : "");
    }
    return "";
}

// The command line's refusal of an unknown option, its nearest name taken
// from the settings only: a handle cannot take an option of the run.
Status UnknownSetting(const std::string& name) {
    std::vector<std::string> settings;
    for (const OptionDef& option : OptionTable()) {
        if (option.shapes != Shapes::kRun) settings.push_back(option.longName.substr(2));
    }
    const auto closest = ClosestWord(name, settings);
    return Status::Said(StatusCode::kBadRequest, "unknown option " + Quoted("--" + name) +
                                                     (closest ? "; did you mean --" + *closest + "?" : ";") +
                                                     " see --help for the options");
}

// Which setting a refusal of the whole line is about: the one its message
// names first, or settings.size() when it names none.
std::size_t NamedFirst(const std::string& message, const std::vector<SettingsWords::Setting>& settings) {
    std::size_t found = settings.size();
    std::size_t earliest = std::string::npos;
    auto namePart = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const std::string spelt = "--" + settings[i].name;
        for (std::size_t at = message.find(spelt); at != std::string::npos; at = message.find(spelt, at + 1)) {
            const std::size_t end = at + spelt.size();
            if (end < message.size() && namePart(message[end])) continue;
            if (at < earliest) {
                earliest = at;
                found = i;
            }
            break;
        }
    }
    return found;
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

Status SettingsWords::WordOf(const std::string& name, const char* value, Given& word, bool& present, bool& runOption) {
    runOption = false;
    if (const std::string misshapen = MisshapenName(name); !misshapen.empty()) {
        return Status::Said(StatusCode::kBadRequest, misshapen);
    }
    const OptionDef* option = OptionNamed(name);
    if (option == nullptr) return UnknownSetting(name);
    if (option->shapes == Shapes::kRun) {
        runOption = true;
        return Status::Said(StatusCode::kBadRequest,
                            option->longName + " is not a sheet setting: it shapes no pixel of the sheet" +
                                (option->id == OptionId::kSeed ? "; the seed is an argument of each painting call"
                                                               : ""));
    }
    word = {option, value == nullptr ? "" : value};
    present = value != nullptr;
    if (!present) return Status::Ok();
    if (!option->TakesValue()) {
        if (word.value == "false" || word.value == "0") {
            present = false;
        } else if (!word.value.empty() && word.value != "true" && word.value != "1") {
            return Status::Said(StatusCode::kBadValue, "bad value " + Quoted(word.value) + " for " + option->longName +
                                                           ": a flag; accepted: \"\", true or 1 (on), false or 0 (off)");
        }
        word.value.clear();
        return Status::Ok();
    }
    // An empty word is no value, whatever the other options: the command
    // line's refusal at once rather than when the sheet is sized.
    if (word.value.empty()) return ParseWords(WordsOf({word})).refusal;
    if (!IsSheetSetting(*option, value)) {
        // --shadow FILE: a layer of its own, beside the sheet.
        runOption = true;
        return Status::Said(StatusCode::kBadRequest,
                            option->longName + " " + Quoted(word.value) +
                                " is not a sheet setting: it names a file beside the sheet; accepted: " +
                                ListedWords(option->words, " or "));
    }
    return Status::Ok();
}

void SettingsWords::Replace(std::vector<Given>& given, const Given& word, bool present) {
    const auto at = std::find_if(given.begin(), given.end(),
                                 [&](const Given& earlier) { return earlier.option == word.option; });
    if (!present) {
        if (at != given.end()) given.erase(at);
    } else if (at != given.end()) {
        at->value = word.value;
    } else {
        given.push_back(word);
    }
}

Status SettingsWords::Set(const std::string& name, const char* value, bool& runOption) {
    Given word{};
    bool present = false;
    if (Status read = WordOf(name, value, word, present, runOption); !read) return read;
    std::vector<Given> candidate = given_;
    Replace(candidate, word, present);
    if (present) {
        // The value alone, as the command line reads it; a refusal that only
        // another option can lift (a combination) waits for the whole set,
        // and so does one the options already set lift (a palette of the
        // style set).
        const ParsedCommandLine alone = ParseWords(WordsOf({word}));
        if (!alone.refusal.ok() && alone.refusal.code() != StatusCode::kBadRequest &&
            !ParseWords(WordsOf(candidate)).refusal.ok()) {
            return alone.refusal;
        }
    }
    given_ = std::move(candidate);
    return Status::Ok();
}

Status SettingsWords::SetAll(const std::vector<Setting>& settings, std::size_t& refused, bool& runOption) {
    runOption = false;
    std::vector<Given> candidate = given_;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        Given word{};
        bool present = false;
        if (Status read = WordOf(settings[i].name, settings[i].value, word, present, runOption); !read) {
            refused = i;
            return read;
        }
        Replace(candidate, word, present);
    }
    const ParsedCommandLine parsed = ParseWords(WordsOf(candidate));
    if (!parsed.refusal.ok()) {
        refused = NamedFirst(parsed.refusal.Message(), settings);
        return parsed.refusal;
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
