// The option table, built once from the limits and the style, layout, atlas
// and preview vocabularies.
#include "app/option_table.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "app/selectors.h"
#include "atlas/atlas_formats.h"
#include "base/limits.h"
#include "base/text.h"
#include "generator/tree_variant.h"
#include "input/palette_file.h"
#include "output/png_writer.h"
#include "output/preview.h"
#include "sheet/layer_options.h"

#ifndef TREESHEET_SHIPPED_STYLES
#error "the build names the shipped styles (TREESHEET_SHIPPED_STYLES)"
#endif

namespace treesheet {

namespace {

// Builds the descriptions of the command-line options, with the words, ranges and file extensions
// they take, and a list of usage examples. Small makers fill in an OptionDef for one kind of
// value, list functions turn the format, variant and species tables into words, and group
// functions assemble the entries. MakeTable joins the groups, and OptionTable checks that each
// entry stands at its id's place and keeps the result for the rest of the run. OptionOf then finds
// an entry by plain indexing, so the order of entries, within and across the groups, must follow
// OptionId.
OptionDef Def(OptionId id, std::string longName, char shortName, ValueKind kind, std::string valueName,
                std::string purpose, std::string accepted, std::string defaultText) {
    // Ranges, words, extensions and shapes are not set here and keep OptionDef's own initial
    // values; the more specific makers below fill in the ones they need.
    OptionDef def;
    def.id = id;
    def.longName = std::move(longName);
    def.shortName = shortName;
    def.kind = kind;
    def.valueName = std::move(valueName);
    def.purpose = std::move(purpose);
    def.accepted = std::move(accepted);
    def.defaultText = std::move(defaultText);
    return def;
}

// A flag takes no value, so its value name, accepted text and default text are empty.
OptionDef Flag(OptionId id, std::string longName, char shortName, std::string purpose) {
    return Def(id, std::move(longName), shortName, ValueKind::kNone, "", std::move(purpose), "", "");
}

// The accepted text is made from the same min and max that are stored in the entry, so the help
// cannot drift from the stored range. The note is appended as it stands and must bring its own
// leading space or punctuation, as "; width x height at most ..." does.
OptionDef Integer(OptionId id, std::string longName, char shortName, std::string valueName, std::string purpose,
                   std::int64_t min, std::int64_t max, std::string defaultText, const std::string& note = "") {
    OptionDef def = Def(id, std::move(longName), shortName, ValueKind::kInteger, std::move(valueName),
                           std::move(purpose), IntegerRangeText(min, max) + note, std::move(defaultText));
    def.min = min;
    def.max = max;
    return def;
}

// Takes the accepted text apart from the words because the two can differ: --png-compression
// explains each name in its text, while its words are the bare names. Options made here have no
// short name, hence the 0.
OptionDef Word(OptionId id, std::string longName, std::string valueName, std::string purpose, std::string accepted,
                std::string defaultText, std::vector<std::string> words) {
    OptionDef def = Def(id, std::move(longName), 0, ValueKind::kWord, std::move(valueName), std::move(purpose),
                           std::move(accepted), std::move(defaultText));
    def.words = std::move(words);
    return def;
}

// The kind is a parameter because input files, output files and the --trees list are all made
// here. An empty extension list, the default, means the entry names no particular extension, as
// with --output and --normal-map.
OptionDef File(OptionId id, std::string longName, char shortName, ValueKind kind, std::string valueName,
                std::string purpose, std::string accepted, std::string defaultText,
                std::vector<std::string> extensions = {}) {
    OptionDef def = Def(id, std::move(longName), shortName, kind, std::move(valueName), std::move(purpose),
                           std::move(accepted), std::move(defaultText));
    def.extensions = std::move(extensions);
    return def;
}

// Marks an option that shapes the sheet: the library and the web module take it.
OptionDef Sheet(OptionDef def) {
    // Takes the entry by value and hands it back, so it can wrap another maker's call inside a
    // group's list. An option left unwrapped keeps the shapes value it already had, so a new
    // option that changes the sheet needs this call.
    def.shapes = Shapes::kSheet;
    return def;
}

// A selector's words and, when it takes numbers, each number it takes.
std::vector<std::string> Spellings(const Selector& selector) {
    std::vector<std::string> words = selector.Words();
    if (selector.numbers) {
        // The upper bound is included: with maxNumber 2 the words "0", "1" and "2" follow the
        // names. Numbers are stored as text so that they sit in the same list as the names.
        for (std::int32_t n = 0; n <= selector.maxNumber; ++n) words.push_back(std::to_string(n));
    }
    return words;
}

std::vector<std::string> AtlasFormatNames() {
    std::vector<std::string> names;
    for (const AtlasFormatInfo& info : AtlasFormats()) names.emplace_back(info.name);
    return names;
}

std::vector<std::string> AtlasExtensions() {
    std::vector<std::string> extensions;
    for (const AtlasFormatInfo& info : AtlasFormats()) {
        // A format without an extension of its own is left out, since an empty string would match
        // no useful ending; such a format is still listed by AtlasFormatNames. The two lists can
        // therefore differ in length and must not be paired by index.
        if (!info.extension.empty()) extensions.emplace_back(info.extension);
    }
    return extensions;
}

std::vector<std::string> PreviewExtensions() {
    std::vector<std::string> extensions;
    for (const PreviewFormatInfo& info : PreviewFormats()) extensions.emplace_back(info.extension);
    return extensions;
}

std::vector<std::string> NormalConventionNames() {
    std::vector<std::string> names;
    for (const NormalConventionInfo& info : NormalConventions()) names.emplace_back(info.name);
    return names;
}

std::string NormalConventionsAccepted() {
    // Each name is joined with its summary before the list is made, giving text of the form "a (x)
    // or b (y)". The bare names for the entry's words come from NormalConventionNames, which walks
    // the same table.
    std::vector<std::string> described;
    for (const NormalConventionInfo& info : NormalConventions()) {
        described.push_back(std::string(info.name) + " (" + std::string(info.summary) + ")");
    }
    return ListedWords(described, " or ");
}

// Every variant's name, then the words that name several at once.
std::vector<std::string> VariantWords() {
    std::vector<std::string> words;
    for (const VariantEntry& entry : VariantTable()) words.emplace_back(entry.name);
    // Groups share one list with the single variants, so the help text and the stored words of
    // --variants both offer them.
    for (const VariantGroup& group : VariantGroups()) words.emplace_back(group.name);
    return words;
}

std::vector<std::string> LookNames() {
    std::vector<std::string> names;
    for (const LookEntry& entry : LookTable()) names.emplace_back(entry.name);
    return names;
}

// Every species by name, then random.
std::vector<std::string> SpeciesWords() {
    std::vector<std::string> words;
    for (const SpeciesEntry& entry : SpeciesTable()) words.emplace_back(entry.name);
    // Appended by hand because random is a choice among species and not a row of the species
    // table.
    words.emplace_back(kRandomSpecies);
    return words;
}

std::vector<std::string> PngCompressionNames() {
    std::vector<std::string> names;
    for (const PngCompressionInfo& info : PngCompressions()) names.emplace_back(info.name);
    return names;
}

std::string PngCompressionSummaries() {
    std::string text;
    for (const PngCompressionInfo& info : PngCompressions()) {
        // The separator goes before each item but the first, which is recognised by the text still
        // being empty: two entries give "a (x); b (y)".
        text += (text.empty() ? "" : "; ") + std::string(info.name) + " (" + std::string(info.summary) + ")";
    }
    return text;
}

std::vector<std::string> PaletteFileExtensions() {
    std::vector<std::string> extensions;
    for (const PaletteFileKindInfo& info : PaletteFileKinds()) extensions.emplace_back(info.extension);
    return extensions;
}

// The run: its seed, a batch, the window or not, the image written and its size limit.
std::vector<OptionDef> RunControlOptions() {
    // The order of these entries is the order of their ids, so a new option goes at the same place
    // here and in OptionId. The seed's range joins the signed and unsigned 32-bit ranges: -1
    // stands for 2^32 - 1, which is 4294967295, and both spellings name the same seed.
    return {
        Integer(OptionId::kSeed, "--seed", 's', "N",
                "seed of the random source; the same seed and settings make the same sheet",
                std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max(),
                "the millisecond clock", " (negative values count back from 2^32)"),
        Integer(OptionId::kSheetCount, "--count", 0, "N",
                "make N sheets with the seeds S, S+1, ... (S from --seed or the clock), each named by {seed} or {n} "
                "(0, 1, ...) in --output, --atlas and --preview; a batch opens no window",
                1, kMaxBatchSheets, "1"),
        File(OptionId::kBatch, "--batch", 0, ValueKind::kInputFile, "FILE",
             "make the sheets a TOML file lists: [[job]] tables whose keys are option names without the dashes and "
             "whose values are the options' values (count and name patterns allowed); beside it give only -j and -v",
             "a .toml file", "none", {".toml"}),
        Integer(OptionId::kJobs, "--jobs", 'j', "N",
                "with --count or --batch: make N sheets at once, each in a process of its own", 1, kMaxJobs,
                "every processor"),
        Sheet(File(OptionId::kTrees, "--trees", 0, ValueKind::kTreeList, "LIST",
                   "a sheet of picked trees instead of one seed's: each as it stands in the sheet of its seed made "
                   "with the other options, laid out row by row (--columns/--rows then count squares)",
                   "SEED:COLUMN:ROW items separated by commas, or @FILE with one a line; # starts a comment",
                   "none")),
        Flag(OptionId::kInteractive, "--interactive", 0,
             "open a window to browse seeds and styles and pick trees; Ctrl+S writes them (press H for the keys)"),
        File(OptionId::kOutput, "--output", 'o', ValueKind::kOutputFile, "PATH", "PNG file to write, replaced if it exists",
             "a file path, or - for standard output", "Trees.png beside the executable"),
        Word(OptionId::kPngCompression, "--png-compression", "NAME",
             "how hard to work for a smaller PNG; every choice keeps every pixel exactly", PngCompressionSummaries(),
             "default", PngCompressionNames()),
        Integer(OptionId::kMaxSize, "--max-size", 0, "PX",
                "keep every image within PX x PX pixels: a sheet larger than that has its frames wrapped into rows "
                "and pages, a tree's frames on one page, each page named by {page} in --output (else -0, -1, ... "
                "before the extension), its layers likewise, and every --atlas lists the pages; a sheet that fits "
                "is written as without it",
                kMinPageEdge, kMaxPageEdge, "none (one image)"),
        Flag(OptionId::kHeadless, "--headless", 0, "generate without opening a window")
    };
}

// The sheet's size and its cells'.
std::vector<OptionDef> SheetSizeOptions() {
    // Shared by width and height because the limit is on their product: two edges that are each
    // within kMaxSheetEdge can still make too many pixels together.
    const std::string edgeNote = "; width x height at most " + std::to_string(kMaxSheetPixels);
    return {
        Sheet(Integer(OptionId::kWidth, "--width", 0, "W", "sheet width in pixels", 1, kMaxSheetEdge, "1024",
                      edgeNote)),
        Sheet(Integer(OptionId::kHeight, "--height", 0, "H", "sheet height in pixels", 1, kMaxSheetEdge, "512",
                      edgeNote)),
        Sheet(Integer(OptionId::kColumns, "--columns", 0, "C",
                      "sheet width as this many whole cells (instead of --width)", 1, kMaxSheetEdge, "from --width")),
        Sheet(Integer(OptionId::kRows, "--rows", 0, "R", "sheet height as this many whole cells (instead of --height)",
                      1, kMaxSheetEdge, "from --height")),
        Sheet([] {
            // No maker sets real bounds, so a lambda called on the spot builds the entry and fills
            // them in, which lets it stand inside the list. The text and the stored bounds use the
            // same two constants and must be changed together.
            OptionDef def = Def(OptionId::kCellSize, "--cell-size", 0, ValueKind::kReal, "C",
                                   "edge of one square cell in pixels", RealRangeText(kMinCellSize, kMaxCellSize), "64");
            def.realMin = kMinCellSize;
            def.realMax = kMaxCellSize;
            return def;
        }())
    };
}

// The trees' look: styles, palettes, the look, species and every per-tree choice pinned.
std::vector<OptionDef> LookOptions() {
    // One text for both --palette-file and --quantize, built from the table of palette file kinds,
    // as are their extensions; a new kind of file reaches the two options together.
    const std::string paletteFiles = "a " + ListedWords(PaletteFileExtensions(), " or ") + " file";
    // The words listed for --palette come from the built-in style alone. A palette brought by
    // --style or --palette-file is not among them, which is why the accepted text names those
    // sources separately.
    return {
        Sheet([] {
            OptionDef def = File(OptionId::kStyle, "--style", 0, ValueKind::kInputFile, "FILE",
                                   "the trees' look from a TOML style file (see --print-style), or a shipped style by name",
                                   "a style file, or " + ListedWords(ShippedStyles()), "the built-in style", {".toml"});
            // The value may be a path or a shipped style's name, so the entry carries words beside
            // its .toml extension. File has no parameter for words, so they are added afterwards.
            def.words = ShippedStyles();
            return def;
        }()),
        Flag(OptionId::kPrintStyle, "--print-style", 0,
             "print the style in use (the built-in one unless --style) as a commented TOML file and exit"),
        Sheet(File(OptionId::kPaletteFile, "--palette-file", 0, ValueKind::kInputFile, "FILE",
                   "a crown palette from a GIMP (.gpl), hex (.hex) or PNG strip (.png) palette; every tree takes it "
                   "unless --palette says otherwise",
                   paletteFiles, "none", PaletteFileExtensions())),
        Sheet(Word(OptionId::kLook, "--look", "NAME",
                   "how the trees are painted: soft blobs, or pixel art (a few clumps lit from one side, few colours, "
                   "an outline)",
                   ListedWords(LookNames()), "the style's look (default)", LookNames())),
        Sheet(Word(OptionId::kSpecies, "--species", "NAME",
                   "the kind of every tree, or random: each tree draws its own from the style's random_species "
                   "(from every species when that lists only one)",
                   ListedWords(SpeciesWords(), " or "), "the style's (broadleaf)", SpeciesWords())),
        Sheet(Word(OptionId::kPalette, "--palette", "NAME", "crown colours of every tree",
                   PaletteSelector(BuiltInStyle()).Accepted() + ", or a palette of --style or --palette-file",
                   "random", Spellings(PaletteSelector(BuiltInStyle())))),
        Sheet(Word(OptionId::kLayout, "--layout", "NAME", "crown outline of every tree", LayoutSelector().Accepted(),
                   "random", Spellings(LayoutSelector()))),
        Sheet(Word(OptionId::kSizeClass, "--size-class", "N", "crown size class of every tree",
                   SizeClassSelector().Accepted(), "random", Spellings(SizeClassSelector()))),
        Sheet(Word(OptionId::kBlobShape, "--blob-shape", "NAME", "shape of the crown's blobs",
                   BlobShapeSelector().Accepted(), std::string(BlobShapeFor(BlobShape::Circle).name),
                   Spellings(BlobShapeSelector()))),
        Sheet(File(OptionId::kQuantize, "--quantize", 0, ValueKind::kInputFile, "FILE",
                   "snap every opaque pixel of the written sheet to the nearest colour of this palette (OKLab)",
                   paletteFiles, "none", PaletteFileExtensions()))
    };
}

// The frames as laid out in the written image, and the sway.
std::vector<OptionDef> FrameOptions() {
    // --extrude needs twice its value in spacing because neighbouring frames both grow into the
    // gap between them: with E = 1, one pixel from the left frame and one from the right fill a
    // spacing of 2.
    return {
        Sheet(Integer(OptionId::kMargin, "--margin", 0, "M",
                      "lay the cells out again as whole frames, with M transparent pixels around the sheet", 0,
                      kMaxMargin, "0")),
        Sheet(Integer(OptionId::kSpacing, "--spacing", 0, "S", "lay the cells out again, S pixels apart", 0,
                      kMaxSpacing, "0")),
        Sheet(Integer(OptionId::kExtrude, "--extrude", 0, "E",
                      "lay the cells out again and repeat each frame's edge pixels E times outwards (needs spacing "
                      ">= 2E)",
                      0, kMaxExtrude, "0")),
        Sheet(Flag(OptionId::kAlphaBleed, "--alpha-bleed", 0,
                   "give transparent pixels the colour of the nearest opaque pixel (alpha stays 0)")),
        Sheet(Integer(OptionId::kFrames, "--frames", 0, "N",
                      "make every tree sway in N looping frames, side by side in the tree's own row (frame 0 is the "
                      "still tree)",
                      kMinFrames, kMaxFrames, "none (a still sheet)")),
        [] {
            // Declared as text and not as a word because the value is a comma list:
            // "spring,winter" as a whole would match no single word. The words kept with the entry
            // are those an item of the list may be.
            OptionDef def = Sheet(Def(OptionId::kVariants, "--variants", 0, ValueKind::kText, "LIST",
                                      "paint every tree in each of these states, side by side in its row (one sheet "
                                      "each with {variant} in --output); with --frames each leafy state sways",
                                      "a comma list of " + ListedWords(VariantWords(), " and ") +
                                          " (seasons: spring to winter; growth: sapling to grown; all: every one)",
                                      "none (the tree as it stands)"));
            def.words = VariantWords();
            return def;
        }(),
        // The largest sway depends on the cell size, so its range is checked
        // once the cell size is known.
        Sheet(Def(OptionId::kSway, "--sway", 0, ValueKind::kReal, "PIXELS",
                   "with --frames: the largest sideways move of a crown's top, in pixels",
                   "a real number from 0 to a quarter of the cell size",
                   ShortestText(static_cast<float>(kDefaultSway)))),
        // The frame rate shapes no pixel, but the frame times of the sheet's atlas.
        Sheet(Integer(OptionId::kFps, "--fps", 0, "N",
                      "with --frames: frames a second in every format and the preview", 1, kMaxFps, "8"))
    };
}

// The files beside the sheet, what is printed, and the options that only print.
std::vector<OptionDef> FileOptions() {
    // --atlas-format acts on the next --atlas, so on the command line it has to come before the
    // path it describes. The preview, atlas and normal map are files beside the sheet, so their
    // entries are not wrapped in Sheet.
    return {
        File(OptionId::kPreview, "--preview", 0, ValueKind::kOutputFile, "FILE",
             "with --frames: also write an animated preview of the whole sheet swaying",
             "a " + ListedWords(PreviewExtensions(), " or ") + " path", "none", PreviewExtensions()),
        Word(OptionId::kAtlasFormat, "--atlas-format", "NAME", "the format of the next --atlas, when its extension does not say",
             ListedWords(AtlasFormatNames()), "from the extension", AtlasFormatNames()),
        File(OptionId::kAtlas, "--atlas", 0, ValueKind::kOutputFile, "PATH",
             "also write the frames' metadata for an engine or editor; may be given more than once",
             "a file path ending in " + ListedWords(AtlasExtensions()) + ", or any path after --atlas-format", "none",
             AtlasExtensions()),
        Def(OptionId::kImageName, "--image-name", 0, ValueKind::kText, "NAME",
             "the image every --atlas names, instead of the output's name (needed with --output -)",
             "one line of UTF-8: a name or a path", "the output's name beside the atlas"),
        File(OptionId::kNormalMap, "--normal-map", 0, ValueKind::kOutputFile, "FILE",
             "also write a normal map for 2D lights: a PNG of the sheet's size, layout and alpha whose colours are "
             "the surface normals of the shapes painted",
             "a file path", "none"),
        Word(OptionId::kNormalConvention, "--normal-convention", "NAME",
             "with --normal-map: which way the normal map's green (Y) axis points", NormalConventionsAccepted(),
             std::string(NormalConventionName(NormalConvention::kOpenGl)), NormalConventionNames()),
        [] {
            // One option covers two kinds of value: a path for a separate shadow file, or a word
            // for a shadow drawn in the sheet. It is declared as an output file, and the words
            // added below tell the second case apart.
            OptionDef def = File(OptionId::kShadow, "--shadow", 0, ValueKind::kOutputFile, "FILE|baked|contact",
                                   "also write each tree's shadow, cast on the ground away from the style's light, as a "
                                   "PNG in the sheet's layout; or, given baked, draw it under each tree in the sheet "
                                   "itself; or, given contact, draw a small shadow on the ground under each tree's foot "
                                   "in the sheet (the style's contact_shadow asks for it too)",
                                   "a file path, " + std::string(kBakedShadowWord) + " or " +
                                       std::string(kContactShadowWord),
                                   "none");
            // A shadow in the sheet is the sheet's; a shadow layer is a file of the run.
            def.words = {std::string(kBakedShadowWord), std::string(kContactShadowWord)};
            // Set directly instead of through Sheet because the answer depends on the value given;
            // ShapesTheSheet compares that value with the words just stored.
            def.shapes = Shapes::kSheetByWord;
            return def;
        }(),
        Flag(OptionId::kVerbose, "--verbose", 'v',
             "on success, print the seed, settings, output path and time taken on standard error"),
        Integer(OptionId::kZoom, "--zoom", 0, "K", "window magnification; the file is unaffected", 1, kMaxZoom, "1"),
        Flag(OptionId::kHelp, "--help", 'h', "print this help and exit"),
        Flag(OptionId::kVersion, "--version", 0, "print the version and exit")
    };
}

std::vector<OptionDef> MakeTable() {
    std::vector<OptionDef> table;
    // The groups are plain functions of one type, called in this order; swapping two of them, or
    // moving an option from one to another, shifts entries away from their ids and stops the
    // program in OptionTable.
    for (auto group : {RunControlOptions, SheetSizeOptions, LookOptions, FrameOptions, FileOptions}) {
        std::vector<OptionDef> options = group();
        // Each group's vector is a temporary about to be destroyed, so its entries are moved,
        // sparing copies of their many strings.
        table.insert(table.end(), std::make_move_iterator(options.begin()), std::make_move_iterator(options.end()));
    }
    return table;
}

}  // namespace

std::string ListedWords(const std::vector<std::string>& words, const std::string& last) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The last separator replaces the comma and is used as given, so it carries its own
        // spaces: "a", "b" and "c" with " or " make "a, b or c", and two words make "a or b". One
        // word stands alone and an empty list gives an empty text.
        if (i > 0) text += i + 1 == words.size() ? last : ", ";
        text += words[i];
    }
    return text;
}

