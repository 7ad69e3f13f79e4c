// Plain text streamed in chunks, for the line-based metadata formats (XML
// tilesets, engine resources, texture atlases): a file of a hundred thousand
// frames costs time and memory in proportion to its size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output/output_stream.h"

namespace treesheet {

class TextWriter {
public:
    explicit TextWriter(OutputStream& out) : out_(out) {}

    TextWriter& operator<<(std::string_view text);
    TextWriter& operator<<(char c) { return *this << std::string_view(&c, 1); }
    TextWriter& operator<<(std::int32_t value) { return Integer(value); }
    TextWriter& operator<<(std::int64_t value) { return Integer(value); }
    TextWriter& operator<<(std::uint32_t value) { return Integer(value); }
    TextWriter& operator<<(std::size_t value);

    // The shortest text that reads back as the same 32-bit real.
    TextWriter& Real32(float value);
    // The shortest text that reads back as the same double, with ".0" added
    // to a whole number so that it still reads as a real.
    TextWriter& Real(double value);

    // Hands the rest to the stream; false when any bytes were refused.
    bool Finish();

private:
    TextWriter& Integer(std::int64_t value);

    OutputStream& out_;
    std::string pending_;
    bool failed_ = false;
};

// Whether text holds a C0 control character or DEL, which none of the line
// formats can carry in a name (a newline would end the line, XML 1.0 has no
// way to write most of them).
bool HoldsControlCharacter(std::string_view text);

// The last path component without its final extension: "trees" for
// "/data/trees.png".
std::string ImageStem(std::string_view image);

}  // namespace treesheet
