// Readers of the numbers the command line and input files take.
#pragma once

#include <cstdint>
#include <string_view>

namespace treesheet {

enum class ValueProblem { kNone, kNotInteger, kOutOfRange, kNotNumber, kNotFinite, kUnknownName, kEmpty };

// "not a decimal integer", "out of range", ...
const char* ValueProblemText(ValueProblem problem);

// An optional sign and decimal digits, nothing before, between or after,
// within [min, max].
ValueProblem ReadInteger(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out);

// A finite decimal real within [min, max]. The stored value is the text
// rounded once to the nearest 32-bit real, not rounded twice through a double.
ValueProblem ReadReal(std::string_view text, double min, double max, float& out);

}  // namespace treesheet
