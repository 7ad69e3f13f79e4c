// Command-line parsing. The arguments are split into options and values by a
// small reader that knows every option's spelling and whether it takes a
// value, so that each refusal is one line naming the option, the value and
// what is accepted; CLI11 holds the option descriptions and writes the help.
#include "app/command_line.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <array>
#include <limits>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "input/palette_file.h"
#include "input/recipes.h"
#include "sheet/square_sheet.h"
#include "output/preview.h"
#include "app/selectors.h"
#include "input/style_file.h"
#include "base/text.h"
#include "input/value_readers.h"
#include "platform/process_paths.h"
#include "platform/small_file.h"

namespace treesheet {

namespace {

enum class OptionId {
    kSeed, kTrees, kInteractive, kOutput, kHeadless, kWidth, kHeight, kColumns, kRows, kCellSize, kStyle, kPrintStyle, kPaletteFile,
    kPalette, kLayout, kSizeClass, kBlobShape, kQuantize, kMargin, kSpacing, kExtrude, kAlphaBleed, kFrames, kSway, kFps, kPreview, kAtlasFormat, kAtlas,
    kVerbose, kZoom, kHelp, kVersion, kCount
};

struct OptionEntry {
    OptionId id;
    const char* longName;  // with its dashes
    char shortName;        // 0: none
    bool takesValue;
    const char* typeName;  // in the help
    std::string purpose;
    std::string accepted;  // what a value may be
    std::string defaultText;
};

// "json, json-array, tsx, ...": every format's name.
std::string AtlasFormatNames() {
    std::string names;
    for (const AtlasFormatInfo& info : AtlasFormats()) names += (names.empty() ? "" : ", ") + std::string(info.name);
    return names;
}

// ".json, .tsx, ...": the extensions that choose a format.
std::string AtlasExtensions() {
    std::string extensions;
    for (const AtlasFormatInfo& info : AtlasFormats()) {
        if (!info.extension.empty()) extensions += (extensions.empty() ? "" : ", ") + std::string(info.extension);
    }
    return extensions;
}

std::string IntegerRange(std::int64_t min, std::int64_t max) {
    return "an integer from " + std::to_string(min) + " to " + std::to_string(max);
}

std::string RealRange(double min, double max) {
    return "a real number from " + ShortestText(static_cast<float>(min)) + " to " +
           ShortestText(static_cast<float>(max));
}

std::vector<OptionEntry> OptionEntries() {
    const std::string edge = IntegerRange(1, kMaxSheetEdge) + "; width x height at most " +
                             std::to_string(kMaxSheetPixels);
    return {
        {OptionId::kSeed, "--seed", 's', true, "N",
         "seed of the random source; the same seed and settings make the same sheet",
         IntegerRange(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max()) +
             " (negative values count back from 2^32)",
         "the millisecond clock"},
        {OptionId::kTrees, "--trees", 0, true, "LIST",
         "a sheet of picked trees instead of one seed's: each as it stands in the sheet of its seed made with "
         "the other options, laid out row by row (--columns/--rows then count squares)",
         "SEED:COLUMN:ROW items separated by commas, or @FILE with one a line", "none"},
        {OptionId::kInteractive, "--interactive", 0, false, "",
         "open a window to browse seeds and styles and pick trees; Ctrl+S writes them (press H for the keys)", "",
         ""},
        {OptionId::kOutput, "--output", 'o', true, "PATH", "PNG file to write, replaced if it exists",
         "a file path, or - for standard output", "Trees.png beside the executable"},
        {OptionId::kHeadless, "--headless", 0, false, "", "generate without opening a window", "", ""},
        {OptionId::kWidth, "--width", 0, true, "W", "sheet width in pixels", edge, "1024"},
        {OptionId::kHeight, "--height", 0, true, "H", "sheet height in pixels", edge, "512"},
        {OptionId::kColumns, "--columns", 0, true, "C",
         "sheet width as this many whole cells (instead of --width)", IntegerRange(1, kMaxSheetEdge),
         "from --width"},
        {OptionId::kRows, "--rows", 0, true, "R", "sheet height as this many whole cells (instead of --height)",
         IntegerRange(1, kMaxSheetEdge), "from --height"},
        {OptionId::kCellSize, "--cell-size", 0, true, "C", "edge of one square cell in pixels",
         RealRange(kMinCellSize, kMaxCellSize), "64"},
        {OptionId::kStyle, "--style", 0, true, "FILE",
         "the trees' look from a TOML style file (see --print-style), or a shipped style by name",
         "a style file, or winter, cherry-blossom, dry-summer, dark-forest", "the built-in style"},
        {OptionId::kPrintStyle, "--print-style", 0, false, "",
         "print the style in use (the built-in one unless --style) as a commented TOML file and exit", "", ""},
        {OptionId::kPaletteFile, "--palette-file", 0, true, "FILE",
         "a crown palette from a GIMP (.gpl), hex (.hex) or PNG strip (.png) palette; every tree takes it unless "
         "--palette says otherwise",
         "a .gpl, .hex or .png file", "none"},
        {OptionId::kPalette, "--palette", 0, true, "NAME", "crown colours of every tree",
         PaletteSelector(BuiltInStyle()).Accepted() + ", or a palette of --style or --palette-file", "random"},
        {OptionId::kLayout, "--layout", 0, true, "NAME", "crown outline of every tree", LayoutSelector().Accepted(),
         "random"},
        {OptionId::kSizeClass, "--size-class", 0, true, "N", "crown size class of every tree",
         SizeClassSelector().Accepted(), "random"},
        {OptionId::kBlobShape, "--blob-shape", 0, true, "NAME", "shape of the crown's blobs",
         BlobShapeSelector().Accepted(), std::string(BlobShapeFor(BlobShape::Circle).name)},
        {OptionId::kQuantize, "--quantize", 0, true, "FILE",
         "snap every opaque pixel of the written sheet to the nearest colour of this palette (OKLab)",
         "a .gpl, .hex or .png file", "none"},
        {OptionId::kMargin, "--margin", 0, true, "M",
         "lay the cells out again as whole frames, with M transparent pixels around the sheet",
         IntegerRange(0, kMaxMargin), "0"},
        {OptionId::kSpacing, "--spacing", 0, true, "S", "lay the cells out again, S pixels apart",
         IntegerRange(0, kMaxSpacing), "0"},
        {OptionId::kExtrude, "--extrude", 0, true, "E",
         "lay the cells out again and repeat each frame's edge pixels E times outwards (needs spacing >= 2E)",
         IntegerRange(0, kMaxExtrude), "0"},
        {OptionId::kAlphaBleed, "--alpha-bleed", 0, false, "",
         "give transparent pixels the colour of the nearest opaque pixel (alpha stays 0)", "", ""},
        {OptionId::kFrames, "--frames", 0, true, "N",
         "make every tree sway in N looping frames, side by side in the tree's own row (frame 0 is the still tree)",
         IntegerRange(kMinFrames, kMaxFrames), "none (a still sheet)"},
        {OptionId::kSway, "--sway", 0, true, "PIXELS",
         "with --frames: the largest sideways move of a crown's top, in pixels",
         "a real number from 0 to a quarter of the cell size", ShortestText(static_cast<float>(kDefaultSway))},
        {OptionId::kFps, "--fps", 0, true, "N", "with --frames: frames a second in every format and the preview",
         IntegerRange(1, kMaxFps), "8"},
        {OptionId::kPreview, "--preview", 0, true, "FILE",
         "with --frames: also write an animated preview of the whole sheet swaying", "a .gif or .webp path", "none"},
        {OptionId::kAtlasFormat, "--atlas-format", 0, true, "NAME",
         "the format of the next --atlas, when its extension does not say", AtlasFormatNames(), "from the extension"},
        {OptionId::kAtlas, "--atlas", 0, true, "PATH",
         "also write the frames' metadata for an engine or editor; may be given more than once",
         "a file path ending in " + AtlasExtensions() + ", or any path after --atlas-format", "none"},
        {OptionId::kVerbose, "--verbose", 'v', false, "",
         "on success, print the seed, settings, output path and time taken on standard error", "", ""},
        {OptionId::kZoom, "--zoom", 0, true, "K", "window magnification; the file is unaffected",
         IntegerRange(1, kMaxZoom), "1"},
        {OptionId::kHelp, "--help", 'h', false, "", "print this help and exit", "", ""},
        {OptionId::kVersion, "--version", 0, false, "", "print the version and exit", "", ""},
    };
}

constexpr const char* kExitStatusText =
    "Exit status:\n"
    "  0  done: the sheet (and the atlas, if asked for) was written\n"
    "  1  the output could not be written\n"
    "  2  bad command line; nothing was written";

std::string HelpText(const std::vector<OptionEntry>& entries) {
    CLI::App cli{"Generates a sprite sheet of procedurally painted trees and writes it as a PNG.", "treesheet"};
    cli.get_formatter()->column_width(24);
    cli.set_help_flag();
    cli.footer(kExitStatusText);
    std::string ignored;
    for (const OptionEntry& entry : entries) {
        std::string spelling = entry.longName;
        if (entry.shortName != 0) spelling = std::string("-") + entry.shortName + "," + spelling;
        if (entry.takesValue) {
            cli.add_option(spelling, ignored, entry.purpose + "\n" + entry.accepted + "; default: " + entry.defaultText)
                ->type_name(entry.typeName);
        } else {
            cli.add_flag(spelling, entry.purpose);
        }
    }
    return cli.help();
}

// One option as the line gave it.
struct GivenOption {
    const OptionEntry* entry;
    std::string value;  // empty for flags
    bool attached;      // given as --name=value
};

struct SplitLine {
    std::vector<GivenOption> options;
    std::optional<std::string> refusal;  // the reason, when the line cannot be split
};

ParsedCommandLine Refuse(const std::string& reason) {
    ParsedCommandLine parsed;
    parsed.exitStatus = ExitStatus::kBadCommandLine;
    parsed.errorLine = "treesheet: " + reason;
    return parsed;
}

const OptionEntry* FindLong(const std::vector<OptionEntry>& entries, std::string_view name) {
    for (const OptionEntry& entry : entries) {
        if (name == entry.longName) return &entry;
    }
    return nullptr;
}

const OptionEntry* FindShort(const std::vector<OptionEntry>& entries, char name) {
    for (const OptionEntry& entry : entries) {
        if (entry.shortName != 0 && entry.shortName == name) return &entry;
    }
    return nullptr;
}

// Whether a value looks like an option rather than a value: "--seed=5",
// "-sv". A lone "-" (standard output) and negative numbers are values.
bool LooksLikeOption(std::string_view word) {
    if (word.starts_with("--")) return true;
    return word.size() > 1 && word[0] == '-' && ((word[1] >= 'a' && word[1] <= 'z') || (word[1] >= 'A' && word[1] <= 'Z'));
}

std::string MissingValue(const OptionEntry& entry) {
    return std::string("missing value for ") + entry.longName + "; accepted: " + entry.accepted;
}

// Splits the words into options and their values: "--name value",
// "--name=value", "-x value", "-xvalue" and clusters of short flags ("-vh").
// A bare "--" ends the options; every later word is a stray argument.
SplitLine Split(const std::vector<OptionEntry>& entries, const std::vector<std::string>& words) {
    SplitLine line;
    auto refuse = [&](std::string reason) {
        line.refusal = std::move(reason);
        return line;
    };
    // A value must be there, and must not be empty or look like an option:
    // "-o --seed=5" is a forgotten file name, not a file named "--seed=5".
    auto accept = [&](const OptionEntry& entry, const std::string& value, bool attached) {
        if (value.empty()) {
            line.refusal = "empty value for " + std::string(entry.longName) + "; accepted: " + entry.accepted;
            return false;
        }
        if (LooksLikeOption(value)) {
            line.refusal = std::string("missing value for ") + entry.longName + " (found " +
                           (attached ? "the option-like value " : "the option ") + Quoted(value) +
                           "); accepted: " + entry.accepted;
            return false;
        }
        line.options.push_back({&entry, value, attached});
        return true;
    };
    auto takeNext = [&](const OptionEntry& entry, std::size_t& i) {
        if (i + 1 >= words.size() || words[i + 1] == "--") {
            line.refusal = MissingValue(entry);
            return false;
        }
        return accept(entry, words[++i], false);
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") {
            if (i + 1 < words.size()) {
                return refuse("unexpected argument " + Quoted(words[i + 1]) +
                              " after --; every word after -- is an argument, and treesheet takes options only");
            }
            break;
        }
        if (word.starts_with("--")) {
            const std::size_t equals = word.find('=');
            const OptionEntry* entry = FindLong(entries, std::string_view(word).substr(0, equals));
            if (entry == nullptr) return refuse("unknown option " + Quoted(word) + "; see --help for the options");
            if (equals != std::string::npos) {
                const std::string value = word.substr(equals + 1);
                if (!entry->takesValue) {
                    return refuse(std::string(entry->longName) + " takes no value (given " + Quoted(value) + ")");
                }
                if (!accept(*entry, value, true)) return line;
            } else if (entry->takesValue) {
                if (!takeNext(*entry, i)) return line;
            } else {
                line.options.push_back({entry, {}, false});
            }
            continue;
        }
        if (word.size() > 1 && word[0] == '-') {
            for (std::size_t at = 1; at < word.size(); ++at) {
                const OptionEntry* entry = FindShort(entries, word[at]);
                if (entry == nullptr) return refuse("unknown option " + Quoted(word) + "; see --help for the options");
                if (!entry->takesValue) {
                    line.options.push_back({entry, {}, false});
                    continue;
                }
                if (at + 1 < word.size()) {
                    if (!accept(*entry, word.substr(at + 1), true)) return line;
                } else if (!takeNext(*entry, i)) {
                    return line;
                }
                break;
            }
            continue;
        }
        return refuse("unexpected argument " + Quoted(word) + "; treesheet takes options only, see --help");
    }
    return line;
}

// The file a --style value names: the path itself when it is there or looks
// like a path, else a style shipped with the program, found beside the
// executable (a build) or in ../share/treesheet (an installed tree).
std::string FindStyleFile(const std::string& value) {
    struct stat info {};
    if (value.find('/') != std::string::npos || value.ends_with(".toml") || stat(value.c_str(), &info) == 0) return value;
    const std::string folder = ExecutableFolder();
    for (const std::string& candidate :
         {folder + "/styles/" + value + ".toml", folder + "/../share/treesheet/styles/" + value + ".toml"}) {
        if (stat(candidate.c_str(), &info) == 0) return candidate;
    }
    return value;
}

// A palette file's name as a word of the command line, different from the
// style's own palettes.
std::string UniquePaletteName(const std::string& wanted, const TreeStyle& style) {
    std::string name;
    for (char c : wanted) name += (c > ' ' && c < 0x7f && c != '\'' && c != '"') ? c : '-';
    if (name.empty() || name == "random") name = "palette-file";
    std::int64_t number = 0;
    if (ReadInteger(name, -(std::int64_t{1} << 40), std::int64_t{1} << 40, number) == ValueProblem::kNone) {
        name = "palette-" + name;
    }
    auto taken = [&](const std::string& candidate) {
        return std::any_of(style.palettes.begin(), style.palettes.end(),
                           [&](const Palette& palette) { return palette.name == candidate; });
    };
    if (!taken(name)) return name;
    for (int suffix = 2;; ++suffix) {
        const std::string candidate = name + "-" + std::to_string(suffix);
        if (!taken(candidate)) return candidate;
    }
}

// Whether a written sheet of width x height pixels stays within the limits,
// and the limits as a refusal says them.
bool WithinSheetLimits(std::int64_t width, std::int64_t height) {
    return width <= kMaxSheetEdge && height <= kMaxSheetEdge && width * height <= kMaxSheetPixels;
}
std::string SheetLimitsText() {
    return "edges up to " + std::to_string(kMaxSheetEdge) + ", at most " + std::to_string(kMaxSheetPixels) + " pixels";
}

std::string BadValue(const OptionEntry& entry, const std::string& value, const std::string& problem) {
    return "bad value " + Quoted(value) + " for " + entry.longName + ": " + problem + "; accepted: " + entry.accepted;
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    const std::vector<OptionEntry> entries = OptionEntries();
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);

