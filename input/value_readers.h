// Readers of the numbers the command line and input files take. A refused
// value is a kBadValue status whose message says what is wrong with it ("not
// a decimal integer", "out of range", ...); the caller names the value.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/status.h"

namespace treesheet {

// An optional sign and decimal digits, nothing before, between or after,
// within [min, max].
Status ReadInteger(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out);

// A finite decimal real within [min, max]. The stored value is the text
// rounded once to the nearest 32-bit real, not rounded twice through a double.
Status ReadReal(std::string_view text, double min, double max, float& out);

// Whether text reads as a decimal integer at all, whatever its size.
bool IsDecimalInteger(std::string_view text);

// The refusal of a word that is none of those accepted.
Status UnknownName();

}  // namespace treesheet
