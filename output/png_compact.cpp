// The whole-image encoder: colours counted once, rows packed into the chosen
// mode, filtered, deflated, and written as IHDR, PLTE, tRNS, IDAT and IEND.
#include "output/png_compact.h"

#include <libdeflate.h>
#include <zlib.h>
#include <zopfli/zopfli.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>

namespace treesheet {

namespace {

constexpr std::size_t kMaxPaletteEntries = 256;

// Distinct pixel values, up to a limit: an open-addressed table of twice the
// limit's size, so a lookup ends at an empty slot within a few probes.
class DistinctValues {
public:
    // Adds value; false once more than kMaxPaletteEntries values are held.
    bool Add(std::uint32_t value) {
        std::size_t slot = Slot(value);
        while (used_[slot]) {
            if (keys_[slot] == value) return true;
            slot = (slot + 1) % kSlots;
        }
        if (order_.size() == kMaxPaletteEntries) return false;
        used_[slot] = true;
        keys_[slot] = value;
        indices_[slot] = static_cast<std::uint8_t>(order_.size());
        order_.push_back(value);
        return true;
    }
    // The index of a value held, in the order values were first added.
    std::uint8_t IndexOf(std::uint32_t value) const {
        std::size_t slot = Slot(value);
        while (keys_[slot] != value || !used_[slot]) slot = (slot + 1) % kSlots;
        return indices_[slot];
    }
    const std::vector<std::uint32_t>& InOrder() const { return order_; }

private:
    static constexpr std::size_t kSlots = 2 * kMaxPaletteEntries;
    static std::size_t Slot(std::uint32_t value) { return (value * 2654435761u) >> 23; }
    std::array<std::uint32_t, kSlots> keys_{};
    std::array<std::uint8_t, kSlots> indices_{};
    std::array<bool, kSlots> used_{};
    std::vector<std::uint32_t> order_;
};
static_assert(((0xFFFFFFFFu * 2654435761u) >> 23) < 2 * kMaxPaletteEntries, "the hash spans the table");

bool Opaque(std::uint32_t pixel) { return pixel >> 24 == 0xFF; }

int PaletteBits(std::size_t entries) {
    if (entries <= 2) return 1;
    if (entries <= 4) return 2;
    if (entries <= 16) return 4;
    return 8;
}

// Bytes per complete pixel, at least 1: how far back the Sub, Average and
// Paeth filters look.
std::size_t FilterDistance(const PngColourMode& mode) {
    switch (mode.type) {
        case PngColourMode::Type::kPalette: return 1;
        case PngColourMode::Type::kRgb: return 3;
        case PngColourMode::Type::kRgba: return 4;
    }
    return 4;
}

std::size_t RowBytes(const PngColourMode& mode, int width) {
    const auto w = static_cast<std::size_t>(width);
    if (mode.type == PngColourMode::Type::kPalette) return (w * static_cast<std::size_t>(mode.bitDepth) + 7) / 8;
    return w * FilterDistance(mode);
}

// One row of pixels as the mode stores it, big-endian bit packing for small palettes.
class RowPacker {
public:
    explicit RowPacker(const PngColourMode& mode) : mode_(mode) {
        if (mode.type != PngColourMode::Type::kPalette) return;
        for (std::uint32_t value : mode.palette) values_.Add(value);
    }

