// Reals to and from text as std::to_chars and std::from_chars do it: the
// shortest text that reads back as the value, and a strict decimal reader.
// The standard library's own where it has them for reals; a library without
// them (the web module's) gets the same text from the C library's printf
// and strtod, the syntax checked here.
#pragma once

#include <charconv>

namespace treesheet {

// As std::to_chars(first, last, value): fixed or scientific, whichever is
// shorter (fixed on a tie), with the fewest digits that read back exactly.
std::to_chars_result RealToChars(char* first, char* last, double value);
std::to_chars_result RealToChars(char* first, char* last, float value);

// As std::from_chars(first, last, value) in the general format: an optional
// minus sign, decimal digits with an optional point and exponent, or inf,
// infinity and nan in any case; no leading space, no plus sign.
std::from_chars_result RealFromChars(const char* first, const char* last, double& value);
std::from_chars_result RealFromChars(const char* first, const char* last, float& value);

// The same from the C library's printf and strtod, for a standard library
// without real conversions; what the two above use there.
std::to_chars_result PortableRealToChars(char* first, char* last, double value);
std::to_chars_result PortableRealToChars(char* first, char* last, float value);
std::from_chars_result PortableRealFromChars(const char* first, const char* last, double& value);
std::from_chars_result PortableRealFromChars(const char* first, const char* last, float& value);

}  // namespace treesheet
