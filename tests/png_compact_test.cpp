// The whole-image PNG encoder: every compression decodes through libpng to
// exactly the pixels given, in the colour type and bit depth that hold them
// in the fewest bits, and every row filter unfilters to the same rows.
#include "output/png_compact.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "output/png_writer.h"

namespace treesheet {
namespace {

struct Decoded {
    int width = 0, height = 0;
    int colourType = -1, bitDepth = 0;
    bool transparencyChunk = false;  // a tRNS chunk: palette alphas or a colour key
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB
};

// The bytes are borrowed, so the vector must outlive the read; at is the offset of the next byte
// to hand out.
struct ReadState {
    const std::vector<unsigned char>* bytes;
    std::size_t at = 0;
};

// libpng's read callback, which has no return value to report a short read with. png_error does
// not return: it jumps to the setjmp in DecodeExactly, so the copy below runs only when all the
// bytes asked for are there.
void ReadBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (state->at + size > state->bytes->size()) png_error(png, "read past the end");
    std::memcpy(data, state->bytes->data() + state->at, size);
    state->at += size;
}

// Decodes with libpng's own reader, every colour type expanded to 8-bit
// RGBA and nothing else changed (a transparent pixel keeps its colour).
Decoded DecodeExactly(const std::vector<unsigned char>& bytes) {
    Decoded out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ReadState state{&bytes};
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, &state, ReadBytes);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.colourType = png_get_color_type(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.transparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    if (out.transparencyChunk) png_set_tRNS_to_alpha(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    std::vector<unsigned char> row(png_get_rowbytes(png, info));
    for (int y = 0; y < out.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < out.width; ++x) {
            const unsigned char* p = row.data() + 4 * x;
            out.pixels.push_back(static_cast<std::uint32_t>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2]);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

struct Image {
    int width, height;
    std::vector<std::uint32_t> pixels;
};

// distinct values spread over width x height in an uneven pattern (every one
// of them shown once there are as many pixels), with a
// transparent pixel that keeps a colour (as bled sheets have) when alpha.
Image Pattern(int width, int height, std::uint32_t distinct, bool alpha) {
    Image image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The factor 37 steps through the values along a row, and x * y / 5 shifts the rows
            // against each other so they don't simply repeat.
            const std::uint32_t k = static_cast<std::uint32_t>((x + y * width) * 37 + (x * y) / 5) % distinct;
            // The multiplier is odd, so different k below 2^24 keep different low 24 bits and the
            // number of colours stays that of k. For example k = 1 gives 0xFF3779B1, which the
            // alpha case turns into 0x803779B1.
            std::uint32_t pixel = 0xFF000000u | (k * 2654435761u & 0xFFFFFFu);
            if (alpha && k == 0) pixel = 0x00123456u;
            if (alpha && k == 1) pixel = (pixel & 0xFFFFFFu) | 0x80000000u;
            image.pixels.push_back(pixel);
        }
    }
    return image;
}

// Every grey at four alphas (opaque, transparent and two between): more
// values than a palette holds, all of them grey.
Image GreysWithAlpha() {
    Image image{256, 8, {}};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            image.pixels.push_back(static_cast<std::uint32_t>(255 - y % 4 * 85) << 24 | static_cast<std::uint32_t>(x) * 0x010101u);
        }
    }
    return image;
}

// The image with every pixel of the value from made to.
Image Replaced(Image image, std::uint32_t from, std::uint32_t to) {
    std::replace(image.pixels.begin(), image.pixels.end(), from, to);
    return image;
}

// An opaque image of distinct values whose transparent pixels (the pattern's
// value 0, black) all share the colour key; no opaque pixel is black.
Image Keyed(int width, int height, std::uint32_t distinct, std::uint32_t key) {
    return Replaced(Pattern(width, height, distinct, false), 0xFF000000u, key);
}