    const SplitLine line = Split(entries, words);
    if (line.refusal) return Refuse(*line.refusal);

    // Every option at most once: a repeat would silently override.
    std::array<std::vector<const GivenOption*>, static_cast<std::size_t>(OptionId::kCount)> byId;
    for (const GivenOption& given : line.options) byId[static_cast<std::size_t>(given.entry->id)].push_back(&given);
    for (const auto& occurrences : byId) {
        // Atlases come in any number, each after its own --atlas-format.
        if (occurrences.size() < 2 || occurrences.front()->entry->id == OptionId::kAtlas ||
            occurrences.front()->entry->id == OptionId::kAtlasFormat) {
            continue;
        }
        const OptionEntry& entry = *occurrences.front()->entry;
        std::string reason = std::string(entry.longName) + " given " + std::to_string(occurrences.size()) + " times";
        if (entry.takesValue) {
            std::string values;
            for (const GivenOption* given : occurrences) values += (values.empty() ? "" : ", ") + Quoted(given->value);
            reason += " (" + values + ")";
        }
        return Refuse(reason + "; give it at most once");
    }
    auto given = [&](OptionId id) -> const GivenOption* {
        const auto& occurrences = byId[static_cast<std::size_t>(id)];
        return occurrences.empty() ? nullptr : occurrences.front();
    };
    auto bad = [&](const GivenOption& option, ValueProblem problem) {
        return Refuse(BadValue(*option.entry, option.value, ValueProblemText(problem)));
    };

