// PNG output through libpng: 8-bit RGBA, no interlace, only IHDR, IDAT and IEND.
#pragma once

#include <string>

#include "platform/atomic_file.h"
#include "platform/output_stream.h"
#include "platform/rgba_image.h"

namespace treesheet {

struct SaveResult {
    bool ok = true;
    std::string message;  // why it failed; empty on success
    explicit operator bool() const { return ok; }
};

// Encodes the image into out at the zlib level (clamped to 0..9).
SaveResult WritePng(const RgbaImage& image, int level, OutputStream& out);

// Writes the image to path atomically: on any failure an earlier file at path
// is left as it was and no partial file remains. The message names the path.
SaveResult SavePng(const RgbaImage& image, const std::string& path, int level);

}  // namespace treesheet
