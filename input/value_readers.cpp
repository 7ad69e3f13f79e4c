// Strict number readers over std::from_chars.
#include "input/value_readers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace treesheet {

const char* ValueProblemText(ValueProblem problem) {
    switch (problem) {
        case ValueProblem::kNone: return "accepted";
        case ValueProblem::kNotInteger: return "not a decimal integer";
        case ValueProblem::kOutOfRange: return "out of range";
        case ValueProblem::kNotNumber: return "not a number";
        case ValueProblem::kNotFinite: return "not a finite number";
        case ValueProblem::kUnknownName: return "unknown name";
        case ValueProblem::kEmpty: return "empty";
    }
    return "not accepted";
}

ValueProblem ReadInteger(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return ValueProblem::kNotInteger;
    }
    std::uint64_t magnitude = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // Every accepted range lies well inside 2^62, so larger magnitudes are
    // refused before the signed conversion.
    if (result.ec != std::errc{} || magnitude > (std::uint64_t{1} << 62)) return ValueProblem::kOutOfRange;
    const auto value = static_cast<std::int64_t>(magnitude);
    const std::int64_t signedValue = negative ? -value : value;
    if (signedValue < min || signedValue > max) return ValueProblem::kOutOfRange;
    out = signedValue;
    return ValueProblem::kNone;
}

ValueProblem ReadReal(std::string_view text, double min, double max, float& out) {
    std::string_view body = text;
    // from_chars takes a minus sign but no plus sign; "+-1" is no number.
    if (!body.empty() && body.front() == '+') {
        body.remove_prefix(1);
        if (!body.empty() && body.front() == '-') return ValueProblem::kNotNumber;
    }
    const char* end = body.data() + body.size();
    double value = 0.0;
    const auto result = std::from_chars(body.data(), end, value);
    if (result.ec == std::errc::invalid_argument || result.ptr != end) return ValueProblem::kNotNumber;
    if (std::isnan(value) || std::isinf(value)) return ValueProblem::kNotFinite;
    if (result.ec != std::errc{} || value < min || value > max) return ValueProblem::kOutOfRange;
    float rounded = 0.0f;
    std::from_chars(body.data(), end, rounded);
    out = rounded;
    return ValueProblem::kNone;
}

}  // namespace treesheet
