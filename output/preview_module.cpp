// The preview module: animated GIF through giflib, each frame reduced to at
// most 255 colours by libimagequant with one more index for transparency, and
// lossless animated WebP through libwebp's animation encoder.
#include <gif_lib.h>
#include <libimagequant.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "output/preview_module.h"

namespace {

// Turns 0xAARRGGBB frames into a looping animation and hands the bytes to the caller's write
// callback, reporting a failure as 0 plus a text in the caller's buffer. The GIF path first turns
// the millisecond delays into a schedule of frames and hundredths, then quantises and emits one
// scheduled frame at a time, each with its own palette. The WebP path gives every frame to the
// encoder with a running timestamp and writes the assembled file in one call. Callers reach both
// through the function table at the end.
constexpr int kTransparentIndex = 255;  // the GIF palette's last entry

// Truncates the cause to fit and terminates it; a zero-sized buffer is left untouched. The cause
// goes through "%s", so percent signs in a library's message are not taken as a format.
void Fail(char* error, std::size_t size, const char* cause) {
    if (size > 0) std::snprintf(error, size, "%s", cause);
}

// What giflib's output callback needs, reached through the handle's UserData. It lives on
// WriteGif's stack and must outlast the handle, because closing the handle still writes.
struct GifSink {
    TreesheetPreviewWrite write;
    void* context;
    bool failed = false;
};

int GifOutput(GifFileType* gif, const GifByteType* data, int size) {
    auto* sink = static_cast<GifSink*>(gif->UserData);
    // A refusal is remembered, so once one write has failed the caller's callback is not called
    // again, even when closing the file produces more bytes.
    if (sink->failed || sink->write(sink->context, data, static_cast<std::size_t>(size)) == 0) {
        sink->failed = true;
        // giflib compares the returned count with the size it asked for, so 0 reports a failed
        // write.
        return 0;
    }
    return size;
}

// One frame as palette indexes: opaque pixels quantised to at most 255
// colours without dithering (flat pixel-art colours stay flat), transparent
// ones to the transparent index, so the alpha survives exactly.
bool QuantiseFrame(const std::uint32_t* pixels, int width, int height, std::vector<GifByteType>& indexes,
                   GifColorType (&palette)[256], char* error, std::size_t errorSize) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<unsigned char> rgba(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        // Unpacks the word into the R, G, B, A byte order libimagequant reads: 0xFF336699 becomes
        // 33 66 99 FF. Any nonzero alpha counts as opaque.
        rgba[4 * i] = static_cast<unsigned char>(p >> 16);
        rgba[4 * i + 1] = static_cast<unsigned char>(p >> 8);
        rgba[4 * i + 2] = static_cast<unsigned char>(p);
        rgba[4 * i + 3] = (p >> 24) != 0 ? 255 : 0;
    }
    liq_attr* attr = liq_attr_create();
    if (attr == nullptr) {
        Fail(error, errorSize, "libimagequant could not start");
        return false;
    }
    // Limits the quantiser to 255 entries, indexes 0 to 254, which keeps index 255 free for
    // transparency.
    liq_set_max_colors(attr, kTransparentIndex);
    // The image refers to the rgba buffer instead of copying it, so the buffer must stay alive and
    // unchanged until liq_image_destroy. Gamma 0 selects the library's default.
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), width, height, 0);
    liq_result* result = nullptr;
    if (image == nullptr || liq_image_quantize(image, attr, &result) != LIQ_OK) {
        Fail(error, errorSize, "libimagequant could not reduce a frame's colours");
        if (image != nullptr) liq_image_destroy(image);
        liq_attr_destroy(attr);
        return false;
    }
    liq_set_dithering_level(result, 0.0f);
    // The caller's vector is reused from frame to frame; assign gives it one index per pixel
    // before the remapping fills it.
    indexes.assign(count, 0);
    liq_write_remapped_image(result, image, indexes.data(), count);
    const liq_palette* colours = liq_get_palette(result);
    const int used = static_cast<int>(std::min<unsigned>(colours->count, kTransparentIndex));
    // Entries the quantiser did not use, and the transparent one, become black, so the palette
    // holds no uninitialised values.
    for (int i = 0; i < 256; ++i) palette[i] = GifColorType{0, 0, 0};
    // An entry the quantiser made for transparent pixels may serve an opaque
    // pixel only through the nearest opaque entry.
    std::vector<int> opaqueEntry(static_cast<std::size_t>(used), -1);
    for (int i = 0; i < used; ++i) {
        const liq_color& c = colours->entries[i];
        palette[i] = GifColorType{c.r, c.g, c.b};
        // An entry of alpha 128 or more maps to itself; the others stay at -1 for the next loop to
        // resolve.
        if (c.a >= 128) opaqueEntry[static_cast<std::size_t>(i)] = i;
    }
    for (int i = 0; i < used; ++i) {
        if (opaqueEntry[static_cast<std::size_t>(i)] >= 0) continue;
        int best = -1;
        long bestDistance = 0;
        for (int j = 0; j < used; ++j) {
            if (colours->entries[j].a < 128) continue;
            const long dr = colours->entries[i].r - colours->entries[j].r;
            const long dg = colours->entries[i].g - colours->entries[j].g;
            const long db = colours->entries[i].b - colours->entries[j].b;
            // Squared RGB distance is enough for comparing, and a tie keeps the lower index. When
            // no entry is opaque, best stays -1 and index 0 is used.
            const long distance = dr * dr + dg * dg + db * db;
            if (best < 0 || distance < bestDistance) {
                best = j;
                bestDistance = distance;
            }
        }
        opaqueEntry[static_cast<std::size_t>(i)] = best < 0 ? 0 : best;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Transparency is decided by the source pixel, not by the quantiser's choice. An opaque
        // pixel goes through the table: if entry 3 is transparent and entry 7 is its nearest
        // opaque one, index 3 is written as 7.
        if (rgba[4 * i + 3] == 0) {
            indexes[i] = kTransparentIndex;
        } else {
            indexes[i] = static_cast<GifByteType>(opaqueEntry[std::min<std::size_t>(indexes[i], static_cast<std::size_t>(used) - 1)]);
        }
    }
    liq_result_destroy(result);
    liq_image_destroy(image);
    liq_attr_destroy(attr);
    return true;
}

