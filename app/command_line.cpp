// Command-line parsing on CLI11. CLI11 splits the arguments and writes the
// help; every value is taken as text and checked here, so that each refusal
// is one line naming the option, the value and what is accepted.
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

#include "generator/crown_painter.h"

namespace treesheet {

namespace {

constexpr std::int64_t kMaxSheetEdge = 16384;
constexpr std::int64_t kMaxSheetPixels = 64'000'000;
constexpr std::size_t kMaxShownValue = 80;

// The value as shown inside the one error line: quoted, control characters
// escaped so that the message stays one line, very long text shortened.
std::string Quoted(std::string_view text) {
    std::string out = "'";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == kMaxShownValue) {
            out += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += text[i];
        }
    }
    return out + "'";
}

// CLI11's messages can span lines; the program prints exactly one.
std::string OneLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        const bool space = c == '\n' || c == '\r' || c == '\t';
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

ParsedCommandLine Refuse(const std::string& reason) {
    ParsedCommandLine parsed;
    parsed.exitStatus = kExitBadCommandLine;
    parsed.errorLine = "treesheet: " + reason;
    return parsed;
}

// An optional sign and decimal digits, nothing before, between or after.
// Returns the problem, or an empty string with the value in out.
std::string ReadInteger(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return "not a decimal integer";
    }
    std::uint64_t magnitude = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // Every accepted range lies well inside 2^62, so larger magnitudes are
    // refused before the signed conversion.
    if (result.ec != std::errc{} || magnitude > (std::uint64_t{1} << 62)) return "out of range";
    const auto value = static_cast<std::int64_t>(magnitude);
    out = negative ? -value : value;
    if (out < min || out > max) return "out of range";
    return {};
}

// A finite decimal real in [min, max]. The stored value is the text rounded
// once to the nearest 32-bit real, not rounded twice through a double.
std::string ReadReal(std::string_view text, double min, double max, float& out) {
    std::string_view body = text;
    // from_chars takes a minus sign but no plus sign; "+-1" is no number.
    if (!body.empty() && body.front() == '+') {
        body.remove_prefix(1);
        if (!body.empty() && body.front() == '-') return "not a number";
    }
    const char* end = body.data() + body.size();
    double value = 0.0;
    const auto result = std::from_chars(body.data(), end, value);
    if (result.ec == std::errc::invalid_argument || result.ptr != end) return "not a number";
    if (std::isnan(value) || std::isinf(value)) return "not a finite number";
    if (result.ec != std::errc{} || value < min || value > max) return "out of range";
    float rounded = 0.0f;
    std::from_chars(body.data(), end, rounded);
    out = rounded;
    return {};
}

// A selector's value: one of its words, or an integer in [minNumber, maxNumber]
// when numbers are accepted at all.
struct SelectorWord {
    std::string word;
    std::int32_t value;
};

struct Selector {
    std::vector<SelectorWord> words;
    bool numbers = false;
    std::int32_t minNumber = 0;
    std::int32_t maxNumber = 0;

    std::string Read(std::string_view text, std::int32_t& out) const {
        for (const SelectorWord& entry : words) {
            if (text == entry.word) {
                out = entry.value;
                return {};
            }
        }
        std::int64_t number = 0;
        const std::string problem = ReadInteger(text, minNumber, maxNumber, number);
        if (problem == "not a decimal integer" || !numbers) return "unknown name";
        if (!problem.empty()) return problem;
        out = static_cast<std::int32_t>(number);
        return {};
    }
};

Selector PaletteSelector() {
    Selector selector{{{"random", -1}}, true, -1, 3};
    for (auto palette : {CrownPalette::Green, CrownPalette::DeepGreen, CrownPalette::Autumn, CrownPalette::Pale}) {
        selector.words.push_back({CrownPaletteName(palette), static_cast<std::int32_t>(palette)});
    }
    return selector;
}

