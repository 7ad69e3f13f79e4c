// The whole-image encoder: colours counted once, rows packed into the chosen
// mode, filtered, deflated, and written as IHDR, PLTE, tRNS, IDAT and IEND.
#include "output/png_compact.h"

#include <libdeflate.h>
#include <zlib.h>
#include <zopfli/deflate.h>
#include <zopfli/zopfli.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/child_processes.h"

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
bool Grey(std::uint32_t pixel) {
    return (pixel >> 16 & 0xFF) == (pixel & 0xFF) && (pixel >> 8 & 0xFF) == (pixel & 0xFF);
}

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
        case PngColourMode::Type::kGreyAlpha: return 2;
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

// One row of pixels as the mode stores it, big-endian bit packing for small
// palettes. A keyed mode stores a transparent pixel's colour, which is the key.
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
            case PngColourMode::Type::kGreyAlpha:
                for (int x = 0; x < width; ++x, out += 2) {
                    out[0] = static_cast<std::uint8_t>(row[x]);
                    out[1] = static_cast<std::uint8_t>(row[x] >> 24);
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

// Written as selects rather than branches, so the loop over a row vectorises.
std::uint8_t PaethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c);          // |p - a| where p = a + b - c
    const int pb = std::abs(a - c);          // |p - b|
    const int pc = std::abs(a + b - 2 * c);  // |p - c|
    const int bc = pb <= pc ? b : c;
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : bc);
}

constexpr std::array<PngRowFilter, 5> kFixedFilters = {PngRowFilter::kNone, PngRowFilter::kSub, PngRowFilter::kUp,
                                                       PngRowFilter::kAverage, PngRowFilter::kPaeth};

