// Pretty-printed JSON, written in chunks.
#include "atlas/json_writer.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/real_chars.h"

namespace treesheet {

namespace {
// Plain printable ASCII needs no escaping: the common case, kept cheap.
bool Plain(std::string_view text) {
    for (char c : text) {
        // Bytes of a UTF-8 sequence fail here whether char is signed (they are negative, below
        // 0x20) or unsigned (above 0x7e), so such text takes the escaping path.
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
    }
    return true;
}

void AppendQuoted(std::string& out, std::string_view text) {
    if (Plain(text)) {
        out += '"';
        out.append(text);
        out += '"';
        return;
    }
    // Non-ASCII text stays as UTF-8, and an invalid sequence becomes U+FFFD where the library's
    // default handler would throw.
    out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

void JsonWriter::Emit(std::string_view text) {
    pending_.append(text);
    if (pending_.size() >= kStreamChunk) {
        // After a failed write nothing more is sent, but the buffer is still cleared, so callers
        // may go on writing without it growing.
        if (!failed_ && !out_.Write(pending_.data(), pending_.size())) failed_ = true;
        pending_.clear();
    }
}

void JsonWriter::NewLine() {
    Emit("\n");
    pending_.append(2 * nonEmpty_.size(), ' ');
}

// Places the separator before a key or element. In an array, 1 then 2 gives "\n  1" and ",\n  2";
// a value after its key stays on the key's line, and the root value gets nothing.
void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (nonEmpty_.empty()) return;
    if (nonEmpty_.back()) Emit(",");
    nonEmpty_.back() = true;
    NewLine();
}

void JsonWriter::Key(std::string_view name) {
    BeforeValue();
    AppendQuoted(pending_, name);
    Emit(": ");
    // Set only after BeforeValue has run for the key itself, so the flag is left for the value.
    afterKey_ = true;
}

void JsonWriter::BeginObject() {
    BeforeValue();
    Emit("{");
    nonEmpty_.push_back(false);
}

void JsonWriter::EndObject() {
    const bool any = nonEmpty_.back();
    nonEmpty_.pop_back();
    // The container is popped first, so the bracket lines up with the line that opened it; an
    // empty one closes at once as {}.
    if (any) NewLine();
    Emit("}");
}

void JsonWriter::BeginArray() {
    BeforeValue();
    Emit("[");
    nonEmpty_.push_back(false);
}

void JsonWriter::EndArray() {
    const bool any = nonEmpty_.back();
    nonEmpty_.pop_back();
    if (any) NewLine();
    Emit("]");
}

void JsonWriter::String(std::string_view text) {
    BeforeValue();
    AppendQuoted(pending_, text);
    // AppendQuoted fills the buffer directly; this empty Emit makes the chunk size check.
    Emit("");
}

void JsonWriter::Integer(std::int64_t value) {
    BeforeValue();
    // The longest 64-bit integer takes 20 characters, so the conversion cannot run out of room.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    Emit(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void JsonWriter::Unsigned(std::uint64_t value) {
    BeforeValue();
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    Emit(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void JsonWriter::Real(double value) {
    BeforeValue();
    // JSON has no NaN or infinity.
    if (!std::isfinite(value)) {
        Emit("null");
        return;
    }
    char text[32] = {};
    const auto end = RealToChars(text, text + sizeof text, value).ptr;
    std::string_view written(text, static_cast<std::size_t>(end - text));
    Emit(written);
    // A whole number still reads as a real: 1.0, not 1.
    if (written.find_first_of(".e") == std::string_view::npos) Emit(".0");
}

void JsonWriter::Real32(float value) {
    BeforeValue();
    char text[32] = {};
    const auto end = RealToChars(text, text + sizeof text, value).ptr;
    Emit(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    Emit(value ? "true" : "false");
}

bool JsonWriter::Finish() {
    pending_.append("\n");
    // Sends what is left however short, since Emit holds back anything under a chunk.
    if (!failed_ && !out_.Write(pending_.data(), pending_.size())) failed_ = true;
    pending_.clear();
    return !failed_;
}

}  // namespace treesheet