std::string IntegerRangeText(std::int64_t min, std::int64_t max) {
    return "an integer from " + std::to_string(min) + " to " + std::to_string(max);
}

std::string RealRangeText(double min, double max) {
    // The bounds are narrowed to float before they are printed, so the text shows the float
    // nearest to each bound, while the entry itself keeps the double.
    return "a real number from " + ShortestText(static_cast<float>(min)) + " to " +
           ShortestText(static_cast<float>(max));
}

const std::vector<std::string>& ShippedStyles() {
    // The list is split on the first call and kept, so the returned reference stays valid for
    // later callers.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        std::string_view all = TREESHEET_SHIPPED_STYLES;
        while (!all.empty()) {
            // Without a comma left, find gives npos, and the clamp makes the rest of the text the
            // last name.
            const std::size_t comma = std::min(all.find(','), all.size());
            // Empty pieces are skipped: "a,,b" gives "a" and "b", and an empty setting gives an
            // empty list.
            if (comma > 0) list.emplace_back(all.substr(0, comma));
            // Drops the name and its comma. The clamp matters for the last name, which has no
            // comma: for "b" it removes 1 character and not 2, since removing more than the view
            // holds is undefined.
            all.remove_prefix(std::min(comma + 1, all.size()));
        }
        return list;
    }();
    return names;
}

