// Animated previews of a swaying sheet, as people share and judge animation:
// GIF (each frame reduced to 255 colours and one transparent index) and
// lossless WebP (exact colours and alpha), looping at the sheet's rate.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/output_stream.h"
#include "base/status.h"
#include "raster/rgba_image.h"

namespace treesheet {

enum class PreviewFormat { kGif, kWebp };

struct PreviewFormatInfo {
    PreviewFormat format;
    std::string_view extension;  // the file extension that chooses it
};

// Every format, GIF first.
std::span<const PreviewFormatInfo> PreviewFormats();

// The format a path's extension names (.gif, .webp, any case), or nothing.
std::optional<PreviewFormat> PreviewFormatForPath(const std::string& path);

// How long frame i of count shows at fps, in milliseconds: each frame ends at
// the millisecond nearest its time, so the loop lasts count / fps seconds.
std::vector<int> FrameDelaysMs(int count, int fps);

// Loads the preview module (once a process), so that a run asking for a
// preview learns before painting when the module or a library it needs is
// missing; the status names them.
Status LoadPreviewModule();

// Encodes the frames (one size, alpha 0 or 255) through the preview module.
Status WritePreview(PreviewFormat format, const std::vector<RgbaImage>& frames, int fps, OutputStream& out);

}  // namespace treesheet