// Flat blobs of many colours on transparency, as a sheet of trees is: what
// deflates as sheets do, large enough that zopfli and zlib work in parts.
Image Blobs(int width, int height) {
    Image image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0u)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int cx = x % 48 - 24, cy = y % 48 - 24;
            if (cx * cx + cy * cy > 400) continue;
            const auto blob = static_cast<std::uint32_t>(x / 6 * 7 + y / 5 * 13 + x / 48 * 3);
            image.pixels[static_cast<std::size_t>(y) * width + x] = 0xFF000000u | (blob * 2654435761u & 0xFFFFFFu) | 0x010101u;
        }
    }
    return image;
}

// A failed write is recorded but doesn't stop here; whatever bytes were written go on to the
// decoder.
std::vector<unsigned char> Encode(const Image& image, PngCompression compression) {
    MemoryStream stream;
    EXPECT_TRUE(WriteCompactPng(image.pixels.data(), image.width, image.height, compression, stream));
    return stream.buffer;
}

TEST(PngCompactTest, EveryCompressionDecodesToTheSamePixelsInTheFewestBits) {
    struct Case {
        const char* what;
        Image image;
        int colourType;  // for small and smallest; fast always writes 8-bit RGBA
        int bitDepth;
    };
    const std::vector<Case> cases = {
        {"two values, 1 bit, a width that ends a byte short", Pattern(13, 5, 2, true), PNG_COLOR_TYPE_PALETTE, 1},
        {"four values, 2 bits", Pattern(7, 9, 4, true), PNG_COLOR_TYPE_PALETTE, 2},
        {"sixteen values, 4 bits", Pattern(33, 17, 16, true), PNG_COLOR_TYPE_PALETTE, 4},
        {"seventeen values, 8 bits", Pattern(31, 20, 17, false), PNG_COLOR_TYPE_PALETTE, 8},
        {"256 values, 8 bits", Pattern(64, 64, 256, true), PNG_COLOR_TYPE_PALETTE, 8},
        {"257 opaque values, RGB", Pattern(64, 64, 257, false), PNG_COLOR_TYPE_RGB, 8},
        {"257 values with alpha, RGBA", Pattern(64, 64, 257, true), PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"one pixel", Image{1, 1, {0x00000000u}}, PNG_COLOR_TYPE_PALETTE, 1},
        // The transparent pixels all black, no opaque pixel black: a colour key.
        {"257 values, transparent ones one colour, RGB and a key", Keyed(64, 64, 258, 0x00000000u), PNG_COLOR_TYPE_RGB,
         8},
        {"a key of any colour", Keyed(64, 64, 258, 0x00123456u), PNG_COLOR_TYPE_RGB, 8},
        {"an opaque pixel of the key's colour, RGBA",
         Replaced(Keyed(64, 64, 258, 0x00000000u), 0xFF000000u | (5 * 2654435761u & 0xFFFFFFu), 0xFF000000u),
         PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"transparent pixels of two colours, RGBA",
         Replaced(Keyed(64, 64, 258, 0x00000000u), 0xFF000000u | (5 * 2654435761u & 0xFFFFFFu), 0x00000001u),
         PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"greys with alpha, grey and alpha", GreysWithAlpha(), PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    };
    for (const Case& c : cases) {
        for (PngCompression compression : {PngCompression::kFast, PngCompression::kSmall, PngCompression::kSmallest}) {
            SCOPED_TRACE(std::string(c.what) + ", compression " + std::to_string(static_cast<int>(compression)));
            const Decoded decoded = DecodeExactly(Encode(c.image, compression));
            EXPECT_EQ(decoded.width, c.image.width);
            EXPECT_EQ(decoded.height, c.image.height);
            EXPECT_EQ(decoded.pixels, c.image.pixels);
            const bool fast = compression == PngCompression::kFast;
            EXPECT_EQ(decoded.colourType, fast ? PNG_COLOR_TYPE_RGB_ALPHA : c.colourType);
            EXPECT_EQ(decoded.bitDepth, fast ? 8 : c.bitDepth);
            // tRNS holds a palette's alphas or the key; RGBA and grey with alpha need none.
            const bool alphaChannel = c.colourType == PNG_COLOR_TYPE_RGB_ALPHA || c.colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
            const bool transparent = std::any_of(c.image.pixels.begin(), c.image.pixels.end(),
                                                 [](std::uint32_t p) { return p >> 24 != 0xFF; });
            EXPECT_EQ(decoded.transparencyChunk, !fast && !alphaChannel && transparent);
        }
    }
}

TEST(PngCompactTest, ALargeImageDeflatedInPartsSideBySideDecodesAsOneStream) {
    // Over a million bytes of rows: zopfli's parts and zlib's are joined bit
    // by bit into one stream, which libpng must read back whole.
    const Image image = Blobs(1024, 400);
    for (PngCompression compression : {PngCompression::kSmall, PngCompression::kSmallest}) {
        SCOPED_TRACE(static_cast<int>(compression));
        const Decoded decoded = DecodeExactly(Encode(image, compression));
        EXPECT_EQ(decoded.colourType, PNG_COLOR_TYPE_RGB);
        EXPECT_EQ(decoded.pixels, image.pixels);
    }
}

// A PNG holding the scanlines as they are: what libpng reads back is what
// the filter's inverse gives.
std::vector<unsigned char> PngOfScanlines(int width, int height, const PngColourMode& mode,
                                          const std::vector<std::uint8_t>& scanlines) {
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Appends length, type, data and checksum, numbers with the high byte first. The checksum
    // covers type and data but not the length: for the 13 bytes of IHDR it runs over 17. The start
    // is kept as an index because the inserts may move the buffer.
    auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
        for (int i = 0; i < 4; ++i) png.push_back(static_cast<unsigned char>(data.size() >> (24 - 8 * i)));
        const std::size_t typeAt = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        const uLong crc = crc32(0, png.data() + typeAt, static_cast<uInt>(4 + data.size()));
        for (int i = 0; i < 4; ++i) png.push_back(static_cast<unsigned char>(crc >> (24 - 8 * i)));
    };
    // Width fills bytes 0 to 3 and height 4 to 7. The last three stay zero: deflate, the standard
    // filter method, no interlacing.
    std::vector<unsigned char> header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[static_cast<std::size_t>(i)] = static_cast<unsigned char>(width >> (24 - 8 * i));
        header[static_cast<std::size_t>(4 + i)] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    header[8] = static_cast<unsigned char>(mode.bitDepth);
    // The enumerator's number goes into the file as it is, so it must equal PNG's own colour type
    // number.
    header[9] = static_cast<unsigned char>(mode.type);
    chunk("IHDR", header);
    if (mode.type == PngColourMode::Type::kPalette) {
        // A palette entry is split over two chunks, colour in PLTE and alpha in tRNS, at the same
        // index. Both must come before IDAT, with PLTE first.
        std::vector<unsigned char> colours, alphas;
        for (std::uint32_t entry : mode.palette) {
            colours.insert(colours.end(), {static_cast<unsigned char>(entry >> 16), static_cast<unsigned char>(entry >> 8),
                                           static_cast<unsigned char>(entry)});
            alphas.push_back(static_cast<unsigned char>(entry >> 24));
        }
        chunk("PLTE", colours);
        chunk("tRNS", alphas);
    }
    std::vector<unsigned char> deflated(compressBound(scanlines.size()));
    // Goes in as the room available and comes out as the bytes used, hence the resize after
    // compress.
    uLongf size = deflated.size();
    compress(deflated.data(), &size, scanlines.data(), scanlines.size());
    deflated.resize(size);
    chunk("IDAT", deflated);
    chunk("IEND", {});
    return png;
}