    ParsedCommandLine parsed;
    RunOptions& run = parsed.options;
    SheetSettings& settings = run.settings;

    if (const GivenOption* option = given(OptionId::kSeed)) {
        std::int64_t seed = 0;
        const ValueProblem problem = ReadInteger(option->value, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::uint32_t>::max(), seed);
        if (problem != ValueProblem::kNone) return bad(*option, problem);
        // The seed is its 32 bits: -1 and 4294967295 are the same seed.
        run.seed = static_cast<std::uint32_t>(seed);
    }
    if (const GivenOption* option = given(OptionId::kOutput)) run.outputPath = option->value;
    // Each --atlas takes the format named just before it, else its extension's.
    const GivenOption* pendingFormat = nullptr;
    for (const GivenOption& option : line.options) {
        if (option.entry->id == OptionId::kAtlasFormat) {
            if (pendingFormat != nullptr) {
                return Refuse("--atlas-format " + Quoted(pendingFormat->value) + " and " + Quoted(option.value) +
                              " name a format for one --atlas; give one before each --atlas");
            }
            if (!AtlasFormatNamed(option.value)) return bad(option, ValueProblem::kUnknownName);
            pendingFormat = &option;
            continue;
        }
        if (option.entry->id != OptionId::kAtlas) continue;
        AtlasRequest request{option.value, AtlasFormat::kJsonHash};
        if (option.value == "-") {
            return Refuse("bad value '-' for --atlas: standard output takes only the PNG (--output -); "
                          "accepted: a file path");
        }
        if (pendingFormat != nullptr) {
            request.format = *AtlasFormatNamed(pendingFormat->value);
            pendingFormat = nullptr;
        } else if (const auto format = AtlasFormatForPath(option.value)) {
            request.format = *format;
        } else {
            return Refuse("--atlas " + Quoted(option.value) + ": no format goes with this extension; accepted: " +
                          AtlasExtensions() + ", or --atlas-format NAME before it (" + AtlasFormatNames() + ")");
        }
        for (const AtlasRequest& earlier : run.atlases) {
            if (earlier.path == request.path) {
                return Refuse("--atlas " + Quoted(request.path) + " given twice; give each atlas its own file");
            }
        }
        run.atlases.push_back(std::move(request));
    }
    if (pendingFormat != nullptr) {
        return Refuse("--atlas-format " + Quoted(pendingFormat->value) + " with no --atlas after it");
    }

