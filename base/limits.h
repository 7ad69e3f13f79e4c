// Every limit the program holds its input to, in one place: the sheet's
// size, the layout, the swaying frames, the window, and the files a user
// brings. Constants that depend on each other are tied together here by
// compile-time checks, so raising one limit cannot quietly break another.
#pragma once

#include <cstddef>
#include <cstdint>

namespace treesheet {

// The written sheet: each edge, and the whole image.
inline constexpr std::int64_t kMaxSheetEdge = 16384;
inline constexpr std::int64_t kMaxSheetPixels = 64'000'000;

// Pages within a texture limit (--max-size): each page's edge, how many
// pages a sheet may have (every page is a file held open until the sheet is
// put in place, with its layers and atlases beside it), and the pixels of
// all pages together, which are painted in memory before any page is cut.
inline constexpr std::int64_t kMinPageEdge = 64;
inline constexpr std::int64_t kMaxPageEdge = 16384;
inline constexpr std::int64_t kMaxPages = 64;
inline constexpr std::int64_t kMaxPagedPixels = 128'000'000;

// One cell's edge in pixels.
inline constexpr double kMinCellSize = 1.0;
inline constexpr double kMaxCellSize = 1024.0;

// Laying the cells out again, in pixels.
inline constexpr std::int64_t kMaxMargin = 256;
inline constexpr std::int64_t kMaxSpacing = 256;
inline constexpr std::int64_t kMaxExtrude = 64;

// Swaying trees: frames per tree, frames a second, and the sway (the largest
// sideways move of a crown's top, in pixels) when none is given.
inline constexpr std::int64_t kMinFrames = 2;
inline constexpr std::int64_t kMaxFrames = 64;
inline constexpr std::int64_t kMaxFps = 60;
inline constexpr double kDefaultSway = 2.0;

// Batches: the sheets one run makes (--count, every job of a batch file
// together), the sheets made at once (-j), and a batch file's size and jobs.
inline constexpr std::int64_t kMaxBatchSheets = 100'000;
inline constexpr std::int64_t kMaxJobs = 256;
inline constexpr std::size_t kMaxBatchBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxBatchJobs = 10'000;

// The window's magnification.
inline constexpr int kMaxZoom = 4;

// Files a user brings: a style or palette file is read whole, so each has a
// size limit; a style holds at most so many palettes, a palette so many colours.
inline constexpr std::size_t kMaxStyleBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxPaletteBytes = std::size_t{1} << 20;
// A PNG strip of the most colours takes a few hundred kilobytes; the bound
// leaves room for what image editors add (colour profiles, text).
inline constexpr std::size_t kMaxPalettePngBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxPalettes = 64;
inline constexpr std::size_t kMaxPaletteNameBytes = 64;
inline constexpr std::size_t kMaxPaletteColours = 4096;
// A list of picked trees (--trees @FILE) is read whole as well. It needs at
// most a line per square of the largest sheet written (one pixel per square
// at cell size 1): the longest line, "-2147483648:16383:16383" and its line
// break, takes 24 bytes; a line is allowed 32, for blanks and a carriage return.
inline constexpr std::size_t kMaxTreeLineBytes = 32;
// The most squares of edge pixels a written sheet holds.
constexpr std::int64_t MaxSquares(std::int64_t edge) { return kMaxSheetPixels / (edge * edge); }
constexpr std::size_t MaxTreeListBytes(std::int64_t edge) {
    return kMaxTreeLineBytes * static_cast<std::size_t>(MaxSquares(edge));
}
// A style file's keys: a dotted key or a table header of more parts would
// nest tables as deep, and the TOML reader recurses once per level.
inline constexpr std::size_t kMaxKeyParts = 32;

// The decimal digits of n: 1 for 0 to 9, 2 for 10 to 99, ...
constexpr int DecimalDigits(std::int64_t n) { return n < 10 ? 1 : 1 + DecimalDigits(n / 10); }

// Frame names carry the frame's number in a fixed width (tree_000_00 ..
// tree_000_63). The width is part of every atlas written, so it does not
// follow the frame limit silently: a limit past 99 frames stops the build
// here until the width is raised on purpose.
inline constexpr int kFrameNameDigits = 2;

// How the limits depend on each other.
static_assert(kMaxSheetPixels <= kMaxSheetEdge * kMaxSheetEdge, "a sheet of the most pixels must have edges within the edge limit");
static_assert(kMaxPageEdge <= kMaxSheetEdge, "a page is a written sheet: its edge within the sheet's");
static_assert(kMaxPagedPixels >= kMaxSheetPixels, "paging makes room for sheets beyond one image, never less");
static_assert(kMinCellSize >= 1.0 && kMaxCellSize <= static_cast<double>(kMaxSheetEdge), "a cell must fit a sheet");
static_assert(2 * kMaxExtrude <= kMaxSpacing, "the largest extrude needs spacing of twice it, within the spacing limit");
static_assert(kMinFrames >= 2, "one frame is a still sheet, not a sway");
static_assert(kMaxFrames <= kMaxSheetEdge, "a tree's frames lie in one row of the sheet");
static_assert(kMaxBatchJobs <= static_cast<std::size_t>(kMaxBatchSheets), "every job makes a sheet at least");
static_assert(DecimalDigits(kMaxFrames - 1) <= kFrameNameDigits, "the last frame's number must fit the frame names' width");
static_assert(11 + 1 + 2 * DecimalDigits(kMaxSheetEdge - 1) + 1 + 2 <= kMaxTreeLineBytes,
              "a tree list's line holds the longest seed, column and row with a CR LF");
static_assert(kMaxStyleBytes % (std::size_t{1} << 20) == 0 && kMaxPaletteBytes % (std::size_t{1} << 20) == 0 &&
                  kMaxPalettePngBytes % (std::size_t{1} << 20) == 0 && kMaxBatchBytes % (std::size_t{1} << 20) == 0,
              "file limits are told in whole megabytes");

}  // namespace treesheet