Selector LayoutSelector() {
    Selector selector{{{"random", -1}}, true, -1, 2};
    for (auto layout : {CrownLayout::Scatter, CrownLayout::Disc, CrownLayout::Cone}) {
        selector.words.push_back({CrownLayoutName(layout), static_cast<std::int32_t>(layout)});
    }
    return selector;
}

Selector SizeClassSelector() { return Selector{{{"random", -1}}, true, -1, 4}; }

// The circle is the default shape and keeps the default selector value -1,
// so that choosing it explicitly makes exactly the default's random draws.
Selector BlobShapeSelector() {
    return Selector{{{BlobShapeName(BlobShape::Circle), -1},
                     {BlobShapeName(BlobShape::Ellipse), 1},
                     {BlobShapeName(BlobShape::Tilted), 2}}};
}

// The options that take a value. Each is collected as a list so that a
// repeated option is seen and refused instead of silently overriding.
enum OptionIndex { kSeed, kOutput, kWidth, kHeight, kCellSize, kPalette, kLayout, kSizeClass, kBlobShape, kAtlas, kZoom, kOptionCount };

struct ValueOption {
    const char* spelling;  // as CLI11 takes it
    const char* name;      // in messages
    const char* typeName;  // in the help
    const char* purpose;
    std::string accepted;
    const char* defaultText;
    std::vector<std::string> values;
};

std::array<ValueOption, kOptionCount> ValueOptions() {
    return {{
        {"-s,--seed", "--seed", "N", "seed of the random source; the same seed and settings make the same sheet",
         "an integer from -2147483648 to 4294967295 (negative values count back from 2^32)",
         "the millisecond clock", {}},
        {"-o,--output", "--output", "PATH", "PNG file to write, replaced if it exists", "a file path",
         "Trees.png beside the executable", {}},
        {"--width", "--width", "W", "sheet width in pixels",
         "an integer from 1 to 16384; width x height at most 64000000", "1024", {}},
        {"--height", "--height", "H", "sheet height in pixels",
         "an integer from 1 to 16384; width x height at most 64000000", "512", {}},
        {"--cell-size", "--cell-size", "C", "edge of one square cell in pixels", "a real number from 1 to 1024",
         "64", {}},
        {"--palette", "--palette", "NAME", "crown colours of every tree",
         "random, green, deep-green, autumn, pale, or 0..3 (-1 = random)", "random", {}},
        {"--layout", "--layout", "NAME", "crown outline of every tree",
         "random, scatter, disc, cone, or 0..2 (-1 = random)", "random", {}},
        {"--size-class", "--size-class", "N", "crown size class of every tree", "random or 0..4 (-1 = random)",
         "random", {}},
        {"--blob-shape", "--blob-shape", "NAME", "shape of the crown's blobs", "circle, ellipse or tilted",
         "circle", {}},
        {"--atlas", "--atlas", "PATH", "also write a JSON atlas of the frames", "a file path", "none", {}},
        {"--zoom", "--zoom", "K", "window magnification; the file is unaffected", "an integer from 1 to 4", "1",
         {}},
    }};
}

std::string BadValue(const ValueOption& option, const std::string& value, const std::string& problem) {
    return "bad value " + Quoted(value) + " for " + option.name + ": " + problem + "; accepted: " + option.accepted;
}