// Filters one packed row (previous: the row above, zeros for the first) into
// out with one of the five fixed filters, led by the filter's type byte. The
// first pixel, which has nothing to its left, is done apart, so the loops
// over the rest have no branches.
void FilterRow(PngRowFilter filter, const std::uint8_t* row, const std::uint8_t* previous, std::size_t size,
               std::size_t distance, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(filter);
    std::uint8_t* to = out + 1;
    const std::size_t first = std::min(distance, size);
    switch (filter) {
        case PngRowFilter::kSub:
            std::copy(row, row + first, to);
            for (std::size_t i = first; i < size; ++i) to[i] = static_cast<std::uint8_t>(row[i] - row[i - distance]);
            return;
        case PngRowFilter::kUp:
            for (std::size_t i = 0; i < size; ++i) to[i] = static_cast<std::uint8_t>(row[i] - previous[i]);
            return;
        case PngRowFilter::kAverage:
            for (std::size_t i = 0; i < first; ++i) to[i] = static_cast<std::uint8_t>(row[i] - (previous[i] >> 1));
            for (std::size_t i = first; i < size; ++i) {
                to[i] = static_cast<std::uint8_t>(row[i] - ((row[i - distance] + previous[i]) >> 1));
            }
            return;
        case PngRowFilter::kPaeth:
            for (std::size_t i = 0; i < first; ++i) to[i] = static_cast<std::uint8_t>(row[i] - previous[i]);
            for (std::size_t i = first; i < size; ++i) {
                to[i] = static_cast<std::uint8_t>(row[i] - PaethPredictor(row[i - distance], previous[i],
                                                                         previous[i - distance]));
            }
            return;
        default:
            out[0] = static_cast<std::uint8_t>(PngRowFilter::kNone);
            std::copy(row, row + size, to);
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

// The Shannon entropy of the bytes, in bits: what an ideal coder of their
// frequencies alone would need.
double EntropyBits(const std::uint8_t* bytes, std::size_t size) {
    std::array<std::uint32_t, 256> counts{};
    for (std::size_t i = 0; i < size; ++i) ++counts[bytes[i]];
    double bits = static_cast<double>(size) * std::log2(static_cast<double>(size));
    for (std::uint32_t c : counts) {
        if (c > 1) bits -= c * std::log2(static_cast<double>(c));
    }
    return bits;
}

struct LibdeflateCompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using LibdeflateCompressor = std::unique_ptr<libdeflate_compressor, LibdeflateCompressorDeleter>;

LibdeflateCompressor NewCompressor(int level) {
    LibdeflateCompressor compressor(libdeflate_alloc_compressor(level));
    if (!compressor) throw std::bad_alloc();
    return compressor;
}

// Raw deflate sizes for brute force: how many bytes a row costs after up to
// kContext bytes of the rows already chosen, at libdeflate's quickest level.
constexpr int kBruteForceLevel = 1;
class RowCostEstimator {
public:
    static constexpr std::size_t kContext = 12288;
    RowCostEstimator() : compressor_(NewCompressor(kBruteForceLevel)) {}

    std::size_t Cost(const std::vector<std::uint8_t>& chosen, std::size_t chosenEnd, const std::uint8_t* row,
                     std::size_t size) {
        const std::size_t context = std::min(chosenEnd, kContext);
        buffer_.assign(chosen.begin() + static_cast<std::ptrdiff_t>(chosenEnd - context),
                       chosen.begin() + static_cast<std::ptrdiff_t>(chosenEnd));
        buffer_.insert(buffer_.end(), row, row + size);
        out_.resize(libdeflate_deflate_compress_bound(compressor_.get(), buffer_.size()));
        return libdeflate_deflate_compress(compressor_.get(), buffer_.data(), buffer_.size(), out_.data(), out_.size());
    }

private:
    LibdeflateCompressor compressor_;
    std::vector<std::uint8_t> buffer_, out_;
};

// Filters packed rows [first, end) (rowBytes each) onto the end of out
// (rowBytes + 1 a row) by the strategy, the row above first being first - 1.
void FilterRows(const std::vector<std::uint8_t>& packed, std::size_t rowBytes, std::size_t first, std::size_t end,
                std::size_t distance, PngRowFilter filter, std::vector<std::uint8_t>& out) {
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    const std::size_t stride = rowBytes + 1;
    const bool perRow = filter == PngRowFilter::kMinimumSum || filter == PngRowFilter::kEntropy ||
                        filter == PngRowFilter::kBruteForce;
    std::vector<std::uint8_t> trial(perRow ? stride : 0);
    std::optional<RowCostEstimator> estimator;
    if (filter == PngRowFilter::kBruteForce) estimator.emplace();
    for (std::size_t y = first; y < end; ++y) {
        const std::uint8_t* row = packed.data() + y * rowBytes;
        const std::uint8_t* previous = y > 0 ? row - rowBytes : zeros.data();
        const std::size_t at = out.size();
        out.resize(at + stride);
        std::uint8_t* to = out.data() + at;
        if (!perRow) {
            FilterRow(filter, row, previous, rowBytes, distance, to);
            continue;
        }
        double best = 0;
        for (PngRowFilter candidate : kFixedFilters) {
            FilterRow(candidate, row, previous, rowBytes, distance, trial.data());
            double cost = 0;
            switch (filter) {
                case PngRowFilter::kMinimumSum: cost = static_cast<double>(SignedSum(trial.data() + 1, rowBytes)); break;
                case PngRowFilter::kEntropy: cost = EntropyBits(trial.data() + 1, rowBytes); break;
                default: cost = static_cast<double>(estimator->Cost(out, at, trial.data(), stride)); break;
            }
            if (candidate == PngRowFilter::kNone || cost < best) {
                best = cost;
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

// Runs work(0), ..., work(count - 1) on up to threads threads, the calling
// thread one of them; an exception in any is rethrown here once all end.
void RunInParallel(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t extra = std::min(threads, count) > 0 ? std::min(threads, count) - 1 : 0;
    for (std::size_t i = 0; i < extra; ++i) helpers.emplace_back(worker);
    worker();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

std::size_t EncoderThreads() { return static_cast<std::size_t>(std::clamp(UsableProcessors(), 1, 8)); }

// Threads for work that holds a copy of the filtered rows (bytes of them)
// and its deflated stream each: as many as keep those within kCopiesMemory,
// so a sheet of 64 million pixels is tried one strategy at a time.
constexpr std::size_t kCopiesMemory = std::size_t{512} << 20;
std::size_t CopyingThreads(std::size_t bytes) {
    return std::clamp<std::size_t>(kCopiesMemory / std::max<std::size_t>(1, 2 * bytes), 1, EncoderThreads());
}

// --- Deflating.

// The zlib stream of data at a libdeflate level.
std::vector<std::uint8_t> DeflateFast(const std::vector<std::uint8_t>& data, int level) {
    const LibdeflateCompressor compressor = NewCompressor(level);
    std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    out.resize(libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size()));
    return out;
}

// zlib's wrapper around a deflate stream of data: the header and the
// Adler-32 of data.
std::vector<std::uint8_t> ZlibStream(const std::vector<std::uint8_t>& deflate, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    out.reserve(deflate.size() + 6);
    out.push_back(0x78);  // deflate, 32 KiB window
    out.push_back(0xDA);  // the most effort, and the check bits
    out.insert(out.end(), deflate.begin(), deflate.end());
    uLong adler = adler32(0L, nullptr, 0);
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t part = std::min<std::size_t>(data.size() - at, 1u << 30);
        adler = adler32(adler, data.data() + at, static_cast<uInt>(part));
        at += part;
    }
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(adler >> (24 - 8 * i)));
    return out;
}

// A deflate bit stream: bytes, and how many bits of the last one are used
// (0 when all eight are).
struct DeflateBits {
    std::vector<std::uint8_t> bytes;
    unsigned char lastBits = 0;
};

// Appends a bit stream to another, deflate's bits running from the low bit of
// each byte up.
void AppendBits(DeflateBits& to, const DeflateBits& from) {
    if (to.lastBits == 0) {
        to.bytes.insert(to.bytes.end(), from.bytes.begin(), from.bytes.end());
        to.lastBits = from.lastBits;
        return;
    }
    const unsigned shift = to.lastBits;
    for (std::uint8_t byte : from.bytes) {
        to.bytes.back() = static_cast<std::uint8_t>(to.bytes.back() | byte << shift);
        to.bytes.push_back(static_cast<std::uint8_t>(byte >> (8 - shift)));
    }
    // The pushed high bits of the last byte; a stream whose last byte was
    // full leaves them partly used.
    const unsigned used = from.lastBits == 0 ? 8 : from.lastBits;
    const unsigned total = shift + used;
    if (total <= 8) to.bytes.pop_back();
    to.lastBits = static_cast<unsigned char>(total % 8);
}

// Zopfli deflates its input in master blocks of this many bytes, each
// with the bytes before it as its window. The same parts are deflated here
// side by side, each on a thread of its own, into the bytes zopfli would
// write for the whole input.
constexpr std::size_t kZopfliPart = 1000000;

std::size_t ZopfliParts(const std::vector<std::uint8_t>& data) {
    return std::max<std::size_t>(1, (data.size() + kZopfliPart - 1) / kZopfliPart);
}

// Deflates one part of data by zopfli; the last part ends the stream.
DeflateBits DeflateZopfliPart(const std::vector<std::uint8_t>& data, std::size_t part, int iterations) {
    ZopfliOptions options;
    ZopfliInitOptions(&options);
    options.numiterations = iterations;
    const std::size_t start = part * kZopfliPart;
    const std::size_t end = std::min(data.size(), start + kZopfliPart);
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    unsigned char bit = 0;
    ZopfliDeflatePart(&options, 2, end == data.size(), data.data(), start, end, &bit, &bytes, &size);
    if (bytes == nullptr) throw std::bad_alloc();
    DeflateBits out;
    out.bytes.assign(bytes, bytes + size);
    out.lastBits = bit;
    std::free(bytes);
    return out;
}

// --- What each compression tries.

// The packed rows of an image and how its filters read them.
struct Scanlines {
    const std::vector<std::uint8_t>& packed;
    std::size_t rowBytes, rows, distance;
    std::size_t width;  // pixels a row
};

std::vector<std::uint8_t> Filtered(const Scanlines& image, PngRowFilter filter) {
    std::vector<std::uint8_t> out;
    out.reserve((image.rowBytes + 1) * image.rows);
    FilterRows(image.packed, image.rowBytes, 0, image.rows, image.distance, filter, out);
    return out;
}

// The fast compression's libdeflate level.
constexpr int kFastLevel = 1;

// Deflates data[start, end) with zlib at a level (default strategy, 32 KiB
// window), the 32 KiB before start as its dictionary, onto the end of out;
// the last part finishes the stream, the others end on a byte with a sync
// flush, so the parts join into one stream.
void DeflateZlibPart(const std::vector<std::uint8_t>& data, std::size_t start, std::size_t end, int level, bool last,
                     std::vector<std::uint8_t>& out) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(&stream, deflateEnd);
    if (start > 0) {
        const std::size_t window = std::min<std::size_t>(start, 32768);
        deflateSetDictionary(&stream, data.data() + start - window, static_cast<uInt>(window));
    }
    // zlib counts in uInt: a long input goes in parts, the output grows as needed.
    constexpr std::size_t kPiece = 1u << 24;
    std::size_t at = start;
    for (;;) {
        const std::size_t piece = std::min(end - at, kPiece);
        const bool lastPiece = at + piece == end;
        stream.next_in = const_cast<Bytef*>(data.data() + at);
        stream.avail_in = static_cast<uInt>(piece);
        int result = Z_OK;
        do {
            const std::size_t written = out.size();
            out.resize(written + std::max<std::size_t>(piece / 2, 4096));
            stream.next_out = out.data() + written;
            stream.avail_out = static_cast<uInt>(out.size() - written);
            result = deflate(&stream, !lastPiece ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH);
            out.resize(out.size() - stream.avail_out);
            if (result == Z_STREAM_ERROR) throw std::bad_alloc();
        } while (stream.avail_out == 0 || stream.avail_in > 0);
        at += piece;
        if (lastPiece) return;
    }
}

// zlib deflates data in this many parts side by side, each with the bytes
// before it as its window: nearly the bytes of one stream in a fraction of
// the time. The count is fixed, so the file does not depend on the
// processors the run has.
constexpr std::size_t kZlibParts = 2;
constexpr std::size_t kZlibLeastPart = 128 * 1024;

std::vector<std::uint8_t> DeflateZlib(const std::vector<std::uint8_t>& data, int level) {
    const std::size_t parts = data.size() >= kZlibParts * kZlibLeastPart ? kZlibParts : 1;
    std::vector<std::vector<std::uint8_t>> deflated(parts);
    RunInParallel(parts, EncoderThreads(), [&](std::size_t part) {
        DeflateZlibPart(data, data.size() * part / parts, data.size() * (part + 1) / parts, level, part + 1 == parts,
                        deflated[part]);
    });
    for (std::size_t part = 1; part < parts; ++part) {
        deflated[0].insert(deflated[0].end(), deflated[part].begin(), deflated[part].end());
    }
    return ZlibStream(deflated[0], data);
}

// A sample of the image's rows for choosing how to encode it: a band of
// band rows every kSampleStep rows, each band's first row filtered against
// the real row above, so each sample row is what the whole image would
// hold. The step is a prime, so the bands meet the rows of a grid of cells
// at every height in them rather than always at the same one. Small images
// are taken whole.
constexpr std::size_t kSampleStep = 127;

std::vector<std::uint8_t> SampleRows(const Scanlines& image, PngRowFilter filter, std::size_t band) {
    if (image.rows <= 2 * kSampleStep) return Filtered(image, filter);
    std::vector<std::uint8_t> out;
    for (std::size_t y = 0; y < image.rows; y += kSampleStep) {
        FilterRows(image.packed, image.rowBytes, y, std::min(y + band, image.rows), image.distance, filter, out);
    }
    return out;
}

// Small tries what optipng's quicker levels try, in less time than
// libpng's own encode. First the rows unfiltered against libpng's choice per
// row, on a quarter of the rows at libdeflate's quickest level (the two
// differ by a third or more on every kind of sheet: flat colours want no
// filter, a normal map's slopes want one). Then, for unfiltered rows,
// libdeflate against zlib, on an eighth of the rows at their real levels:
// zlib's deeper search finds the matches between frames side by side that
// libdeflate's quicker levels miss, and libdeflate's blocks fit the rest
// better. A byte a pixel (a palette) is a quarter of the RGBA data or
// less, which libdeflate's slower level deflates in the same time; two bits
// a pixel or fewer (a shadow layer's palette) are few enough for its
// slowest.
constexpr std::size_t kFilterSampleBand = 32;
constexpr std::size_t kDeflaterSampleBand = 16;
constexpr int kSmallLevel = 7;
constexpr int kSmallFewBytesLevel = 9;
constexpr int kSmallFewBitsLevel = 12;
constexpr int kSmallZlibLevel = 7;

std::vector<std::uint8_t> DeflateSmall(const Scanlines& image) {
    const bool fewBits = image.rowBytes * 4 <= image.width;
    const int level = fewBits ? kSmallFewBitsLevel : image.distance == 1 ? kSmallFewBytesLevel : kSmallLevel;
    constexpr std::array<PngRowFilter, 2> kFilters = {PngRowFilter::kNone, PngRowFilter::kMinimumSum};
    std::array<std::size_t, 2> filterSizes{}, deflaterSizes{};
    RunInParallel(kFilters.size(), EncoderThreads(), [&](std::size_t i) {
        filterSizes[i] = DeflateFast(SampleRows(image, kFilters[i], kFilterSampleBand), kFastLevel).size();
    });
    const PngRowFilter filter = filterSizes[1] < filterSizes[0] ? PngRowFilter::kMinimumSum : PngRowFilter::kNone;
    bool zlib = false;
    if (filter == PngRowFilter::kNone && !fewBits) {
        const std::vector<std::uint8_t> sample = SampleRows(image, filter, kDeflaterSampleBand);
        RunInParallel(2, EncoderThreads(), [&](std::size_t i) {
            deflaterSizes[i] = (i == 0 ? DeflateFast(sample, level) : DeflateZlib(sample, kSmallZlibLevel)).size();
        });
        zlib = deflaterSizes[1] < deflaterSizes[0];
    }
    const std::vector<std::uint8_t> rows = Filtered(image, filter);
    return zlib ? DeflateZlib(rows, kSmallZlibLevel) : DeflateFast(rows, level);
}

// Smallest tries every strategy, as zopflipng does: each filters the whole
// image and is deflated at a middling libdeflate level, side by side. Those
// that came within kCloseTrial of the best (and whose rows differ from
// theirs: a choice per row may pick no filter on every row) are tried again
// at libdeflate's slowest level, whose parse is close to zopfli's: a trial
// that close does not tell which zopfli deflates smaller. Zopfli deflates
// the winner at zopflipng's own effort (15 iterations for fewer than 200000
// bytes of rows, 5 for more, as its files show), every part on a thread of
// its own.
constexpr std::array<PngRowFilter, 8> kEveryStrategy = {
    PngRowFilter::kNone,  PngRowFilter::kSub,        PngRowFilter::kUp,      PngRowFilter::kAverage,
    PngRowFilter::kPaeth, PngRowFilter::kMinimumSum, PngRowFilter::kEntropy, PngRowFilter::kBruteForce};
constexpr int kSmallestTrialLevel = 6;
constexpr int kSmallestCloseLevel = 12;
constexpr double kCloseTrial = 0.02;
constexpr std::size_t kMostClose = 2;
constexpr double kSlowestLevelNoise = 0.001;
constexpr std::size_t kZopfliFewBytes = 200000;
constexpr int kZopfliFewBytesIterations = 15;
constexpr int kZopfliIterations = 5;

// The filter type of each row: two strategies that agree on every row give
// the same bytes.
std::vector<std::uint8_t> RowFilterTypes(const std::vector<std::uint8_t>& filtered, std::size_t rows) {
    std::vector<std::uint8_t> types(rows);
    const std::size_t stride = filtered.size() / rows;
    for (std::size_t y = 0; y < rows; ++y) types[y] = filtered[y * stride];
    return types;
}

std::vector<std::uint8_t> DeflateSmallest(const Scanlines& image) {
    // Only the sizes and each row's filter are kept from the trials, so a
    // large image's filtered rows are held a few times at most.
    std::vector<std::size_t> trials(kEveryStrategy.size());
    std::vector<std::vector<std::uint8_t>> types(kEveryStrategy.size());
    const std::size_t bytes = (image.rowBytes + 1) * image.rows;
    RunInParallel(kEveryStrategy.size(), CopyingThreads(bytes), [&](std::size_t i) {
        const std::vector<std::uint8_t> rows = Filtered(image, kEveryStrategy[i]);
        trials[i] = DeflateFast(rows, kSmallestTrialLevel).size();
        types[i] = RowFilterTypes(rows, image.rows);
    });
    std::vector<std::size_t> order(kEveryStrategy.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return trials[a] < trials[b]; });
    std::vector<std::size_t> close = {order[0]};
    for (std::size_t k = 1; k < order.size() && close.size() < kMostClose; ++k) {
        const std::size_t i = order[k];
        if (static_cast<double>(trials[i]) > static_cast<double>(trials[order[0]]) * (1 + kCloseTrial)) break;
        const bool same = std::any_of(close.begin(), close.end(), [&](std::size_t c) { return types[c] == types[i]; });
        if (!same) close.push_back(i);
    }
    std::size_t winner = close[0];
    if (close.size() > 1) {
        std::vector<std::size_t> sizes(close.size());
        RunInParallel(close.size(), CopyingThreads(bytes), [&](std::size_t c) {
            sizes[c] = DeflateFast(Filtered(image, kEveryStrategy[close[c]]), kSmallestCloseLevel).size();
        });
        // A choice per row must beat a fixed filter by more than
        // libdeflate's own error: a few bytes in a hundred thousand at its
        // slowest level are noise to zopfli, and a choice per row that came
        // that close mostly chose the fixed filter.
        auto perRow = [](std::size_t strategy) { return kEveryStrategy[strategy] >= PngRowFilter::kMinimumSum; };
        std::size_t best = 0;
        for (std::size_t c = 1; c < close.size(); ++c) {
            double margin = 1;
            if (perRow(close[c]) && !perRow(close[best])) margin = 1 - kSlowestLevelNoise;
            if (!perRow(close[c]) && perRow(close[best])) margin = 1 + kSlowestLevelNoise;
            if (static_cast<double>(sizes[c]) < static_cast<double>(sizes[best]) * margin) best = c;
        }
        winner = close[best];
    }
    const std::vector<std::uint8_t> rows = Filtered(image, kEveryStrategy[winner]);
    const int iterations = rows.size() < kZopfliFewBytes ? kZopfliFewBytesIterations : kZopfliIterations;
    std::vector<DeflateBits> parts(ZopfliParts(rows));
    RunInParallel(parts.size(), EncoderThreads(),
                  [&](std::size_t part) { parts[part] = DeflateZopfliPart(rows, part, iterations); });
    DeflateBits stream;
    for (const DeflateBits& part : parts) AppendBits(stream, part);
    return ZlibStream(stream.bytes, rows);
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

PngColourMode ChooseColourMode(const std::uint32_t* pixels, std::size_t count, bool reduce) {
    PngColourMode mode;
    if (!reduce || count == 0) return mode;
    bool opaque = true, grey = true, keyed = true;
    std::optional<std::uint32_t> key;  // the colour of the transparent pixels met so far
    DistinctValues values;
    bool few = true;
    std::uint32_t last = ~pixels[0];
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pixel = pixels[i];
        if (pixel == last) continue;
        last = pixel;
        if (few) few = values.Add(pixel);
        grey = grey && Grey(pixel);
        if (!Opaque(pixel)) {
            opaque = false;
            if (pixel >> 24 != 0 || (key && *key != pixel)) keyed = false;
            key = pixel;
        }
        if (!few && !grey && !keyed) break;
    }
    // A key names the transparent pixels only if no opaque pixel has its colour.
    if (!opaque && keyed && !few) {
        for (std::size_t i = 0; i < count && keyed; ++i) keyed = pixels[i] != (*key | 0xFF000000u);
    }
    if (few) {
        mode.type = PngColourMode::Type::kPalette;
        // Entries with alpha below 255 first: tRNS then lists only those.
        mode.palette = values.InOrder();
        std::stable_partition(mode.palette.begin(), mode.palette.end(), [](std::uint32_t v) { return !Opaque(v); });
        mode.bitDepth = PaletteBits(mode.palette.size());
        return mode;
    }
    // More than 256 values: grey ones need alpha (256 opaque greys, or all
    // but the key's, would have made a palette).
    if (grey) {
        mode.type = PngColourMode::Type::kGreyAlpha;
    } else if (opaque || keyed) {
        mode.type = PngColourMode::Type::kRgb;
        if (!opaque) mode.key = *key;
    }
    return mode;
}

std::vector<std::uint8_t> FilteredScanlines(const std::uint32_t* pixels, int width, int height,
                                            const PngColourMode& mode, PngRowFilter filter) {
    const std::vector<std::uint8_t> packed = PackRows(pixels, width, height, mode);
    return Filtered({packed, RowBytes(mode, width), static_cast<std::size_t>(height), FilterDistance(mode),
                     static_cast<std::size_t>(width)},
                    filter);
}

Status WriteCompactPng(const std::uint32_t* pixels, int width, int height, PngCompression compression,
                       OutputStream& out) {
    if (width <= 0 || height <= 0) return {StatusCode::kEncode, "image has no pixels"};
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const bool fast = compression == PngCompression::kFast;
    const PngColourMode mode = ChooseColourMode(pixels, count, !fast);
    const std::vector<std::uint8_t> packed = PackRows(pixels, width, height, mode);
    const Scanlines rows{packed, RowBytes(mode, width), static_cast<std::size_t>(height), FilterDistance(mode),
                         static_cast<std::size_t>(width)};
    std::vector<std::uint8_t> deflated;
    switch (compression) {
        case PngCompression::kSmallest: deflated = DeflateSmallest(rows); break;
        case PngCompression::kSmall: deflated = DeflateSmall(rows); break;
        default: {
            deflated = DeflateFast(Filtered(rows, PngRowFilter::kNone), kFastLevel);
            break;
        }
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
    } else if (mode.key) {
        // The key as 16-bit red, green and blue samples.
        const std::uint32_t colour = *mode.key;
        const std::uint8_t key[6] = {0, static_cast<std::uint8_t>(colour >> 16), 0, static_cast<std::uint8_t>(colour >> 8),
                                     0, static_cast<std::uint8_t>(colour)};
        png.Chunk("tRNS", key, sizeof key);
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
