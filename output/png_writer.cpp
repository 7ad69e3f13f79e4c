// libpng encoder over an OutputStream, and the choice between it and the
// whole-image encoder. libpng reports errors by longjmp, so the encoding
// function holds no objects with destructors across setjmp.
#include "output/png_writer.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "output/png_compact.h"

namespace treesheet {

namespace {

struct EncodeContext {
    OutputStream* out = nullptr;
    std::jmp_buf jump;
    bool streamFailed = false;  // the stream refused bytes (rather than libpng failing)
    char message[256] = {};
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp text) {
    auto* context = static_cast<EncodeContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s", text);
    std::longjmp(context->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void WriteBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* context = static_cast<EncodeContext*>(png_get_io_ptr(png));
    if (!context->out->Write(data, size)) {
        context->streamFailed = true;
        png_error(png, "stream refused bytes");
    }
}

void FlushBytes(png_structp png) {
    auto* context = static_cast<EncodeContext*>(png_get_io_ptr(png));
    if (!context->out->Flush()) {
        context->streamFailed = true;
        png_error(png, "stream refused bytes");
    }
}

// Returns true when the whole image was encoded; otherwise context.message says why.
bool Encode(EncodeContext& context, int width, int height, int level, const PngRowSource& rows, PngFilters filters) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(context.message, sizeof context.message, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (setjmp(context.jump) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (info == nullptr) png_error(png, "out of memory");
    png_set_write_fn(png, &context, WriteBytes, FlushBytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    if (filters == PngFilters::kNone) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    // Pixels are 0xAARRGGBB words: in memory (little-endian) B, G, R, A, so
    // swapping red and blue gives the file's R, G, B, A.
    png_set_bgr(png);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, reinterpret_cast<png_const_bytep>(rows(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Status WritePngRows(int width, int height, const PngEncoding& encoding, const PngRowSource& rows, OutputStream& out,
                    PngFilters filters) {
    static_assert(std::endian::native == std::endian::little, "pixel byte order assumes little-endian");
    if (width <= 0 || height <= 0) return {StatusCode::kEncode, "image has no pixels"};
    if (encoding.compression != PngCompression::kDefault) {
        // The colour type and the filter depend on every pixel: the rows are
        // gathered first.
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* row = rows(y);
            std::copy(row, row + width, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
        }
        return WriteCompactPng(pixels.data(), width, height, encoding.compression, out);
    }
    auto context = std::make_unique<EncodeContext>();
    context->out = &out;
    if (Encode(*context, width, height, std::clamp(encoding.level, 0, 9), rows, filters)) return Status::Ok();
    if (context->streamFailed) return {StatusCode::kStreamWrite, out.LastError()};
    return {StatusCode::kEncode, context->message};
}

Status WritePng(const RgbaImage& image, const PngEncoding& encoding, OutputStream& out) {
    if (encoding.compression != PngCompression::kDefault && image.width > 0 && image.height > 0) {
        return WriteCompactPng(image.pixels.data(), image.width, image.height, encoding.compression, out);
    }
    return WritePngRows(image.width, image.height, encoding, [&image](int y) { return image.Row(y); }, out);
}

}  // namespace treesheet