constexpr const char* kExitStatusText =
    "Exit status:\n"
    "  0  done: the sheet (and the atlas, if asked for) was written\n"
    "  1  the output could not be written\n"
    "  2  bad command line; nothing was written";

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    CLI::App cli{"Generates a sprite sheet of procedurally painted trees and writes it as a PNG.", "treesheet"};
    cli.get_formatter()->column_width(24);
    cli.allow_extras();  // unknown options and stray arguments get our own message below
    cli.footer(kExitStatusText);
    cli.set_help_flag("-h,--help", "print this help and exit");
    cli.set_version_flag("--version", std::string("treesheet ") + TREESHEET_VERSION, "print the version and exit");

    std::array<ValueOption, kOptionCount> options = ValueOptions();
    bool headless = false;
    int verbose = 0;
    auto addValueOption = [&](OptionIndex index) {
        ValueOption& option = options[index];
        cli.add_option(option.spelling, option.values,
                       std::string(option.purpose) + "\n" + option.accepted + "; default: " + option.defaultText)
            ->type_name(option.typeName)
            ->expected(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    };
    addValueOption(kSeed);
    addValueOption(kOutput);
    cli.add_flag("--headless", headless, "generate without opening a window");
    for (OptionIndex index : {kWidth, kHeight, kCellSize, kPalette, kLayout, kSizeClass, kBlobShape, kAtlas}) {
        addValueOption(index);
    }
    cli.add_flag("-v,--verbose", verbose,
                 "on success, print the seed, settings, output path and time taken on standard error");
    addValueOption(kZoom);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        ParsedCommandLine parsed;
        parsed.standardOutput = cli.help();
        return parsed;
    } catch (const CLI::CallForVersion& version) {
        ParsedCommandLine parsed;
        parsed.standardOutput = std::string(version.what()) + "\n";
        return parsed;
    } catch (const CLI::ArgumentMismatch& error) {
        // The only mismatch left with one value per occurrence: the value is missing.
        const std::string text = error.what();
        for (const ValueOption& option : options) {
            if (text.rfind(std::string(option.name) + ":", 0) == 0) {
                return Refuse(std::string("missing value for ") + option.name + "; accepted: " + option.accepted);
            }
        }
        return Refuse(OneLine(text) + "; see --help");
    } catch (const CLI::ParseError& error) {
        return Refuse(OneLine(error.what()) + "; see --help");
    }

    for (const ValueOption& option : options) {
        if (option.values.size() > 1) {
            std::string given;
            for (const std::string& value : option.values) given += (given.empty() ? "" : ", ") + Quoted(value);
            return Refuse(std::string(option.name) + " given " + std::to_string(option.values.size()) +
                          " times (" + given + "); give it at most once");
        }
        // "--output --atlas x.json" would otherwise write a PNG named "--atlas"
        // and then refuse "x.json" as a stray argument.
        const std::string* value = option.values.empty() ? nullptr : &option.values.front();
        if (value != nullptr && value->size() > 1 && value->front() == '-' &&
            cli.get_option_no_throw(*value) != nullptr) {
            return Refuse(std::string("missing value for ") + option.name + " (found the option " +
                          Quoted(option.values.front()) + "); accepted: " + option.accepted);
        }
    }

    // A bare "--" only ends the options; anything else left over is refused.
    std::vector<std::string> extras = cli.remaining();
    std::erase(extras, std::string("--"));
    if (!extras.empty()) {
        const std::string& first = extras.front();
        if (first.size() > 1 && first.front() == '-') {
            return Refuse("unknown option " + Quoted(first) + "; see --help for the options");
        }
        return Refuse("unexpected argument " + Quoted(first) + "; treesheet takes options only, see --help");
    }

    ParsedCommandLine parsed;
    RunOptions& run = parsed.options;
    SheetSettings& settings = run.settings;
    auto given = [&](OptionIndex index) -> const std::string* {
        return options[index].values.empty() ? nullptr : &options[index].values.front();
    };

    if (const std::string* text = given(kSeed)) {
        std::int64_t seed = 0;
        const std::string problem = ReadInteger(*text, std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::uint32_t>::max(), seed);
        if (!problem.empty()) return Refuse(BadValue(options[kSeed], *text, problem));
        // The seed is its 32 bits: -1 and 4294967295 are the same seed.
        run.seed = static_cast<std::uint32_t>(seed);
    }
    for (OptionIndex index : {kOutput, kAtlas}) {
        if (const std::string* text = given(index)) {
            if (text->empty()) return Refuse(BadValue(options[index], *text, "empty path"));
        }
    }
    if (const std::string* text = given(kOutput)) run.outputPath = *text;
    if (const std::string* text = given(kAtlas)) run.atlasPath = *text;

    for (auto [index, field] : {std::pair{kWidth, &settings.sheetWidth}, std::pair{kHeight, &settings.sheetHeight}}) {
        if (const std::string* text = given(index)) {
            std::int64_t edge = 0;
            const std::string problem = ReadInteger(*text, 1, kMaxSheetEdge, edge);
            if (!problem.empty()) return Refuse(BadValue(options[index], *text, problem));
            *field = static_cast<std::int32_t>(edge);
        }
    }
    const std::int64_t pixels = std::int64_t{settings.sheetWidth} * settings.sheetHeight;
    if (pixels > kMaxSheetPixels) {
        return Refuse("sheet of --width " + std::to_string(settings.sheetWidth) + " x --height " +
                      std::to_string(settings.sheetHeight) + " is " + std::to_string(pixels) +
                      " pixels; accepted: at most " + std::to_string(kMaxSheetPixels));
    }

    if (const std::string* text = given(kCellSize)) {
        const std::string problem = ReadReal(*text, 1.0, 1024.0, settings.cellSize);
        if (!problem.empty()) return Refuse(BadValue(options[kCellSize], *text, problem));
    }

    const std::array<std::pair<OptionIndex, std::int32_t*>, 4> selectors = {{
        {kPalette, &settings.paletteChoice},
        {kLayout, &settings.crownLayoutChoice},
        {kSizeClass, &settings.crownSizeChoice},
        {kBlobShape, &settings.blobShapeChoice},
    }};
    const std::array<Selector, 4> readers = {PaletteSelector(), LayoutSelector(), SizeClassSelector(),
                                             BlobShapeSelector()};
    for (std::size_t i = 0; i < selectors.size(); ++i) {
        if (const std::string* text = given(selectors[i].first)) {
            const std::string problem = readers[i].Read(*text, *selectors[i].second);
            if (!problem.empty()) return Refuse(BadValue(options[selectors[i].first], *text, problem));
        }
    }

    if (const std::string* text = given(kZoom)) {
        std::int64_t zoom = 0;
        const std::string problem = ReadInteger(*text, 1, 4, zoom);
        if (!problem.empty()) return Refuse(BadValue(options[kZoom], *text, problem));
        run.zoom = static_cast<int>(zoom);
    }

    run.headless = headless;
    run.verbose = verbose > 0;
    parsed.run = true;
    return parsed;
}