    for (auto [id, field] : {std::pair{OptionId::kWidth, &settings.sheetWidth},
                             std::pair{OptionId::kHeight, &settings.sheetHeight}}) {
        if (const GivenOption* option = given(id)) {
            std::int64_t edge = 0;
            const ValueProblem problem = ReadInteger(option->value, 1, kMaxSheetEdge, edge);
            if (problem != ValueProblem::kNone) return bad(*option, problem);
            *field = static_cast<std::int32_t>(edge);
        }
    }

    if (const GivenOption* option = given(OptionId::kCellSize)) {
        const ValueProblem problem = ReadReal(option->value, kMinCellSize, kMaxCellSize, settings.cellSize);
        if (problem != ValueProblem::kNone) return bad(*option, problem);
    }

    // Whole cells instead of pixels: the smallest edge that holds that many
    // whole cells as they are placed. With --trees they count the squares of
    // the picked trees' sheet instead; --width and --height then give the
    // sheet the trees come from.
    const bool picked = given(OptionId::kTrees) != nullptr;
    for (auto [id, pixelsId, field] : {std::tuple{OptionId::kColumns, OptionId::kWidth, &settings.sheetWidth},
                                       std::tuple{OptionId::kRows, OptionId::kHeight, &settings.sheetHeight}}) {
        const GivenOption* option = given(id);
        if (option == nullptr) continue;
        if (picked) {
            std::int64_t count = 0;
            const ValueProblem problem = ReadInteger(option->value, 1, kMaxSheetEdge, count);
            if (problem != ValueProblem::kNone) return bad(*option, problem);
            (id == OptionId::kColumns ? run.treesColumns : run.treesRows) = static_cast<std::int32_t>(count);
            continue;
        }
        if (given(pixelsId) != nullptr) {
            return Refuse(std::string(option->entry->longName) + " and " + given(pixelsId)->entry->longName +
                          " both set the sheet's " + (id == OptionId::kColumns ? "width" : "height") +
                          "; give one of them");
        }
        std::int64_t count = 0;
        const ValueProblem problem = ReadInteger(option->value, 1, kMaxSheetEdge, count);
        if (problem != ValueProblem::kNone) return bad(*option, problem);
        const std::int64_t extent = WholeCellsExtent(count, settings.cellSize);
        if (extent > kMaxSheetEdge) {
            return Refuse(std::string(option->entry->longName) + " " + std::to_string(count) + " of cells of " +
                          ShortestText(settings.cellSize) + " pixels is " + std::to_string(extent) +
                          " pixels; accepted: at most " + std::to_string(kMaxSheetEdge));
        }
        *field = static_cast<std::int32_t>(extent);
    }
    const std::int64_t pixels = std::int64_t{settings.sheetWidth} * settings.sheetHeight;
    if (pixels > kMaxSheetPixels) {
        return Refuse("sheet of " + std::to_string(settings.sheetWidth) + " x " +
                      std::to_string(settings.sheetHeight) + " pixels (--width " + std::to_string(settings.sheetWidth) +
                      " x --height " + std::to_string(settings.sheetHeight) + ") is " + std::to_string(pixels) +
                      " pixels; accepted: at most " + std::to_string(kMaxSheetPixels));
    }

