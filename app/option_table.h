// The command line's options as data: each option's spelling, the kind of
// value it takes, what it accepts, its help text and its default. The
// parser, the help, the man page and the shell completions all read this
// one table, so none of them can drift from the others.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace treesheet {

enum class OptionId {
    kSeed, kSheetCount, kBatch, kJobs, kTrees, kInteractive, kOutput, kPngCompression, kMaxSize, kHeadless, kWidth,
    kHeight, kColumns, kRows, kCellSize, kStyle, kPrintStyle, kPaletteFile, kLook, kSpecies, kPalette, kLayout, kSizeClass,
    kBlobShape, kQuantize, kMargin, kSpacing, kExtrude, kAlphaBleed, kFrames, kVariants, kSway, kFps, kPreview, kAtlasFormat,
    kAtlas, kImageName, kNormalMap, kNormalConvention, kShadow, kVerbose, kZoom, kHelp, kVersion, kCount
};

// What an option's value is: how it is read, and how a shell completes it.
enum class ValueKind {
    kNone,        // a flag
    kInteger,     // a decimal integer from min to max
    kReal,        // a decimal real from realMin to realMax
    kWord,        // one of words
    kInputFile,   // a file to read; words name files shipped with the program
    kOutputFile,  // a file to write
    kTreeList,    // SEED:COLUMN:ROW items, or @FILE
    kText,        // a name of the user's own: nothing to complete
};

// What an option shapes: the sheet itself (its pixels, and the frame times its
// atlas gives), which the C library and the web module take as their
// settings; or only the run around it (the files written, the seed, a batch,
// the window, what is printed), which they refuse, having no run.
enum class Shapes {
    kRun,          // only the run
    kSheet,        // the sheet, whatever the value
    kSheetByWord,  // the sheet when the value is one of words (--shadow baked); any other value names a file
};

struct OptionDef {
    OptionId id = OptionId::kCount;
    std::string longName;   // with its dashes
    char shortName = 0;     // 0: none
    ValueKind kind = ValueKind::kNone;
    std::string valueName;  // what the help calls the value: N, FILE, NAME
    std::string purpose;    // what the option does
    std::string accepted;   // what a value may be, as the help and every refusal say it
    std::string defaultText;
    std::int64_t min = 0, max = 0;     // kInteger
    double realMin = 0, realMax = 0;   // kReal
    std::vector<std::string> words;       // kWord: every accepted word; kInputFile: shipped names
    std::vector<std::string> extensions;  // file endings that are accepted (".gpl"), any case
    Shapes shapes = Shapes::kRun;

    bool TakesValue() const { return kind != ValueKind::kNone; }
    // Whether the option given this value shapes the sheet (a flag's value
    // is ignored): what the library and the web module take.
    bool ShapesTheSheet(std::string_view value) const;
};

// Every option, in the order the help lists them.
const std::vector<OptionDef>& OptionTable();
const OptionDef& OptionOf(OptionId id);

// The styles shipped with the program, by name (winter, ...), as the build
// installs them: styles/NAME.toml beside the program, or
// ../share/treesheet/styles/NAME.toml in an installed tree.
const std::vector<std::string>& ShippedStyles();

// The word of --species that lets each tree draw its species.
inline constexpr const char* kRandomSpecies = "random";

// What the program does, in one sentence.
inline constexpr const char* kProgramSummary =
    "Generates a sprite sheet of procedurally painted trees and writes it as a PNG.";

// "a, b, c", or with last " or ", "a, b or c": words as the help lists them.
std::string ListedWords(const std::vector<std::string>& words, const std::string& last = ", ");

// "an integer from 1 to 16384", "a real number from 1 to 1024": how a range
// reads in the help and in refusals.
std::string IntegerRangeText(std::int64_t min, std::int64_t max);
std::string RealRangeText(double min, double max);

// The --help text: usage, every option with what it accepts and its
// default, and the exit statuses.
std::string HelpText();

// Commands worth showing a newcomer, for the manual: the arguments after the
// program's name, and what they make.
struct UsageExample {
    std::vector<std::string> arguments;
    std::string what;
};
const std::vector<UsageExample>& UsageExamples();

}  // namespace treesheet
