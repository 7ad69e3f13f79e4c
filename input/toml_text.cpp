// The guards every TOML input passes before the TOML reader sees it.
#include "input/toml_text.h"

#include <algorithm>

#include "base/limits.h"
#include "base/text.h"

namespace treesheet {

namespace {

// The TOML reader's table of non-ASCII whitespace reaches an unreachable
// branch for many characters between U+00A1 and U+FEFF, and it consults that
// table wherever it looks for whitespace: between values, in a number it is
// reading, after a backslash in a string. So it is never shown those
// characters: before parsing, every character from U+0080 to U+FFFF is
// escaped, moved up by kEscapeShift into the last private-use plane, where
// the reader's tables answer plainly, and every string, key and message read
// out of it is unescaped, moved back down.
// The reader counts columns in characters, so every place it reports stays
// right. A file holding a character of that plane itself is refused, since it
// could not be told apart.
constexpr char32_t kEscapeShift = 0x100000;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// The text with U+0080..U+FFFF escaped into plane 16, or the line and column
// of a character of that plane that the file holds itself.
std::variant<std::string, std::pair<std::size_t, std::size_t>> EscapedForTomlReader(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::size_t line = 1, column = 1;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        const auto c = DecodeUtf8(text, at, length);
        if (!c) {
            out += text[at++];
            continue;
        }
        if (*c >= kEscapeShift) return std::pair{line, column};
        AppendUtf8(out, *c >= 0x80 && *c <= 0xFFFF ? *c + kEscapeShift : *c);
        at += length;
        ++column;
        if (*c == '\n') {
            ++line;
            column = 1;
        }
    }
    return out;
}

// Text read out of an escaped file, with its characters back where they were.
std::string UnescapedFromTomlReader(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        const auto c = DecodeUtf8(text, at, length);
        if (!c) {
            out += text[at++];
            continue;
        }
        AppendUtf8(out, *c >= kEscapeShift + 0x80 && *c <= kEscapeShift + 0xFFFF ? *c - kEscapeShift : *c);
        at += length;
    }
    return out;
}

// Where the reading must stop before the TOML reader sees the text: a key
// of more dotted parts than kMaxKeyParts (the reader nests a table per part
// and recurses as deep, so a few hundred thousand parts overflow its stack),
// or an escape that names a character of the plane the text is escaped into
// (read back, it would come out as some other character). The scan knows
// strings, comments and dotted runs of key parts well enough for both: a
// number such as 1.5 counts as two parts, which no limit here is near.


std::optional<RawProblem> ScanRaw(std::string_view text) {
    std::size_t line = 1, column = 1;
    std::size_t at = 0;
    auto advance = [&] {
        std::size_t length = 1;
        DecodeUtf8(text, at, length);
        if (text[at] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
        at += std::max<std::size_t>(length, 1);
    };
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    auto isBare = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '+';
    };
    // Skips a string that starts at `at`; reports an escape into plane 16.
    auto skipString = [&]() -> std::optional<RawProblem> {
        const char quote = text[at];
        const bool multi = text.substr(at, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''");
        for (int i = 0; i < (multi ? 3 : 1); ++i) advance();
        while (at < text.size()) {
            if (multi ? text.substr(at, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''") : text[at] == quote) {
                for (int i = 0; i < (multi ? 3 : 1); ++i) advance();
                return std::nullopt;
            }
            if (!multi && text[at] == '\n') return std::nullopt;
            if (quote == '"' && text[at] == '\\' && at + 1 < text.size()) {
                if (text[at + 1] == 'U' && at + 10 <= text.size() &&
                    std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at) + 2,
                                text.begin() + static_cast<std::ptrdiff_t>(at) + 10, isHex)) {
                    const unsigned long code = std::stoul(std::string(text.substr(at + 2, 8)), nullptr, 16);
                    if (code >= kEscapeShift && code <= 0x10FFFF) {
                        return RawProblem{line, column, "the escape " + Quoted(text.substr(at, 10)) +
                                                            " names a character of the private-use plane 16; "
                                                            "accepted: any other character in strings and comments"};
                    }
                }
                advance();  // the backslash; the escaped character below
            }
            advance();
        }
        return std::nullopt;
    };
    std::size_t parts = 0;         // parts of the dotted run being read
    bool afterPart = false;        // a part just ended: a dot continues the run
    std::size_t runLine = 0, runColumn = 0;
    auto part = [&]() -> std::optional<RawProblem> {
        if (parts == 0) {
            runLine = line;
            runColumn = column;
        }
        if (++parts > kMaxKeyParts) {
            return RawProblem{runLine, runColumn, "a key of more than " + std::to_string(kMaxKeyParts) +
                                                      " dotted parts; accepted: keys of at most " +
                                                      std::to_string(kMaxKeyParts) + " parts"};
        }
        return std::nullopt;
    };
    while (at < text.size()) {
        const char c = text[at];
        if (c == '#') {
            while (at < text.size() && text[at] != '\n') advance();
        } else if (c == '"' || c == '\'') {
            if (auto problem = part()) return problem;
            if (auto problem = skipString()) return problem;
            afterPart = true;
        } else if (isBare(c)) {
            if (auto problem = part()) return problem;
            while (at < text.size() && isBare(text[at])) advance();
            afterPart = true;
        } else if (c == '.' && afterPart) {
            afterPart = false;
            advance();
        } else if (c == ' ' || c == '\t') {
            advance();
        } else {
            parts = 0;
            afterPart = false;
            advance();
        }
        // Two parts side by side with no dot between them start a new run.
        if (afterPart && at < text.size() && text[at] != '.' && text[at] != ' ' && text[at] != '\t') {
            parts = 0;
            afterPart = false;
        }
    }
    return std::nullopt;
}
}  // namespace treesheet