    // Laying the cells out again: any of margin, spacing or extrude.
    LayoutOptions& layout = run.layout;
    for (auto [id, field, max] : {std::tuple{OptionId::kMargin, &layout.margin, kMaxMargin},
                                  std::tuple{OptionId::kSpacing, &layout.spacing, kMaxSpacing},
                                  std::tuple{OptionId::kExtrude, &layout.extrude, kMaxExtrude}}) {
        if (const GivenOption* option = given(id)) {
            std::int64_t value = 0;
            const ValueProblem problem = ReadInteger(option->value, 0, max, value);
            if (problem != ValueProblem::kNone) return bad(*option, problem);
            *field = static_cast<std::int32_t>(value);
            layout.regrid = true;
        }
    }
    if (layout.spacing < 2 * layout.extrude) {
        return Refuse("--extrude " + std::to_string(layout.extrude) + " needs --spacing of at least " +
                      std::to_string(2 * layout.extrude) + " (each frame's edge goes into the gutter on both sides); "
                      "given --spacing " + std::to_string(layout.spacing));
    }
    if (layout.regrid) {
        const std::int64_t width = LaidOutExtent(ColumnCount(settings), settings.cellSize, layout);
        const std::int64_t height = LaidOutExtent(RowCount(settings), settings.cellSize, layout);
        if (!WithinSheetLimits(width, height)) {
            return Refuse("--margin " + std::to_string(layout.margin) + " and --spacing " +
                          std::to_string(layout.spacing) + " make the written sheet " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels; accepted: " + SheetLimitsText());
        }
    }
    layout.alphaBleed = given(OptionId::kAlphaBleed) != nullptr;

    // The look: a style file, then a palette file added to it.
    if (const GivenOption* option = given(OptionId::kStyle)) {
        run.stylePath = option->value;
        run.styleFile = FindStyleFile(option->value);
        TreeStyle style;
        std::string content;
        if (auto problem = ReadStyleFile(run.styleFile, style, content)) return Refuse(*problem);
        run.styleHash = ContentHash(content);
        settings.style = std::make_shared<const TreeStyle>(std::move(style));
    }
    bool pinFilePalette = false;
    if (const GivenOption* option = given(OptionId::kPaletteFile)) {
        PaletteColours colours;
        if (auto problem = ReadPaletteFile(option->value, colours)) return Refuse(*problem);
        TreeStyle style = settings.Style();
        Palette palette = PaletteFromColours(colours);
        palette.name = UniquePaletteName(palette.name, style);
        style.palettes.push_back(std::move(palette));
        settings.style = std::make_shared<const TreeStyle>(std::move(style));
        run.paletteFilePath = option->value;
        pinFilePalette = true;
    }
    if (const GivenOption* option = given(OptionId::kQuantize)) {
        PaletteColours colours;
        if (auto problem = ReadPaletteFile(option->value, colours)) return Refuse(*problem);
        for (const Rgb& colour : colours.colours) {
            run.quantize.push_back(static_cast<std::uint32_t>(colour.red) << 16 |
                                          static_cast<std::uint32_t>(colour.green) << 8 |
                                          static_cast<std::uint32_t>(colour.blue));
        }
        run.quantizePath = option->value;
    }
    if (pinFilePalette && given(OptionId::kPalette) == nullptr) {
        settings.paletteChoice = static_cast<std::int32_t>(settings.Style().palettes.size()) - 1;
    }

    const std::array<std::tuple<OptionId, Selector, std::int32_t*>, 4> selectors = {{
        {OptionId::kPalette, PaletteSelector(settings.Style()), &settings.paletteChoice},
        {OptionId::kLayout, LayoutSelector(), &settings.crownLayoutChoice},
        {OptionId::kSizeClass, SizeClassSelector(), &settings.crownSizeChoice},
        {OptionId::kBlobShape, BlobShapeSelector(), &settings.blobShapeChoice},
    }};
    for (const auto& [id, selector, field] : selectors) {
        if (const GivenOption* option = given(id)) {
            const ValueProblem problem = selector.Read(option->value, *field);
            if (problem != ValueProblem::kNone) return bad(*option, problem);
        }
    }

    if (const GivenOption* option = given(OptionId::kZoom)) {
        std::int64_t zoom = 0;
        const ValueProblem problem = ReadInteger(option->value, 1, kMaxZoom, zoom);
        if (problem != ValueProblem::kNone) return bad(*option, problem);
        run.zoom = static_cast<int>(zoom);
    }

    // Swaying trees: --sway, --fps and --preview only go with --frames.
    if (const GivenOption* option = given(OptionId::kFrames)) {
        std::int64_t frames = 0;
        const ValueProblem problem = ReadInteger(option->value, kMinFrames, kMaxFrames, frames);
        if (problem != ValueProblem::kNone) return bad(*option, problem);
        run.frames = static_cast<int>(frames);
        run.sway = kDefaultSway;
    }
    for (OptionId id : {OptionId::kSway, OptionId::kFps, OptionId::kPreview}) {
        if (const GivenOption* option = given(id); option != nullptr && run.frames == 1) {
            return Refuse(std::string(option->entry->longName) + " needs --frames N (" +
                          IntegerRange(kMinFrames, kMaxFrames) + "): a still sheet does not sway");
        }
    }
    if (const GivenOption* option = given(OptionId::kSway)) {
        float sway = 0.0f;
        const double limit = static_cast<double>(settings.cellSize) / 4.0;
        const ValueProblem problem = ReadReal(option->value, 0.0, limit, sway);
        if (problem != ValueProblem::kNone) {
            return Refuse(BadValue(*option->entry, option->value, ValueProblemText(problem)) + " (here 0 to " +
                          ShortestText(static_cast<float>(limit)) + ")");
        }
        run.sway = sway;
    }
    if (const GivenOption* option = given(OptionId::kFps)) {
        std::int64_t fps = 0;
        const ValueProblem problem = ReadInteger(option->value, 1, kMaxFps, fps);
        if (problem != ValueProblem::kNone) return bad(*option, problem);
        run.fps = static_cast<int>(fps);
    }
    if (const GivenOption* option = given(OptionId::kPreview)) {
        if (!PreviewFormatForPath(option->value)) return bad(*option, ValueProblem::kUnknownName);
        run.previewPath = option->value;
    }
    if (run.frames > 1 && !picked) {
        // Each tree's frames fill a row of whole squares: frames wide, a row
        // per tree. Without margin or spacing the layout adds nothing.
        const std::int64_t trees = std::int64_t{ColumnCount(settings)} * RowCount(settings);
        const SquareGrid grid = GridOf(static_cast<std::size_t>(trees), run.frames);
        const float edge = static_cast<float>(CellEdge(settings));
        const std::int64_t width = LaidOutExtent(grid.columns, edge, layout);
        const std::int64_t height = LaidOutExtent(grid.rows, edge, layout);
        if (!WithinSheetLimits(width, height)) {
            return Refuse("--frames " + std::to_string(run.frames) + " of " + std::to_string(trees) +
                          " trees make a sheet of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels (a row of frames per tree); accepted: " + SheetLimitsText() +
                          ": use fewer frames or trees");
        }
    }

    run.headless = given(OptionId::kHeadless) != nullptr;
    run.verbose = given(OptionId::kVerbose) != nullptr;
    run.interactive = given(OptionId::kInteractive) != nullptr;
    if (run.interactive && run.headless) {
        return Refuse("--interactive and --headless: the interactive window cannot run without a window");
    }

    if (const GivenOption* option = given(OptionId::kTrees)) {
        if (given(OptionId::kSeed) != nullptr) {
            return Refuse("--trees and --seed: each picked tree carries its own seed (SEED:COLUMN:ROW)");
        }
        if (run.interactive) return Refuse("--trees and --interactive: the window starts from a seed; pick there");
        std::string list = option->value;
        if (list.starts_with("@")) {
            const std::string path = list.substr(1);
            // A list of picked trees has no size limit of its own: the
            // trees' sheet has.
            int error = 0;
            if (ReadSmallFile(path, std::numeric_limits<std::size_t>::max(), list, error) != SmallFileRead::kDone) {
                return Refuse("--trees " + Quoted(option->value) + ": cannot read " + ShownPath(path) + ": " +
                              std::strerror(error));
            }
        }
        if (auto problem = ParseRecipes(list, ColumnCount(settings), RowCount(settings), run.trees)) {
            return Refuse("--trees: " + *problem);
        }
        if (run.frames > 1 && (run.treesColumns > 0 || run.treesRows > 0)) {
            return Refuse("--columns and --rows with --trees and --frames: each tree's frames fill a row of their own");
        }
        // The squares' grid: rows of the given columns, else of the source
        // sheet's, or as many columns as the given rows need.
        const std::size_t count = run.trees.size();
        const SquareGrid grid = GridOf(count, run.frames, run.treesColumns, run.treesRows, ColumnCount(settings));
        if (!grid.holdsAll) {
            return Refuse("--trees: " + std::to_string(count) + " trees do not fit " + std::to_string(grid.stillColumns) +
                          " x " + std::to_string(run.treesRows) + " squares; give more --rows or --columns");
        }
        run.treesColumns = grid.stillColumns;
        run.treesRows = grid.stillRows;
        const float edge = static_cast<float>(CellEdge(settings));
        const std::int64_t width = LaidOutExtent(grid.columns, edge, layout);
        const std::int64_t height = LaidOutExtent(grid.rows, edge, layout);
        if (!WithinSheetLimits(width, height)) {
            return Refuse("--trees: " + std::to_string(count) + " trees make a sheet of " + std::to_string(width) +
                          " x " + std::to_string(height) + " pixels; accepted: " + SheetLimitsText());
        }
    }

    // Help and version only for a line that is otherwise good.
    if (given(OptionId::kPrintStyle) != nullptr) {
        ParsedCommandLine print;
        print.standardOutput = StyleToToml(settings.Style());
        return print;
    }
    if (given(OptionId::kHelp) != nullptr) {
        ParsedCommandLine help;
        help.standardOutput = HelpText(entries);
        return help;
    }
    if (given(OptionId::kVersion) != nullptr) {
        ParsedCommandLine version;
        version.standardOutput = std::string("treesheet ") + TREESHEET_VERSION + "\n";
        return version;
    }
    parsed.run = true;
    return parsed;
}

std::string ReproducingArguments(const SheetSettings& settings, std::uint32_t seed, const LayoutOptions& layout) {
    const std::string blobShape = BlobShapeSelector().Spell(
        BlobShapeFor(ResolveBlobShape(settings.blobShapeChoice)).selectorValue);
    std::string text = "--seed " + std::to_string(seed) + " --width " + std::to_string(settings.sheetWidth) +
                       " --height " + std::to_string(settings.sheetHeight) + " --cell-size " +
                       ShortestText(settings.cellSize) + " --palette " +
                       PaletteSelector(settings.Style()).Spell(settings.paletteChoice) + " --layout " +
                       LayoutSelector().Spell(settings.crownLayoutChoice) + " --size-class " +
                       SizeClassSelector().Spell(settings.crownSizeChoice) + " --blob-shape " + blobShape;
    if (layout.regrid) {
        text += " --margin " + std::to_string(layout.margin) + " --spacing " + std::to_string(layout.spacing) +
                " --extrude " + std::to_string(layout.extrude);
    }
    if (layout.alphaBleed) text += " --alpha-bleed";
    return text;
}

std::string ReproducingArguments(const RunOptions& options, std::uint32_t seed) {
    std::string text;
    if (options.trees.empty()) {
        text = ReproducingArguments(options.settings, seed, options.layout);
    } else {
        // The picked trees instead of one seed; the other options as always.
        // Swaying trees' frames fill a row each: no rows of still trees to name.
        text = ReproducingArguments(options.settings, 0, options.layout);
        const std::string stillRows = options.frames > 1 ? ""
                                                         : " --columns " + std::to_string(options.treesColumns) +
                                                               " --rows " + std::to_string(options.treesRows);
        text = "--trees " + RecipeList(options.trees) + stillRows + text.substr(text.find(" --width"));
    }
    if (options.frames > 1) {
        text += " --frames " + std::to_string(options.frames) + " --sway " +
                ShortestText(static_cast<float>(options.sway)) + " --fps " + std::to_string(options.fps);
    }
    if (!options.stylePath.empty()) text += " --style " + ShellWord(options.stylePath);
    if (!options.paletteFilePath.empty()) text += " --palette-file " + ShellWord(options.paletteFilePath);
    if (!options.quantizePath.empty()) text += " --quantize " + ShellWord(options.quantizePath);
    return text;
}

std::string ReproducingCommand(const std::string& program, const RunOptions& options, std::uint32_t seed) {
    std::string text = ShellWord(program) + " --headless " + ReproducingArguments(options, seed);
    if (!options.outputPath.empty()) text += " -o " + ShellWord(options.outputPath);
    for (const AtlasRequest& atlas : options.atlases) {
        text += " --atlas-format " + std::string(InfoOf(atlas.format).name) + " --atlas " + ShellWord(atlas.path);
    }
    if (!options.previewPath.empty()) text += " --preview " + ShellWord(options.previewPath);
    return text;
}

}  // namespace treesheet
