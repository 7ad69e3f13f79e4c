// Hands the frames to the preview module, loaded on first use.
#include "output/preview.h"

#include <cmath>

#include "output/preview_module.h"
#include "platform/module_loader.h"

#ifndef TREESHEET_PREVIEW_MODULE
#error "the build names the preview module (TREESHEET_PREVIEW_MODULE)"
#endif

namespace treesheet {

namespace {

// Turns a list of frames into one animated file by calling functions in a separately loaded
// module. WritePreview gets the module's function table, passes it borrowed pixel pointers and
// per-frame delays, and the module sends its encoded bytes back through WriteToStream into the
// caller's OutputStream. Format lookup by file ending and the delay arithmetic need no module, so
// they work even where it cannot be loaded.
constexpr PreviewFormatInfo kFormats[] = {
    {PreviewFormat::kGif, ".gif"},
    {PreviewFormat::kWebp, ".webp"},
};

int WriteToStream(void* context, const void* data, std::size_t size) {
    return static_cast<OutputStream*>(context)->Write(data, size) ? 1 : 0;
}

// Changes ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 names, pass
// through as they are.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

}  // namespace

std::span<const PreviewFormatInfo> PreviewFormats() { return kFormats; }

std::optional<PreviewFormat> PreviewFormatForPath(const std::string& path) {
    const std::string lower = Lower(path);
    for (const PreviewFormatInfo& info : kFormats) {
        if (lower.ends_with(info.extension)) return info.format;
    }
    return std::nullopt;
}

// Rounds each frame's start and end rather than its length, so rounding errors never add up: at 30
// fps the first three delays are 33, 34 and 33, exactly 100 ms.
std::vector<int> FrameDelaysMs(int count, int fps) {
    std::vector<int> delays;
    for (int i = 0; i < count; ++i) {
        const auto start = std::lround(1000.0 * i / fps);
        const auto end = std::lround(1000.0 * (i + 1) / fps);
        delays.push_back(static_cast<int>(end - start));
    }
    return delays;
}

namespace {

// The module's functions, or the cause (naming the module and any library
// it lacks) when it cannot be used.
Status PreviewFunctions(const TreesheetPreviewFunctions*& functions) {
    functions = nullptr;
    void* address = nullptr;
    if (Status found = LoadModuleEntry(TREESHEET_PREVIEW_MODULE, TREESHEET_PREVIEW_ENTRY, address); !found) {
        return {StatusCode::kResource, "no preview support: " + found.Message()};
    }
    functions = reinterpret_cast<const TreesheetPreviewFunctions* (*)()>(address)();
    // The abi number is compared before any function in the table is called, since a differing
    // table may be laid out otherwise.
    if (functions == nullptr || functions->abi != TREESHEET_PREVIEW_ABI) {
        functions = nullptr;
        return {StatusCode::kResource, std::string("no preview support: the module ") + TREESHEET_PREVIEW_MODULE +
                                           " does not match this program"};
    }
    return Status::Ok();
}

}  // namespace

Status LoadPreviewModule() {
    const TreesheetPreviewFunctions* functions = nullptr;
    return PreviewFunctions(functions);
}

Status WritePreview(PreviewFormat format, const std::vector<RgbaImage>& frames, int fps, OutputStream& out) {
    if (frames.empty()) return {StatusCode::kEncode, "no frames"};
    const TreesheetPreviewFunctions* functions = nullptr;
    if (Status loaded = PreviewFunctions(functions); !loaded) return loaded;
    std::vector<const std::uint32_t*> pixels;
    // These pointers borrow from frames, which must stay unchanged until write returns.
    for (const RgbaImage& frame : frames) pixels.push_back(frame.pixels.data());
    const std::vector<int> delays = FrameDelaysMs(static_cast<int>(frames.size()), fps);
    char cause[512] = {};
    const auto write = format == PreviewFormat::kGif ? functions->write_gif : functions->write_webp;
    // Only the first frame's size is passed, so all frames must share it.
    if (write(pixels.data(), static_cast<int>(frames.size()), frames.front().width, frames.front().height,
              delays.data(), WriteToStream, &out, cause, sizeof cause) == 0) {
        // A stream error takes precedence over the module's own cause and selects the status code.
        const std::string refused = out.LastError();
        return {refused.empty() ? StatusCode::kEncode : StatusCode::kStreamWrite, refused.empty() ? cause : refused};
    }
    return Status::Ok();
}

}  // namespace treesheet
