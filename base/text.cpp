// How values, paths and lines are shown in one-line messages, UTF-8, the
// shortest text of a real number, and suggestions for misspelt words.
#include "base/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/real_chars.h"

namespace treesheet {

std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    char32_t code = 0;
    length = 1;
    if (lead < 0x80) return lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0u) != 0x80u) return std::nullopt;
        code = code << 6 | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    return code;
}

namespace {
constexpr std::size_t kMaxShownValue = 80;
constexpr std::size_t kMaxShownPathEnd = 120;  // bytes kept at each end of a long path

// The length of the UTF-8 sequence starting at text[at], or 0 when none is there.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    std::size_t length = 0;
    return DecodeUtf8(text, at, length) ? length : 0;
}

// Characters that show nothing, or turn the text around them, on a terminal:
// C1 controls, the soft hyphen, zero-width spaces and joiners, direction
// marks, embeddings and isolates, word joiners and invisible operators, the
// byte-order mark. In a message they would hide what a name really holds.
bool IsInvisible(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF;
}

void AppendCodePoint(std::string& out, char32_t c) {
    char escaped[16];
    std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
    out += escaped;
}

// Appends text with control characters and stray bytes as \xNN, and
// invisible characters as \uXXXX.
void AppendEscaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        const auto code = DecodeUtf8(text, i, length);
        if (!code || byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
            ++i;
        } else if (IsInvisible(*code)) {
            AppendCodePoint(out, *code);
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
}
}  // namespace

std::string Quoted(std::string_view text) {
    std::string out = "'";
    for (std::size_t i = 0; i < text.size();) {
        if (i >= kMaxShownValue) {
            out += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        const auto code = DecodeUtf8(text, i, length);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
            ++i;
        } else if (code && IsInvisible(*code)) {
            AppendCodePoint(out, *code);
            i += length;
        } else {
            // Anything else as it was typed.
            const std::size_t taken = code ? length : 1;
            out.append(text.substr(i, taken));
            i += taken;
        }
    }
    return out + "'";
}

namespace {
// Escaped, and cut in the middle when longer than twice keep bytes.
std::string Shortened(std::string_view text, std::size_t keep) {
    std::string out;
    if (text.size() <= 2 * keep) {
        AppendEscaped(out, text);
        return out;
    }
    // Cut on character boundaries: step back over UTF-8 continuation bytes.
    std::size_t head = keep;
    while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0u) == 0x80u) --head;
    std::size_t tail = text.size() - keep;
    while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xC0u) == 0x80u) ++tail;
    AppendEscaped(out, text.substr(0, head));
    out += "...";
    AppendEscaped(out, text.substr(tail));
    return out;
}
}  // namespace

std::string ShownPath(std::string_view path) { return Shortened(path, kMaxShownPathEnd); }

std::string ShownLine(std::string_view line) { return Shortened(line, 3 * kMaxShownPathEnd); }

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Length(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string ShellWord(std::string_view word) {
    const bool safe = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '/' || c == '+' || c == '-' || c == ',' || c == ':' || c == '=' || c == '@';
    });
    if (safe) return std::string(word);
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string OneLine(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        const bool space = c == '\n' || c == '\r' || c == '\t';
        std::size_t length = 0;
        const auto code = DecodeUtf8(text, i, length);
        if (space && (out.empty() || out.back() == ' ')) {
            ++i;
        } else if (space) {
            out += ' ';
            ++i;
        } else if (byte < 0x20 || byte == 0x7f) {
            // A library may quote the byte it stumbled on; shown escaped, it
            // cannot act on the terminal.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
            ++i;
        } else if (code && IsInvisible(*code)) {
            AppendCodePoint(out, *code);
            i += length;
        } else {
            const std::size_t taken = code ? length : 1;
            out.append(text.substr(i, taken));
            i += taken;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
    // Three rows of the optimal-string-alignment table: the one before the
    // previous is needed for a swap of neighbours.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::optional<std::string> ClosestWord(std::string_view given, const std::vector<std::string>& known) {
    // Words longer than any we know are not misspellings of them, and the
    // table grows with both lengths.
    constexpr std::size_t kLongestCompared = 64;
    if (given.empty() || given.size() > kLongestCompared) return std::nullopt;
    const std::size_t allowed = std::max<std::size_t>(1, given.size() / 3);
    std::optional<std::string> best;
    std::size_t bestDistance = allowed + 1;
    for (const std::string& word : known) {
        const std::size_t distance = EditDistance(given, word);
        // A word changed whole is no misspelling of it ("x" is not "0").
        if (distance > 0 && distance < given.size() && distance < bestDistance) {
            best = word;
            bestDistance = distance;
        }
    }
    return best;
}

namespace {
template <typename Real>
std::string Shortest(Real value) {
    char text[32] = {};
    RealToChars(text, text + sizeof text - 1, value);
    return text;
}
}  // namespace

std::string ShortestText(float value) { return Shortest(value); }

std::string ShortestText(double value) { return Shortest(value); }

}  // namespace treesheet