// GIF delays count hundredths of a second, and browsers play a delay below 2
// as 10: frames are shown from the hundredth nearest their start, and a frame
// that would show for less than 2 hundredths is left out, its time going to
// the frame before. The loop keeps its length, to the nearest hundredth.
struct GifFrame {
    int frame;
    int delayCs;
};
// Needs a count of at least 1, since the last shown frame is read unconditionally. Rounding start
// times instead of single delays keeps errors from adding up: 125 ms frames start at 0, 13, 25 and
// 38, giving delays of 13, 12 and 13.
std::vector<GifFrame> GifFrames(const int* delaysMs, int count) {
    constexpr int kShortestCs = 2;
    std::vector<int> startCs;
    int elapsedMs = 0;
    for (int f = 0; f < count; ++f) {
        startCs.push_back((elapsedMs + 5) / 10);
        elapsedMs += delaysMs[f];
    }
    const int endCs = (elapsedMs + 5) / 10;
    std::vector<GifFrame> shown;
    int shownStart = 0;
    for (int f = 0; f < count; ++f) {
        // With delays of 17, 16 and 17 ms the starts are 0, 2 and 3 and the end is 5. Frame 2
        // comes 1 after frame 1 and is skipped, so frames 0 and 1 show for 2 and 3 hundredths.
        if (!shown.empty() && startCs[f] - shownStart < kShortestCs) continue;
        if (!shown.empty()) shown.back().delayCs = startCs[f] - shownStart;
        shown.push_back({f, 0});
        shownStart = startCs[f];
    }
    shown.back().delayCs = endCs - shownStart;
    // The last shown frame is measured against the loop's end, which the loop above did not check.
    // Delays of 20 and 10 ms give starts 0 and 2 and end 3, so frame 1 is dropped and frame 0
    // shows for 3.
    if (shown.size() > 1 && shown.back().delayCs < kShortestCs) {
        const int rest = shown.back().delayCs;
        shown.pop_back();
        shown.back().delayCs += rest;
    }
    // Matters when a single frame is left: a 10 ms animation rounds to 1 and is raised to 2.
    shown.back().delayCs = std::max(shown.back().delayCs, kShortestCs);
    return shown;
}

