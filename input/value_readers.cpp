// Strict number readers over std::from_chars.
#include "input/value_readers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/real_chars.h"

namespace treesheet {

namespace {

// Turns the text of a number into a value or a refusal, and writes the output only once the whole
// text has been accepted. The integer reader checks the form, converts the digits without their
// sign, then puts the sign back before the range check. The real reader parses a double to judge
// the range, then parses the same text again as a float to store. Each refusal is a kBadValue
// status.
Status Refused(const char* problem) { return {StatusCode::kBadValue, problem}; }

// The digits after an optional sign, and whether the sign was a minus.
std::string_view Unsigned(std::string_view text, bool& negative) {
    negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    return text;
}

}  // namespace

Status UnknownName() { return Refused("unknown name"); }

bool IsDecimalInteger(std::string_view text) {
    bool negative = false;
    const std::string_view digits = Unsigned(text, negative);
    // An empty text or a lone sign leaves no digits and fails here. Only one sign is taken off, so
    // "+-5" fails on the minus that remains.
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Status ReadInteger(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out) {
    // With the form settled first, only digits reach the conversion below, so its one possible
    // error is a magnitude too large for 64 bits.
    if (!IsDecimalInteger(text)) return Refused("not a decimal integer");
    bool negative = false;
    const std::string_view digits = Unsigned(text, negative);
    std::uint64_t magnitude = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // Every accepted range lies well inside 2^62, so larger magnitudes are
    // refused before the signed conversion.
    if (result.ec != std::errc{} || magnitude > (std::uint64_t{1} << 62)) return Refused("out of range");
    const auto value = static_cast<std::int64_t>(magnitude);
    const std::int64_t signedValue = negative ? -value : value;
    if (signedValue < min || signedValue > max) return Refused("out of range");
    out = signedValue;
    return Status::Ok();
}

Status ReadReal(std::string_view text, double min, double max, float& out) {
    std::string_view body = text;
    // from_chars takes a minus sign but no plus sign; "+-1" is no number.
    if (!body.empty() && body.front() == '+') {
        body.remove_prefix(1);
        if (!body.empty() && body.front() == '-') return Refused("not a number");
    }
    const char* end = body.data() + body.size();
    double value = 0.0;
    const auto result = RealFromChars(body.data(), end, value);
    // A number too large or too small for a double passes this test, as its text is well formed,
    // and is refused as out of range below.
    if (result.ec == std::errc::invalid_argument || result.ptr != end) return Refused("not a number");
    if (std::isnan(value) || std::isinf(value)) return Refused("not a finite number");
    if (result.ec != std::errc{} || value < min || value > max) return Refused("out of range");
    float rounded = 0.0f;
    RealFromChars(body.data(), end, rounded);
    out = rounded;
    return Status::Ok();
}

}  // namespace treesheet
