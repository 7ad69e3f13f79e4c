// A streaming JSON writer: text goes out as it is made, so a document of a
// hundred thousand frames costs time and memory in proportion to its size.
// The layout is a two-space indent with one member or element per line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/output_stream.h"

namespace treesheet {

class JsonWriter {
public:
    explicit JsonWriter(OutputStream& out) : out_(out) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The name of the next member of the object being written.
    void Key(std::string_view name);

    void String(std::string_view text);
    void Integer(std::int64_t value);
    void Unsigned(std::uint64_t value);
    // The shortest text that reads back as the same double.
    void Real(double value);
    // The shortest text that reads back as the same 32-bit real.
    void Real32(float value);
    void Bool(bool value);

    // Ends the document with a newline and hands the rest to the stream.
    bool Finish();
    bool Failed() const { return failed_; }

private:
    void BeforeValue();
    void Emit(std::string_view text);
    void NewLine();

    OutputStream& out_;
    std::string pending_;
    // Per open container: whether it holds anything yet.
    std::vector<bool> nonEmpty_;
    bool afterKey_ = false;
    bool failed_ = false;
};


}  // namespace treesheet