    void Pack(const std::uint32_t* row, int width, std::uint8_t* out) const {
        switch (mode_.type) {
            case PngColourMode::Type::kRgba:
                for (int x = 0; x < width; ++x, out += 4) {
                    const std::uint32_t p = row[x];
                    out[0] = static_cast<std::uint8_t>(p >> 16);
                    out[1] = static_cast<std::uint8_t>(p >> 8);
                    out[2] = static_cast<std::uint8_t>(p);
                    out[3] = static_cast<std::uint8_t>(p >> 24);
                }
                return;
            case PngColourMode::Type::kRgb:
                for (int x = 0; x < width; ++x, out += 3) {
                    const std::uint32_t p = row[x];
                    out[0] = static_cast<std::uint8_t>(p >> 16);
                    out[1] = static_cast<std::uint8_t>(p >> 8);
                    out[2] = static_cast<std::uint8_t>(p);
                }
                return;
            case PngColourMode::Type::kPalette: {
                const int bits = mode_.bitDepth;
                const int perByte = 8 / bits;
                std::fill(out, out + RowBytes(mode_, width), std::uint8_t{0});
                std::uint32_t last = row[0];
                std::uint8_t lastIndex = values_.IndexOf(last);
                for (int x = 0; x < width; ++x) {
                    // Neighbours are often alike: one lookup per run.
                    if (row[x] != last) {
                        last = row[x];
                        lastIndex = values_.IndexOf(last);
                    }
                    const int shift = 8 - bits * (x % perByte + 1);
                    out[x / perByte] = static_cast<std::uint8_t>(out[x / perByte] | lastIndex << shift);
                }
                return;
            }
        }
    }

private:
    const PngColourMode& mode_;
    DistinctValues values_;
};

std::uint8_t PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Filters one packed row (previous: the row above, zeros for the first) into
// out, led by the filter's type byte.
void FilterRow(PngRowFilter filter, const std::uint8_t* row, const std::uint8_t* previous, std::size_t size,
               std::size_t distance, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(filter);
    std::uint8_t* to = out + 1;
    switch (filter) {
        case PngRowFilter::kNone:
        case PngRowFilter::kPerRow:
            std::copy(row, row + size, to);
            return;
        case PngRowFilter::kSub:
            for (std::size_t i = 0; i < size; ++i) to[i] = static_cast<std::uint8_t>(row[i] - (i >= distance ? row[i - distance] : 0));
            return;
        case PngRowFilter::kUp:
            for (std::size_t i = 0; i < size; ++i) to[i] = static_cast<std::uint8_t>(row[i] - previous[i]);
            return;
        case PngRowFilter::kAverage:
            for (std::size_t i = 0; i < size; ++i) {
                const int left = i >= distance ? row[i - distance] : 0;
                to[i] = static_cast<std::uint8_t>(row[i] - ((left + previous[i]) >> 1));
            }
            return;
        case PngRowFilter::kPaeth:
            for (std::size_t i = 0; i < size; ++i) {
                const int left = i >= distance ? row[i - distance] : 0;
                const int upLeft = i >= distance ? previous[i - distance] : 0;
                to[i] = static_cast<std::uint8_t>(row[i] - PaethPredictor(left, previous[i], upLeft));
            }
            return;
    }
}

// The sum of the filtered bytes as signed values: small for rows that
// deflate well.
std::uint64_t SignedSum(const std::uint8_t* filtered, std::size_t size) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += static_cast<std::uint64_t>(std::abs(static_cast<std::int8_t>(filtered[i])));
    return sum;
}

constexpr std::array<PngRowFilter, 5> kFixedFilters = {PngRowFilter::kNone, PngRowFilter::kSub, PngRowFilter::kUp,
                                                       PngRowFilter::kAverage, PngRowFilter::kPaeth};

// Filters packed rows [first, end) of packed (rowBytes each) into out, the
// row above first being first - 1.
void FilterRows(const std::vector<std::uint8_t>& packed, std::size_t rowBytes, std::size_t first, std::size_t end,
                std::size_t distance, PngRowFilter filter, std::vector<std::uint8_t>& out) {
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    std::vector<std::uint8_t> trial(filter == PngRowFilter::kPerRow ? rowBytes + 1 : 0);
    for (std::size_t y = first; y < end; ++y) {
        const std::uint8_t* row = packed.data() + y * rowBytes;
        const std::uint8_t* previous = y > 0 ? row - rowBytes : zeros.data();
        const std::size_t at = out.size();
        out.resize(at + rowBytes + 1);
        if (filter != PngRowFilter::kPerRow) {
            FilterRow(filter, row, previous, rowBytes, distance, out.data() + at);
            continue;
        }
        std::uint64_t best = 0;
        for (PngRowFilter candidate : kFixedFilters) {
            FilterRow(candidate, row, previous, rowBytes, distance, trial.data());
            const std::uint64_t sum = SignedSum(trial.data() + 1, rowBytes);
            if (candidate == PngRowFilter::kNone || sum < best) {
                best = sum;
                std::copy(trial.begin(), trial.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
    }
}

std::vector<std::uint8_t> PackRows(const std::uint32_t* pixels, int width, int height, const PngColourMode& mode) {
    const std::size_t rowBytes = RowBytes(mode, width);
    std::vector<std::uint8_t> packed(rowBytes * static_cast<std::size_t>(height));
    const RowPacker packer(mode);
    for (int y = 0; y < height; ++y) {
        packer.Pack(pixels + static_cast<std::size_t>(y) * width, width, packed.data() + rowBytes * y);
    }
    return packed;
}

// --- Deflating.

struct LibdeflateCompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// The zlib stream of data at a libdeflate level; empty when memory runs out.
std::vector<std::uint8_t> DeflateFast(const std::vector<std::uint8_t>& data, int level) {
    std::unique_ptr<libdeflate_compressor, LibdeflateCompressorDeleter> compressor(libdeflate_alloc_compressor(level));
    if (!compressor) throw std::bad_alloc();
    std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    out.resize(libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size()));
    return out;
}

// The zlib stream of data by zopfli: many times slower than any zlib level,
// a few percent smaller than the best of them.
std::vector<std::uint8_t> DeflateZopfli(const std::vector<std::uint8_t>& data) {
    ZopfliOptions options;
    ZopfliInitOptions(&options);
    options.numiterations = 15;
    unsigned char* compressed = nullptr;
    std::size_t size = 0;
    ZopfliCompress(&options, ZOPFLI_FORMAT_ZLIB, data.data(), data.size(), &compressed, &size);
    if (compressed == nullptr) throw std::bad_alloc();
    std::vector<std::uint8_t> out(compressed, compressed + size);
    std::free(compressed);
    return out;
}

// libdeflate's levels for each compression: the quickest; one that matches
// the best zlib levels in less time than libpng's default encode; and the
// one that ranks the filters before zopfli deflates the best of them.
constexpr int kFastLevel = 1;
constexpr int kSmallLevel = 6;
// A byte a pixel or less (a palette) is a quarter of the RGBA data or less,
// which a slower level deflates in the same time.
constexpr int kSmallFewBytesLevel = 9;
constexpr int kTrialLevel = 1;
constexpr int kSmallestTrialLevel = 6;

// The filter that deflates smallest. For small, only a sample of the rows
// is tried: bands spread over the image, a band's first row filtered
// against the real row above, so each sample row is what the whole image
// would hold.
PngRowFilter ChooseFilter(const std::vector<std::uint8_t>& packed, std::size_t rowBytes, std::size_t height,
                          std::size_t distance, bool wholeImage) {
    constexpr std::size_t kBand = 8;
    constexpr std::size_t kSampleEvery = 16;  // one band in this many
    std::vector<std::pair<std::size_t, std::size_t>> bands;
    if (wholeImage || height <= kBand * kSampleEvery) {
        bands.emplace_back(0, height);
    } else {
        for (std::size_t y = 0; y < height; y += kBand * kSampleEvery) bands.emplace_back(y, std::min(y + kBand, height));
    }
    PngRowFilter best = PngRowFilter::kNone;
    std::size_t bestSize = 0;
    std::vector<std::uint8_t> trial;
    for (PngRowFilter filter : {PngRowFilter::kNone, PngRowFilter::kSub, PngRowFilter::kUp, PngRowFilter::kAverage,
                                PngRowFilter::kPaeth, PngRowFilter::kPerRow}) {
        trial.clear();
        for (const auto& [first, end] : bands) FilterRows(packed, rowBytes, first, end, distance, filter, trial);
        const std::size_t size = DeflateFast(trial, wholeImage ? kSmallestTrialLevel : kTrialLevel).size();
        if (filter == PngRowFilter::kNone || size < bestSize) {
            best = filter;
            bestSize = size;
        }
    }
    return best;
}

// --- The file.

class ChunkWriter {
public:
    explicit ChunkWriter(OutputStream& out) : out_(out) {}

    void Signature() { Bytes("\x89PNG\r\n\x1a\n", 8); }

    void Chunk(const char (&type)[5], const std::uint8_t* data, std::size_t size) {
        std::uint8_t head[8];
        BigEndian(static_cast<std::uint32_t>(size), head);
        std::copy(type, type + 4, head + 4);
        uLong crc = crc32(0L, head + 4, 4);
        // zlib's crc32 takes lengths in uInt: a long chunk is summed in parts.
        for (std::size_t at = 0; at < size;) {
            const std::size_t part = std::min<std::size_t>(size - at, 1u << 30);
            crc = crc32(crc, data + at, static_cast<uInt>(part));
            at += part;
        }
        std::uint8_t tail[4];
        BigEndian(static_cast<std::uint32_t>(crc), tail);
        Bytes(head, 8);
        Bytes(data, size);
        Bytes(tail, 4);
    }

    bool Failed() const { return failed_; }

private:
    static void BigEndian(std::uint32_t value, std::uint8_t* out) {
        for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
    void Bytes(const void* data, std::size_t size) {
        if (!failed_ && size > 0) failed_ = !out_.Write(data, size);
    }
    OutputStream& out_;
    bool failed_ = false;
};

}  // namespace

PngColourMode ChooseColourMode(const std::uint32_t* pixels, std::size_t count, bool palettes) {
    PngColourMode mode;
    bool opaque = true;
    DistinctValues values;
    bool few = palettes;
    std::uint32_t last = count > 0 ? ~pixels[0] : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pixel = pixels[i];
        if (pixel == last) continue;
        last = pixel;
        opaque = opaque && Opaque(pixel);
        if (few) few = values.Add(pixel);
        if (!few && !opaque) break;
    }
    if (few && count > 0) {
        mode.type = PngColourMode::Type::kPalette;
        // Entries with alpha below 255 first: tRNS then lists only those.
        mode.palette = values.InOrder();
        std::stable_partition(mode.palette.begin(), mode.palette.end(), [](std::uint32_t v) { return !Opaque(v); });
        mode.bitDepth = PaletteBits(mode.palette.size());
    } else if (opaque) {
        mode.type = PngColourMode::Type::kRgb;
    }
    return mode;
}

std::vector<std::uint8_t> FilteredScanlines(const std::uint32_t* pixels, int width, int height,
                                            const PngColourMode& mode, PngRowFilter filter) {
    const std::vector<std::uint8_t> packed = PackRows(pixels, width, height, mode);
    std::vector<std::uint8_t> out;
    out.reserve((RowBytes(mode, width) + 1) * static_cast<std::size_t>(height));
    FilterRows(packed, RowBytes(mode, width), 0, static_cast<std::size_t>(height), FilterDistance(mode), filter, out);
    return out;
}

Status WriteCompactPng(const std::uint32_t* pixels, int width, int height, PngCompression compression,
                       OutputStream& out) {
    if (width <= 0 || height <= 0) return {StatusCode::kEncode, "image has no pixels"};
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const bool fast = compression == PngCompression::kFast;
    const PngColourMode mode = fast ? PngColourMode{} : ChooseColourMode(pixels, count, true);

    const std::size_t rowBytes = RowBytes(mode, width);
    const std::vector<std::uint8_t> packed = PackRows(pixels, width, height, mode);
    const auto rows = static_cast<std::size_t>(height);
    const PngRowFilter filter = fast ? PngRowFilter::kNone
                                     : ChooseFilter(packed, rowBytes, rows, FilterDistance(mode),
                                                    compression == PngCompression::kSmallest);
    std::vector<std::uint8_t> scanlines;
    scanlines.reserve((rowBytes + 1) * rows);
    FilterRows(packed, rowBytes, 0, rows, FilterDistance(mode), filter, scanlines);

    std::vector<std::uint8_t> deflated;
    switch (compression) {
        case PngCompression::kSmallest: deflated = DeflateZopfli(scanlines); break;
        case PngCompression::kSmall:
            deflated = DeflateFast(scanlines, scanlines.size() <= count + rows ? kSmallFewBytesLevel : kSmallLevel);
            break;
        default: deflated = DeflateFast(scanlines, kFastLevel); break;
    }

    ChunkWriter png(out);
    png.Signature();
    std::uint8_t header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (24 - 8 * i));
        header[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (24 - 8 * i));
    }
    header[8] = static_cast<std::uint8_t>(mode.bitDepth);
    header[9] = static_cast<std::uint8_t>(mode.type);
    png.Chunk("IHDR", header, sizeof header);
    if (mode.type == PngColourMode::Type::kPalette) {
        std::vector<std::uint8_t> colours, alphas;
        for (std::uint32_t entry : mode.palette) {
            colours.insert(colours.end(), {static_cast<std::uint8_t>(entry >> 16), static_cast<std::uint8_t>(entry >> 8),
                                           static_cast<std::uint8_t>(entry)});
            if (!Opaque(entry)) alphas.push_back(static_cast<std::uint8_t>(entry >> 24));
        }
        png.Chunk("PLTE", colours.data(), colours.size());
        if (!alphas.empty()) png.Chunk("tRNS", alphas.data(), alphas.size());
    }
    // One IDAT while it fits a chunk's length.
    constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
    for (std::size_t at = 0; at < deflated.size(); at += kMaxChunk) {
        png.Chunk("IDAT", deflated.data() + at, std::min(kMaxChunk, deflated.size() - at));
    }
    png.Chunk("IEND", nullptr, 0);
    if (png.Failed()) return {StatusCode::kStreamWrite, out.LastError()};
    return Status::Ok();
}

}  // namespace treesheet
