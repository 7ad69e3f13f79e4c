// Chunked text output and the small helpers the text formats share.
#include "atlas/text_writer.h"

#include <charconv>
#include <cmath>

#include "base/real_chars.h"

namespace treesheet {

// Gathers text in pending_ and passes it to the stream in chunks, so many small pieces cost few
// writes. The number writers format into a local buffer and come through this operator; Finish
// must be called last to send the remainder. The first refused write sets failed_ for good: later
// text is taken but dropped, and Finish reports it. Two free helpers check names and cut image
// paths.
TextWriter& TextWriter::operator<<(std::string_view text) {
    pending_.append(text);
    if (pending_.size() >= kStreamChunk) {
        if (!failed_ && !out_.Write(pending_.data(), pending_.size())) failed_ = true;
        pending_.clear();
    }
    return *this;
}

TextWriter& TextWriter::Integer(std::int64_t value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return *this << std::string_view(text, static_cast<std::size_t>(end - text));
}

// Kept apart from Integer because a std::size_t can exceed the signed 64-bit range.
TextWriter& TextWriter::operator<<(std::size_t value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return *this << std::string_view(text, static_cast<std::size_t>(end - text));
}

TextWriter& TextWriter::Real32(float value) {
    char text[32];
    const auto end = RealToChars(text, text + sizeof text, value).ptr;
    return *this << std::string_view(text, static_cast<std::size_t>(end - text));
}

TextWriter& TextWriter::Real(double value) {
    char text[32];
    const auto end = RealToChars(text, text + sizeof text, value).ptr;
    const std::string_view written(text, static_cast<std::size_t>(end - text));
    *this << written;
    // 3 becomes 3.0, while 1e+20 stays as it is; inf and nan hold neither character, hence the
    // finite test.
    if (std::isfinite(value) && written.find_first_of(".e") == std::string_view::npos) *this << ".0";
    return *this;
}

bool TextWriter::Finish() {
    if (!failed_ && !pending_.empty() && !out_.Write(pending_.data(), pending_.size())) failed_ = true;
    pending_.clear();
    return !failed_;
}

bool HoldsControlCharacter(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return true;
    }
    return false;
}

std::string ImageStem(std::string_view image) {
    const std::size_t slash = image.rfind('/');
    std::string_view name = slash == std::string_view::npos ? image : image.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot starts no extension: .png stays whole, while a.b.png gives a.b.
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

}  // namespace treesheet