TEST(PngCompactTest, EveryRowFilterUnfiltersToTheSameRows) {
    for (bool palette : {false, true}) {
        const Image image = Pattern(29, 11, palette ? 12 : 1000, true);
        const PngColourMode mode = ChooseColourMode(image.pixels.data(), image.pixels.size(), palette);
        ASSERT_EQ(mode.type, palette ? PngColourMode::Type::kPalette : PngColourMode::Type::kRgba);
        for (PngRowFilter filter : {PngRowFilter::kNone, PngRowFilter::kSub, PngRowFilter::kUp, PngRowFilter::kAverage,
                                    PngRowFilter::kPaeth, PngRowFilter::kMinimumSum, PngRowFilter::kEntropy,
                                    PngRowFilter::kBruteForce}) {
            SCOPED_TRACE("palette " + std::to_string(palette) + ", filter " + std::to_string(static_cast<int>(filter)));
            const std::vector<std::uint8_t> scanlines =
                FilteredScanlines(image.pixels.data(), image.width, image.height, mode, filter);
            const Decoded decoded = DecodeExactly(PngOfScanlines(image.width, image.height, mode, scanlines));
            EXPECT_EQ(decoded.pixels, image.pixels);
            // Each row is led by its filter's type: the one asked for, or for
            // one chosen per row, any of the five.
            const std::size_t stride = scanlines.size() / static_cast<std::size_t>(image.height);
            for (std::size_t at = 0; at < scanlines.size(); at += stride) {
                if (filter >= PngRowFilter::kMinimumSum) {
                    EXPECT_LE(scanlines[at], 4);
                } else {
                    EXPECT_EQ(scanlines[at], static_cast<std::uint8_t>(filter));
                }
            }
        }
    }
}

