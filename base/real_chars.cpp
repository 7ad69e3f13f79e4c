// The standard library's real conversions, or the same from printf and strtod.
#include "base/real_chars.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace treesheet {


namespace {

// The shortest round-trip text: the fewest significant digits printf's
// correctly rounded %e needs to read back as value, then laid out fixed or
// scientific, whichever is shorter.
template <class Real>
std::string ShortestByPrintf(Real value) {
    // NaN must leave before the loop below, since it never compares equal to what is read back.
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::string sign = std::signbit(value) ? "-" : "";
    // The sign was taken with signbit, so negative zero gives -0.
    if (value == 0) return sign + "0";
    const double magnitude = std::fabs(static_cast<double>(value));
    char text[64];
    // Counts significant digits; %e takes the digits after the point, hence precision - 1. For
    // 0.1f the first try, 1e-01, already reads back equal. The loop stops short of max_digits10 (9
    // for float, 17 for double) without testing it, because that many digits always round-trip.
    int precision = 1;
    for (; precision < std::numeric_limits<Real>::max_digits10; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision - 1, magnitude);
        Real back;
        // Read straight to the target type: going through double and then narrowing could round
        // twice.
        if constexpr (std::is_same_v<Real, float>) {
            back = std::strtof(text, nullptr);
        } else {
            back = std::strtod(text, nullptr);
        }
        if (back == static_cast<Real>(magnitude)) break;
    }
    // Needed when the loop runs out without a match: text then still holds one digit fewer than
    // precision now asks for.
    std::snprintf(text, sizeof text, "%.*e", precision - 1, magnitude);
    // text is d[.ddd]e±XX: the digits and the decimal exponent.
    const char* e = std::strchr(text, 'e');
    std::string digits(1, text[0]);
    if (text[1] == '.') digits.append(text + 2, static_cast<std::size_t>(e - (text + 2)));
    const int exponent = std::atoi(e + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string scientific = digits.substr(0, 1);
    if (digits.size() > 1) scientific += "." + digits.substr(1);
    // The exponent gets at least two digits, as in 1e+05.
    const int shown = exponent < 0 ? -exponent : exponent;
    scientific += std::string(exponent < 0 ? "e-" : "e+") + (shown < 10 ? "0" : "") + std::to_string(shown);

    std::string fixed;
    // With digits 12345 and exponent 2, point is 3 and the fixed form is 123.45.
    const int point = exponent + 1;  // digits before the decimal point
    if (point <= 0) {
        // 0.00015 has digits 15 and exponent -4, so point is -3 and three zeros go between "0."
        // and the digits.
        fixed = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        // A whole number: its exact digits, as printf's %.0f gives them
        // (a float of 130713870336 is written so, not as 130713870000).
        char whole[400];
        // The largest double has 309 digits before the point, so 400 characters hold any whole
        // number.
        std::snprintf(whole, sizeof whole, "%.0f", magnitude);
        fixed = whole;
    } else {
        fixed = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    }
    // A tie goes to the fixed form: 10000 and 1e+04 are both five characters, so 10000 is written,
    // but 100000 loses to 1e+05.
    return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

// Follows the std::to_chars contract: no terminating null is written, and when the text does not
// fit the buffer is left untouched and last is returned with the error.
std::to_chars_result Copied(char* first, char* last, const std::string& text) {
    if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

// Only the input is lowered, so word must be given in lower case.
bool StartsWithWord(const char* at, const char* last, const char* word) {
    const std::size_t length = std::strlen(word);
    if (static_cast<std::size_t>(last - at) < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(at[i])) != word[i]) return false;
    }
    return true;
}

// The end of the longest prefix from_chars takes, or first when none.
const char* EndOfReal(const char* first, const char* last) {
    const char* at = first;
    if (at < last && *at == '-') ++at;
    // The longer word is tried first; otherwise "infinity" would match as "inf" and end after
    // three letters.
    for (const char* word : {"infinity", "inf"}) {
        if (StartsWithWord(at, last, word)) return at + std::strlen(word);
    }
    if (StartsWithWord(at, last, "nan")) {
        const char* end = at + 3;
        // nan(chars): letters, digits and underscores within parentheses.
        if (end < last && *end == '(') {
            const char* close = end + 1;
            while (close < last && (std::isalnum(static_cast<unsigned char>(*close)) || *close == '_')) ++close;
            // Without the closing parenthesis the number ends after "nan", and the parenthesis is
            // left to the caller.
            if (close < last && *close == ')') return close + 1;
        }
        return end;
    }
    const char* digitsStart = at;
    while (at < last && std::isdigit(static_cast<unsigned char>(*at))) ++at;
    // Digits on either side of the point are enough: "5." and ".5" are taken, while "." or a lone
    // "-" gives no number. A leading plus or blank also ends up here with no digits.
    bool any = at > digitsStart;
    if (at < last && *at == '.') {
        const char* fraction = ++at;
        while (at < last && std::isdigit(static_cast<unsigned char>(*at))) ++at;
        any = any || at > fraction;
    }
    if (!any) return first;
    if (at < last && (*at == 'e' || *at == 'E')) {
        const char* exponent = at + 1;
        if (exponent < last && (*exponent == '+' || *exponent == '-')) ++exponent;
        const char* exponentDigits = exponent;
        while (exponent < last && std::isdigit(static_cast<unsigned char>(*exponent))) ++exponent;
        // The exponent counts only when it has a digit: in "1e+" the number ends after the 1.
        if (exponent > exponentDigits) at = exponent;
    }
    return at;
}

// EndOfReal decides how much text is a number, and strtof or strtod only converts that part. This
// keeps out forms the C functions would take by themselves, such as leading blanks or hexadecimal:
// of "0x10" just the 0 is read.
template <class Real>
std::from_chars_result Read(const char* first, const char* last, Real& value) {
    const char* end = EndOfReal(first, last);
    if (end == first) return {first, std::errc::invalid_argument};
    // The C functions need a terminating null, which the range from first to last need not have.
    const std::string text(first, end);
    // The C functions set errno on a range error but do not clear it on success, so an earlier
    // ERANGE would be mistaken for one from this call.
    errno = 0;
    Real read;
    if constexpr (std::is_same_v<Real, float>) {
        read = std::strtof(text.c_str(), nullptr);
    } else {
        read = std::strtod(text.c_str(), nullptr);
    }
    // value keeps what it held before, while the returned pointer still moves past the number, as
    // with std::from_chars.
    if (errno == ERANGE) return {end, std::errc::result_out_of_range};
    value = read;
    return {end, std::errc{}};
}

}  // namespace

