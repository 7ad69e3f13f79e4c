// The PNG writer: a round trip through libpng's reader, the chunk list, and
// a stream that refuses bytes part-way.
#include "output/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>


namespace treesheet {
namespace {

// A small asymmetric image: a flip or a channel swap shows up as a mismatch.
RgbaImage AsymmetricImage() {
    RgbaImage image(3, 2);
    // Pixels are packed as 0xAARRGGBB, row by row from the top, and the six values must match the
    // 3 by 2 size. 0x80123456 has four different bytes, so any swap of channels changes it.
    image.pixels = {0xFFFF0000u, 0xFF00FF00u, 0x00000000u,   // red, green, transparent
                    0xFF0000FFu, 0x80123456u, 0xFFFFFFFFu};  // blue, half alpha, white
    return image;
}

std::vector<std::string> ChunkTypes(const std::vector<unsigned char>& png) {
    std::vector<std::string> types;
    // The first chunk starts right after the 8-byte signature.
    std::size_t at = 8;
    // A chunk's length and type take 8 bytes, so the loop ends once fewer are left.
    while (at + 8 <= png.size()) {
        // Lengths are big-endian. The top byte is widened to unsigned first because shifting an
        // int by 24 could run into its sign bit.
        const std::uint32_t length = static_cast<std::uint32_t>(png[at]) << 24 | png[at + 1] << 16 |
                                     png[at + 2] << 8 | png[at + 3];
        types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
        // The length counts the data alone; length field, type and CRC add 12. IHDR with 13 bytes
        // of data moves the position from 8 to 33.
        at += 12 + length;
    }
    return types;
}

TEST(PngWriterTest, RoundTripThroughLibpng) {
    MemoryStream stream;
    ASSERT_TRUE(WritePng(AsymmetricImage(), 5, stream));
    const std::vector<unsigned char>& png = stream.buffer;

    // The signature (8) and the whole IHDR chunk (25) make 33 bytes, so this guards the raw
    // comparisons below.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    // IHDR: width 3, height 2, depth 8, colour type 6, compression 0, filter 0, interlace 0.
    const unsigned char ihdr[] = {0, 0, 0, 3, 0, 0, 0, 2, 8, 6, 0, 0, 0};
    EXPECT_EQ(std::memcmp(png.data() + 16, ihdr, sizeof ihdr), 0);
    const std::vector<std::string> chunks = ChunkTypes(png);
    // Three chunks are the least a valid file can have, and they ensure that the loop below checks
    // at least one IDAT.
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front(), "IHDR");
    EXPECT_EQ(chunks.back(), "IEND");
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i], "IDAT");

    png_image decoded{};
    // libpng's simplified reader wants a zeroed structure with the version filled in, or it
    // refuses to start.
    decoded.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, png.data(), png.size()));
    EXPECT_EQ(decoded.width, 3u);
    EXPECT_EQ(decoded.height, 2u);
    // The format must be chosen between the two read calls: PNG_IMAGE_SIZE depends on it, here 3 *
    // 2 * 4 = 24 bytes, and the second call converts to it.
    decoded.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(decoded));
    ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, rgba.data(), 0, nullptr));
    const std::vector<unsigned char> expected = {255, 0, 0, 255, 0,    255,  0,    255, 0,   0,   0,   0,
                                                 0,   0, 255, 255, 0x12, 0x34, 0x56, 0x80, 255, 255, 255, 255};
    EXPECT_EQ(rgba, expected);
}

// Takes a fixed number of bytes, then refuses.
class FailingStream : public OutputStream {
public:
    explicit FailingStream(std::size_t capacity) : capacity_(capacity) {}
    bool Write(const void*, std::size_t size) override {
        // A write is taken whole or not at all, and a refused one leaves the count alone. With
        // capacity 8, a first write of 8 bytes passes and the next byte is refused.
        if (taken_ + size > capacity_) return false;
        taken_ += size;
        return true;
    }
    // Flushing succeeds, so the error under test can come only from a refused write.
    bool Flush() override { return true; }
    std::string LastError() const override { return "No space left on device"; }

private:
    std::size_t capacity_;
    std::size_t taken_ = 0;
};

TEST(PngWriterTest, RefusedBytesAreAnError) {
    // A full run first gives the file's size, so the limits can fall at the very start, after 8
    // bytes, half-way and one byte before the end. The last one catches a writer that ignores the
    // result of its final write.
    MemoryStream whole;
    ASSERT_TRUE(WritePng(AsymmetricImage(), 5, whole));
    const std::size_t size = whole.buffer.size();
    for (std::size_t capacity : {std::size_t{0}, std::size_t{8}, size / 2, size - 1}) {
        FailingStream stream(capacity);
        const Status result = WritePng(AsymmetricImage(), 5, stream);
        EXPECT_EQ(result.code(), StatusCode::kStreamWrite) << capacity;
        EXPECT_EQ(result.Message(), "Error writing to stream (No space left on device)") << capacity;
    }
}

}  // namespace
}  // namespace treesheet
