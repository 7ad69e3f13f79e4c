// Batch files read with toml++ behind the same guards as style files.
#include "input/batch_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <toml++/toml.h>

#include "base/limits.h"
#include "base/real_chars.h"
#include "base/text.h"
#include "input/toml_text.h"
#include "platform/small_file.h"

namespace treesheet {

namespace {

constexpr const char* kAccepted =
    "[[job]] tables whose keys are option names without the dashes (seed = 5, output = \"t-{seed}.png\", "
    "headless = true, atlas = [\"a.json\", \"a.tsx\"])";

std::string Where(const std::string& name, const toml::source_region& source) {
    return name + ":" + std::to_string(source.begin.line) + ":" + std::to_string(source.begin.column);
}

// A number as the command line reads it back: integers exactly, reals in
// the fewest digits that give the same double.
std::string NumberText(double value) {
    // The longest text a double gives at 17 digits, such as a negative with a three-digit
    // exponent, is 24 characters, so 40 leave room.
    char text[40];
    // Seventeen significant digits bring back any finite double, so the loop finds a match by
    // then: 0.25 fails as 0.2 at one digit and stops at 0.25, while 100.0 stops at once as 1e+02.
    // A NaN equals nothing, so it runs through every count and leaves its last text.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

// The number that starts at a place the reader gives (a line, and a column
// counted in characters) of the text it read, as written there: its
// characters up to what ends it, without TOML's underscores between digits.
std::string WrittenNumber(std::string_view text, const toml::source_position& at) {
    std::size_t offset = 0;
    for (toml::source_index line = 1; line < at.line; ++line) {
        offset = text.find('\n', offset);
        if (offset == std::string_view::npos) return "";
        ++offset;
    }
    for (toml::source_index column = 1; column < at.column && offset < text.size(); ++column) {
        std::size_t length = 1;
        if (!DecodeUtf8(text, offset, length)) length = 1;
        offset += length;
    }
    std::string number;
    for (; offset < text.size(); ++offset) {
        const char c = text[offset];
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!digit && c != '+' && c != '-' && c != '.' && c != '_') break;
        if (c != '_') number += c;
    }
    return number;
}

// The 32-bit real the command line reads a number's text as, if it reads it.
std::optional<float> CommandLineReal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float value = 0.0f;
    const auto read = RealFromChars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc{} || read.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// A real as the command line reads it. The command line rounds a real's
// text once to a 32-bit real, and the double TOML reads, written back as
// its shortest text, can round to another (1.0000000596046447 is 1 as
// written, while its double's text 1.0000000596046448 rounds up). The
// shortest text goes wherever it reads as the written one does (the same
// double, so the same range, and the same 32-bit real), as reals always
// have (48.0 as 48); else the number goes as written.
std::string RealText(const toml::value<double>& real, std::string_view text) {
    const std::string shortest = NumberText(real.get());
    if (!std::isfinite(real.get())) return shortest;
    const std::string written = WrittenNumber(text, real.source().begin);
    const auto fromWritten = CommandLineReal(written);
    if (!fromWritten || CommandLineReal(shortest) == fromWritten) return shortest;
    return written;
}

// The words one element gives, or false for a value no option takes. text
// is what the reader read.
bool ValueWords(const toml::node& node, const std::string& option, std::string_view text,
                std::vector<std::string>& words) {
    if (const auto* string = node.as_string()) {
        words.insert(words.end(), {option, UnescapedFromTomlReader(string->get())});
    } else if (const auto* integer = node.as_integer()) {
        words.insert(words.end(), {option, std::to_string(integer->get())});
    } else if (const auto* real = node.as_floating_point()) {
        words.insert(words.end(), {option, RealText(*real, text)});
    } else if (const auto* flag = node.as_boolean()) {
        if (flag->get()) words.push_back(option);
    } else {
        return false;
    }
    return true;
}

}  // namespace

Status ParseBatch(std::string_view text, const std::string& name, std::vector<BatchJob>& jobs) {
    jobs.clear();
    auto refuse = [](std::string line) { return Status{StatusCode::kBadInput, std::move(line)}; };
    const auto escaped = EscapedForTomlReader(text);
    if (const auto* stray = std::get_if<std::pair<std::size_t, std::size_t>>(&escaped)) {
        return refuse(name + ":" + std::to_string(stray->first) + ":" + std::to_string(stray->second) +
                      ": a character of the private-use plane 16; accepted: any other character");
    }
    if (const auto raw = ScanRaw(text)) {
        return refuse(name + ":" + std::to_string(raw->line) + ":" + std::to_string(raw->column) + ": " + raw->what);
    }
    const std::string& read = std::get<std::string>(escaped);
    toml::table root;
    try {
        root = toml::parse(read, name);
    } catch (const toml::parse_error& error) {
        return refuse(Where(name, error.source()) + ": not TOML: " +
                      OneLine(UnescapedFromTomlReader(error.description())));
    }
    for (const auto& [key, node] : root) {
        if (key.str() != "job") {
            return refuse(Where(name, key.source()) + ": unknown key " + Quoted(UnescapedFromTomlReader(key.str())) +
                          "; accepted: " + kAccepted);
        }
    }
    const toml::node* list = root.get("job");
    const toml::array* array = list != nullptr ? list->as_array() : nullptr;
    if (array == nullptr || array->empty() || !array->is_array_of_tables()) {
        return refuse(name + (list != nullptr ? ":" + std::to_string(list->source().begin.line) : "") +
                      ": no jobs; accepted: " + kAccepted);
    }
    if (array->size() > kMaxBatchJobs) {
        return refuse(name + ": " + std::to_string(array->size()) + " jobs; accepted: at most " +
                      std::to_string(kMaxBatchJobs));
    }
    for (const toml::node& element : *array) {
        const toml::table& table = *element.as_table();
        BatchJob job;
        job.where = Where(name, table.source());
        // In the file's order, as the words of a command line: an
        // atlas-format goes with the atlas after it.
        std::vector<std::pair<const toml::key*, const toml::node*>> entries;
        for (const auto& [key, value] : table) entries.emplace_back(&key, &value);
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            const toml::source_position& left = a.first->source().begin;
            const toml::source_position& right = b.first->source().begin;
            return left.line != right.line ? left.line < right.line : left.column < right.column;
        });
        for (const auto& [keyPointer, valuePointer] : entries) {
            const toml::key& key = *keyPointer;
            const toml::node& value = *valuePointer;
            const std::string option = "--" + UnescapedFromTomlReader(key.str());
            const std::string here = Where(name, key.source());
            if (key.str().empty() || key.str().front() < 'a' || key.str().front() > 'z' ||
                key.str().find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") !=
                                         std::string_view::npos) {
                return refuse(here + ": key " + Quoted(UnescapedFromTomlReader(key.str())) +
                              " is no option's name; accepted: an option's long name without the dashes");
            }
            job.keys.push_back({option, here});
            // A NUL would end the word it is in without a trace.
            const toml::node* withNul = nullptr;
            auto findNul = [&](const toml::node& each) {
                const auto* string = each.as_string();
                if (withNul == nullptr && string != nullptr &&
                    UnescapedFromTomlReader(string->get()).find('\0') != std::string::npos) {
                    withNul = &each;
                }
            };
            if (const auto* values = value.as_array()) {
                for (const toml::node& each : *values) findNul(each);
            } else {
                findNul(value);
            }
            if (withNul != nullptr) {
                return refuse(Where(name, withNul->source()) + ": " + UnescapedFromTomlReader(key.str()) +
                              ": a string holding a NUL character (\\u0000), which no name or value can hold; "
                              "accepted: a string without NUL characters");
            }
            bool taken = true;
            if (const auto* values = value.as_array()) {
                for (const toml::node& each : *values) {
                    taken = taken && !each.is_array() && ValueWords(each, option, read, job.arguments);
                }
            } else {
                taken = ValueWords(value, option, read, job.arguments);
            }
            if (!taken) {
                return refuse(here + ": " + UnescapedFromTomlReader(key.str()) +
                              ": not a value an option takes; accepted: a string, a number, true or false, or an "
                              "array of them");
            }
        }
        jobs.push_back(std::move(job));
    }
    return Status::Ok();
}

Status ReadBatchFile(const std::string& path, std::vector<BatchJob>& jobs) {
    std::string content;
    if (Status read = ReadSmallFile(path, kMaxBatchBytes, content); !read) {
        // Only this failure has its message replaced, to state the limit; others keep their status
        // and gain the path as context.
        if (read.code() == StatusCode::kTooLarge) {
            return {StatusCode::kTooLarge, ShownPath(path) + ": larger than a batch file can be (" +
                                               std::to_string(kMaxBatchBytes >> 20) + " MB)"};
        }
        return read.Within(ShownPath(path) + ": cannot read the batch file");
    }
    // The shown form of the path becomes the name in each message and in every job's where.
    return ParseBatch(content, ShownPath(path), jobs);
}

}  // namespace treesheet