int WriteGif(const std::uint32_t* const* frames, int count, int width, int height, const int* delaysMs,
             TreesheetPreviewWrite write, void* context, char* error, std::size_t errorSize) {
    GifSink sink{write, context};
    int code = 0;
    GifFileType* gif = EGifOpen(&sink, GifOutput, &code);
    if (gif == nullptr) {
        Fail(error, errorSize, GifErrorString(code));
        return 0;
    }
    // Selects GIF89a, the version that defines the loop and transparency extensions; it must be
    // set before the screen descriptor writes the header.
    EGifSetGifVersion(gif, true);
    // No global colour map is given, so each image has to bring its own.
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_OK;
    // Loop forever: the NETSCAPE2.0 application extension, repeat count 0.
    static const GifByteType kLoop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif, 3, kLoop) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
    std::vector<GifByteType> indexes;
    const std::vector<GifFrame> shown = GifFrames(delaysMs, count);
    for (std::size_t k = 0; ok && k < shown.size(); ++k) {
        const int f = shown[k].frame;
        GifColorType palette[256];
        // QuantiseFrame has already stored its cause, so this returns directly instead of reaching
        // the giflib message below, after closing the handle.
        if (!QuantiseFrame(frames[f], width, height, indexes, palette, error, errorSize)) {
            EGifCloseFile(gif, &code);
            return 0;
        }
        // Each frame is drawn on a cleared canvas: transparent pixels show the
        // page, not the frame before.
        GraphicsControlBlock control{DISPOSE_BACKGROUND, false, shown[k].delayCs, kTransparentIndex};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        // giflib copies the palette into the map, and EGifPutImageDesc copies the map again, so it
        // can be freed at the end of each round. The graphics control extension must come before
        // the image it describes.
        ColorMapObject* map = GifMakeMapObject(256, palette);
        ok = map != nullptr && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, map) == GIF_OK;
        for (int y = 0; ok && y < height; ++y) {
            ok = EGifPutLine(gif, indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), width) ==
                 GIF_OK;
        }
        GifFreeMapObject(map);
    }
    // The error code is read before EGifCloseFile releases the handle. A refused write is named as
    // such, since giflib would report just a general write error.
    if (!ok) Fail(error, errorSize, sink.failed ? "the stream refused bytes" : GifErrorString(gif->Error));
    // Closing writes the GIF trailer and can fail too; an earlier cause is kept rather than
    // overwritten.
    if (EGifCloseFile(gif, &code) != GIF_OK && ok) {
        ok = false;
        Fail(error, errorSize, sink.failed ? "the stream refused bytes" : GifErrorString(code));
    }
    return ok ? 1 : 0;
}

int WriteWebp(const std::uint32_t* const* frames, int count, int width, int height, const int* delaysMs,
              TreesheetPreviewWrite write, void* context, char* error, std::size_t errorSize) {
    WebPAnimEncoderOptions options;
    WebPConfig config;
    // Both initialisers return 0 when the library's ABI differs from the headers compiled against.
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) {
        Fail(error, errorSize, "libwebp does not match its headers");
        return 0;
    }
    options.anim_params.loop_count = 0;
    // Lossless, keeping even the colour of transparent pixels; a quick method.
    config.lossless = 1;
    config.exact = 1;
    config.method = 1;
    // In lossless mode quality sets the compression effort, not the fidelity.
    config.quality = 50;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    if (encoder == nullptr) {
        Fail(error, errorSize, "libwebp could not start an animation");
        return 0;
    }
    bool ok = true;
    int timestamp = 0;
    for (int f = 0; ok && f < count; ++f) {
        WebPPicture picture;
        ok = WebPPictureInit(&picture) != 0;
        // Must be set before WebPPictureAlloc, which otherwise allocates YUV planes and leaves
        // argb without memory.
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        ok = ok && WebPPictureAlloc(&picture) != 0;
        if (ok) {
            // WebP's ARGB words are the sheet's own pixel format.
            for (int y = 0; y < height; ++y) {
                // Copied row by row because argb_stride, counted in pixels, may be larger than the
                // width, while the source rows are packed.
                std::memcpy(picture.argb + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.argb_stride),
                            frames[f] + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                            static_cast<std::size_t>(width) * 4);
            }
            ok = WebPAnimEncoderAdd(encoder, &picture, timestamp, &config) != 0;
        }
        WebPPictureFree(&picture);
        // The encoder takes start times, not durations: 125 ms frames are added at 0, 125 and 250.
        timestamp += delaysMs[f];
    }
    // The null picture marks the end, and its timestamp gives the last frame its duration: two 125
    // ms frames end at 250.
    ok = ok && WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) != 0;
    WebPData data;
    WebPDataInit(&data);
    ok = ok && WebPAnimEncoderAssemble(encoder, &data) != 0;
    if (!ok) {
        // The message belongs to the encoder, so it is copied out before the encoder is deleted.
        const char* cause = WebPAnimEncoderGetError(encoder);
        Fail(error, errorSize, cause != nullptr && *cause != '\0' ? cause : "libwebp could not encode the animation");
    } else if (write(context, data.bytes, data.size) == 0) {
        ok = false;
        Fail(error, errorSize, "the stream refused bytes");
    }
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return ok ? 1 : 0;
}

// The order follows the struct's fields: the ABI number, then GIF, then WebP. The two encoders
// share a signature, so the compiler would not notice them swapped.
constexpr TreesheetPreviewFunctions kFunctions = {TREESHEET_PREVIEW_ABI, WriteGif, WriteWebp};

}  // namespace

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up by
// the string in TREESHEET_PREVIEW_ENTRY. The table is static and must not be freed.
extern "C" __attribute__((visibility("default"))) const TreesheetPreviewFunctions* treesheet_preview_functions(void) {
    return &kFunctions;
}