std::to_chars_result PortableRealToChars(char* first, char* last, double value) {
    return Copied(first, last, ShortestByPrintf(value));
}
// Float has its own overload because the digits depend on the type: 0.1f gives 0.1 here, but
// widened to double it would give 0.10000000149011612.
std::to_chars_result PortableRealToChars(char* first, char* last, float value) {
    return Copied(first, last, ShortestByPrintf(value));
}
std::from_chars_result PortableRealFromChars(const char* first, const char* last, double& value) {
    return Read(first, last, value);
}
std::from_chars_result PortableRealFromChars(const char* first, const char* last, float& value) {
    return Read(first, last, value);
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L

// Chosen when the library's feature macro announces floating-point conversions; the overloads keep
// float and double apart so that each gets its own shortest text.
std::to_chars_result RealToChars(char* first, char* last, double value) { return std::to_chars(first, last, value); }
std::to_chars_result RealToChars(char* first, char* last, float value) { return std::to_chars(first, last, value); }
std::from_chars_result RealFromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
std::from_chars_result RealFromChars(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value);
}

#else

// Same signatures as the branch above, so callers need not know which conversion was built in.
std::to_chars_result RealToChars(char* first, char* last, double value) {
    return PortableRealToChars(first, last, value);
}
std::to_chars_result RealToChars(char* first, char* last, float value) {
    return PortableRealToChars(first, last, value);
}
std::from_chars_result RealFromChars(const char* first, const char* last, double& value) {
    return PortableRealFromChars(first, last, value);
}
std::from_chars_result RealFromChars(const char* first, const char* last, float& value) {
    return PortableRealFromChars(first, last, value);
}

#endif

}  // namespace treesheet