const std::vector<OptionDef>& OptionTable() {
    // A function-local static is made on first use and only once, even if threads arrive together.
    // Nothing is built before something asks for the table.
    static const std::vector<OptionDef> table = [] {
        std::vector<OptionDef> made = MakeTable();
        // The table is indexed by id: each option at its id's place.
        for (std::size_t i = 0; i < made.size(); ++i) {
            // An entry at place 3 with another id would make OptionOf(3's id) return the wrong
            // option without a sign, so the program stops at the first use of the table instead.
            if (made[i].id != static_cast<OptionId>(i)) std::abort();
        }
        return made;
    }();
    return table;
}

// Tells whether an option, given this value, changes the sheet itself; for most entries the value
// plays no part.
bool OptionDef::ShapesTheSheet(std::string_view value) const {
    switch (shapes) {
        case Shapes::kRun: return false;
        case Shapes::kSheet: return true;
        // The value must equal a word exactly, case included: for --shadow, "baked" shapes the
        // sheet while "shadow.png" does not and names a file of its own.
        case Shapes::kSheetByWord: return std::find(words.begin(), words.end(), value) != words.end();
    }
    // Reached only if shapes holds none of the values above; it keeps a return on every path.
    return false;
}

// Indexes without a bounds check and relies on the order check in OptionTable, so the id must be
// that of an entry in the table.
const OptionDef& OptionOf(OptionId id) { return OptionTable()[static_cast<std::size_t>(id)]; }