std::string ReproducingArguments(const SheetSettings& settings, std::uint32_t seed) {
    char cellSize[32] = {};
    // The shortest text that reads back as the same 32-bit real.
    std::to_chars(cellSize, cellSize + sizeof cellSize - 1, settings.cellSize);
    auto inRange = [](std::int32_t value, std::int32_t max) { return value >= 0 && value <= max; };
    const std::string palette =
        inRange(settings.paletteChoice, 3) ? CrownPaletteName(static_cast<CrownPalette>(settings.paletteChoice))
                                           : "random";
    const std::string layout = inRange(settings.crownLayoutChoice, 2)
                                   ? CrownLayoutName(static_cast<CrownLayout>(settings.crownLayoutChoice))
                                   : "random";
    const std::string sizeClass =
        inRange(settings.crownSizeChoice, 4) ? std::to_string(settings.crownSizeChoice) : "random";
    return "--seed " + std::to_string(seed) + " --width " + std::to_string(settings.sheetWidth) + " --height " +
           std::to_string(settings.sheetHeight) + " --cell-size " + cellSize + " --palette " + palette +
           " --layout " + layout + " --size-class " + sizeClass + " --blob-shape " +
           BlobShapeName(ResolveBlobShape(settings.blobShapeChoice));
}

}  // namespace treesheet