TEST(PngCompactTest, TheSmallerCompressionsAreSmallerThanTheDefault) {
    // Flat runs and a few colours, as a sheet of trees on transparency has.
    Image image{256, 128, {}};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Upright bars 15 pixels wide (9 to 23) in every other 32-pixel square, in five greens
            // from 0x60 to 0x80.
            const bool tree = ((x / 32 + y / 32) % 2 == 0) && (x % 32 > 8) && (x % 32 < 24);
            image.pixels.push_back(tree ? 0xFF206020u + static_cast<std::uint32_t>((x * y) % 5) * 0x000800u : 0u);
        }
    }
    RgbaImage rgba(image.width, image.height);
    rgba.pixels = image.pixels;
    MemoryStream plain;
    ASSERT_TRUE(WritePng(rgba, PngEncoding{}, plain));
    std::size_t previous = plain.buffer.size();
    for (PngCompression compression : {PngCompression::kSmall, PngCompression::kSmallest}) {
        MemoryStream stream;
        ASSERT_TRUE(WritePng(rgba, PngEncoding(kDefaultPngLevel, compression), stream));
        // Each size is held against the one before, so smallest must not exceed small, nor small
        // the default. Equal sizes pass.
        EXPECT_LE(stream.buffer.size(), previous) << static_cast<int>(compression);
        previous = stream.buffer.size();
    }
}

// Takes a few bytes, then refuses.
class RefusingPngStream : public OutputStream {
public:
    // Refused bytes count too, so once the total reaches 20 every later write fails as well. A
    // first write of 8 bytes passes; 12 more are refused.
    bool Write(const void*, std::size_t size) override {
        taken += size;
        return taken < 20;
    }
    bool Flush() override { return true; }
    std::string LastError() const override { return "No space left on device"; }
    std::size_t taken = 0;
};

// Signature and IHDR alone take 33 bytes, so no PNG fits under the stream's limit. The status must
// carry the stream's own error text, not just the code.
TEST(PngCompactTest, AStreamThatRefusesBytesIsAWriteFailure) {
    const Image image = Pattern(16, 16, 40, true);
    RefusingPngStream stream;
    const Status status = WriteCompactPng(image.pixels.data(), image.width, image.height, PngCompression::kSmall, stream);
    EXPECT_EQ(status.code(), StatusCode::kStreamWrite);
    EXPECT_NE(status.Message().find("No space left"), std::string::npos);
}

}  // namespace
}  // namespace treesheet