const std::vector<UsageExample>& UsageExamples() {
    // Arguments are kept as separate strings, apart from the sentence about them. The captions
    // repeat numbers that follow from defaults and must change with them: 16 x 8 trees are 1024 /
    // 64 by 512 / 64. The padded example uses spacing 2 with extrude 1, the least spacing that
    // --extrude allows.
    static const std::vector<UsageExample> examples = {
        {{"--headless", "-o", "trees.png"}, "A sheet of 16 x 8 trees in cells of 64 pixels, from the clock's seed."},
        {{"--headless", "--seed", "42", "--columns", "8", "--rows", "4", "--cell-size", "48", "-o", "forest.png",
          "--atlas", "forest.json"},
         "The same 8 x 4 trees every time, with a JSON atlas naming each frame."},
        {{"--headless", "--style", "winter", "--palette", "snowy-oak", "-o", "winter.png"},
         "A shipped style, every tree in one of its palettes."},
        {{"--headless", "--frames", "8", "--sway", "3", "--preview", "sway.gif", "-o", "sway.png", "--atlas",
          "sway.tsj"},
         "Every tree swaying in 8 frames, an animated preview, and a Tiled tileset with the animations."},
        {{"--headless", "--margin", "1", "--spacing", "2", "--extrude", "1", "--alpha-bleed", "-o", "padded.png"},
         "Whole frames with gutters, edges extruded and transparent pixels bled, for filtered sampling."},
        {{"--interactive"}, "Browse seeds and styles in a window, click trees to pick them, and press Ctrl+S to write them."},
        {{"--print-style"}, "The built-in style as a commented TOML file, a starting point for your own."},
    };
    return examples;
}

}  // namespace treesheet
