// Command-line parsing in steps: the words are split into options and values
// by a small reader that knows every option's spelling from the option
// table; each number is read by its option's kind and range; the files named
// are loaded; the written sheet's size is checked against the limits once.
// Every refusal is one status naming the option, the value and what is
// accepted, with the nearest known word when a name is misspelt.
#include "app/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "app/name_patterns.h"
#include "app/option_table.h"
#include "app/report.h"
#include "app/selectors.h"
#include "app/sheet_outputs.h"
#include "app/tree_sources.h"
#include "atlas/atlas_formats.h"
#include "base/limits.h"
#include "base/text.h"
#include "input/batch_file.h"
#include "input/palette_file.h"
#include "input/recipes.h"
#include "input/shipped_styles.h"
#include "input/style_file.h"
#include "input/value_readers.h"
#include "output/png_writer.h"
#include "output/preview.h"
#include "platform/process_paths.h"
#include "platform/small_file.h"
#include "sheet/square_sheet.h"

namespace treesheet {

namespace {

constexpr std::size_t kOptionCount = static_cast<std::size_t>(OptionId::kCount);

Status BadRequest(std::string line) { return {StatusCode::kBadRequest, std::move(line)}; }

// "; did you mean X?" when a known word is near the misspelt one.
std::string DidYouMean(std::string_view given, const std::vector<std::string>& known) {
    const auto closest = ClosestWord(given, known);
    return closest ? "; did you mean " + *closest + "?" : "";
}

// A path's extension in lower case (".json"), or empty when it has none.
std::string ExtensionOf(std::string_view path) {
    const std::string_view file = path.substr(path.rfind('/') + 1);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return "";
    std::string extension(file.substr(dot));
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

// One option as the line gave it.
struct GivenOption {
    const OptionDef* option;
    std::string value;  // empty for flags
    bool attached;      // given as --name=value
};

// The options of a line in the order given, and each option's occurrences.
struct GivenOptions {
    std::vector<GivenOption> list;
    std::array<std::vector<const GivenOption*>, kOptionCount> byId;

    // The option's one occurrence, or null.
    const GivenOption* operator()(OptionId id) const {
        const auto& occurrences = byId[static_cast<std::size_t>(id)];
        return occurrences.empty() ? nullptr : occurrences.front();
    }
};

// "bad value 'x' for --seed: not a decimal integer; accepted: ...", and the
// nearest of words when the value is a misspelt one of them.
// accepted, when given, replaces the option table's text: the palettes
// accepted are those of the style in use.
Status BadValue(const GivenOption& given, const Status& problem, const std::vector<std::string>& words = {},
                const std::string& accepted = {}) {
    return {StatusCode::kBadValue, "bad value " + Quoted(given.value) + " for " + given.option->longName + ": " +
                                       problem.Message() + "; accepted: " +
                                       (accepted.empty() ? given.option->accepted : accepted) +
                                       DidYouMean(given.value, words)};
}

// --- Step 1: the words split into options and their values.

const OptionDef* FindLong(std::string_view name) {
    for (const OptionDef& option : OptionTable()) {
        if (name == option.longName) return &option;
    }
    return nullptr;
}

const OptionDef* FindShort(char name) {
    for (const OptionDef& option : OptionTable()) {
        if (option.shortName != 0 && option.shortName == name) return &option;
    }
    return nullptr;
}

// An unknown long option, with the known one nearest to its name.
Status UnknownOption(const std::string& word) {
    std::string suggestion;
    if (word.starts_with("--")) {
        std::vector<std::string> names;
        for (const OptionDef& option : OptionTable()) names.push_back(option.longName.substr(2));
        const std::string name = word.substr(2, word.find('=') - 2);
        if (const auto closest = ClosestWord(name, names)) suggestion = "; did you mean --" + *closest + "?";
    }
    return BadRequest("unknown option " + Quoted(word) + suggestion +
                      (suggestion.empty() ? "; see --help for the options" : " see --help for the options"));
}

// Whether a value looks like an option rather than a value: "--seed=5",
// "-sv". A lone "-" (standard output) and negative numbers are values.
bool LooksLikeOption(std::string_view word) {
    if (word.starts_with("--")) return true;
    return word.size() > 1 && word[0] == '-' && ((word[1] >= 'a' && word[1] <= 'z') || (word[1] >= 'A' && word[1] <= 'Z'));
}

// Splits the words into options and their values: "--name value",
// "--name=value", "-x value", "-xvalue" and clusters of short flags ("-vh").
// A bare "--" ends the options; every later word is a stray argument.
Status SplitWords(const std::vector<std::string>& words, std::vector<GivenOption>& given) {
    // A value must be there, and must not be empty or look like an option:
    // "-o --seed=5" is a forgotten file name, not a file named "--seed=5".
    auto accept = [&](const OptionDef& option, const std::string& value, bool attached) {
        if (value.empty()) return BadRequest("empty value for " + option.longName + "; accepted: " + option.accepted);
        if (LooksLikeOption(value)) {
            return BadRequest("missing value for " + option.longName + " (found " +
                              (attached ? "the option-like value " : "the option ") + Quoted(value) +
                              "); accepted: " + option.accepted);
        }
        given.push_back({&option, value, attached});
        return Status::Ok();
    };
    auto takeNext = [&](const OptionDef& option, std::size_t& i) {
        if (i + 1 >= words.size() || words[i + 1] == "--") {
            return BadRequest("missing value for " + option.longName + "; accepted: " + option.accepted);
        }
        return accept(option, words[++i], false);
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") {
            if (i + 1 < words.size()) {
                return BadRequest("unexpected argument " + Quoted(words[i + 1]) +
                                  " after --; every word after -- is an argument, and treesheet takes options only");
            }
            break;
        }
        if (word.starts_with("--")) {
            const std::size_t equals = word.find('=');
            const OptionDef* option = FindLong(std::string_view(word).substr(0, equals));
            if (option == nullptr) return UnknownOption(word);
            if (equals != std::string::npos) {
                const std::string value = word.substr(equals + 1);
                if (!option->TakesValue()) {
                    return BadRequest(option->longName + " takes no value (given " + Quoted(value) + ")");
                }
                if (Status taken = accept(*option, value, true); !taken) return taken;
            } else if (option->TakesValue()) {
                if (Status taken = takeNext(*option, i); !taken) return taken;
            } else {
                given.push_back({option, {}, false});
            }
            continue;
        }
        if (word.size() > 1 && word[0] == '-') {
            for (std::size_t at = 1; at < word.size(); ++at) {
                const OptionDef* option = FindShort(word[at]);
                if (option == nullptr) return UnknownOption(word);
                if (!option->TakesValue()) {
                    given.push_back({option, {}, false});
                    continue;
                }
                Status taken = at + 1 < word.size() ? accept(*option, word.substr(at + 1), true) : takeNext(*option, i);
                if (!taken) return taken;
                break;
            }
            continue;
        }
        return BadRequest("unexpected argument " + Quoted(word) + "; treesheet takes options only, see --help");
    }
    return Status::Ok();
}

// Every option at most once: a repeat would silently override. Atlases come
// in any number, each after its own --atlas-format.
Status AtMostOnce(GivenOptions& given) {
    for (const GivenOption& option : given.list) given.byId[static_cast<std::size_t>(option.option->id)].push_back(&option);
    for (const auto& occurrences : given.byId) {
        if (occurrences.size() < 2) continue;
        const OptionDef& option = *occurrences.front()->option;
        if (option.id == OptionId::kAtlas || option.id == OptionId::kAtlasFormat) continue;
        std::string reason = option.longName + " given " + std::to_string(occurrences.size()) + " times";
        if (option.TakesValue()) {
            std::string values;
            for (const GivenOption* occurrence : occurrences) {
                values += (values.empty() ? "" : ", ") + Quoted(occurrence->value);
            }
            reason += " (" + values + ")";
        }
        return BadRequest(reason + "; give it at most once");
    }
    return Status::Ok();
}

// --- Step 2: every number read by its option's kind and range.

struct Numbers {
    std::array<std::optional<std::int64_t>, kOptionCount> integers;
    std::array<std::optional<float>, kOptionCount> reals;

    std::optional<std::int64_t> Integer(OptionId id) const { return integers[static_cast<std::size_t>(id)]; }
    std::optional<float> Real(OptionId id) const { return reals[static_cast<std::size_t>(id)]; }
};

Status ReadNumbers(const GivenOptions& given, Numbers& numbers) {
    for (const GivenOption& option : given.list) {
        const OptionDef& def = *option.option;
        const auto at = static_cast<std::size_t>(def.id);
        if (def.kind == ValueKind::kInteger) {
            std::int64_t value = 0;
            if (Status read = ReadInteger(option.value, def.min, def.max, value); !read) return BadValue(option, read);
            numbers.integers[at] = value;
        } else if (def.kind == ValueKind::kReal && def.realMin < def.realMax) {
            // A real whose range depends on other options has none in the
            // table (--sway) and is read where that range is known.
            float value = 0.0f;
            if (Status read = ReadReal(option.value, def.realMin, def.realMax, value); !read) {
                return BadValue(option, read);
            }
            numbers.reals[at] = value;
        }
    }
    return Status::Ok();
}

// --- Step 3: the options set the run's fields.

// The output, and each --atlas with the format named just before it, else
// its extension's.
Status ReadOutputs(const GivenOptions& given, RunOptions& run) {
    if (const GivenOption* option = given(OptionId::kOutput)) {
        // The file holds PNG bytes: a name that says otherwise would mislead
        // every program that opens it by its name.
        const std::string extension = ExtensionOf(option->value);
        const auto others = OtherImageExtensions();
        if (std::find(others.begin(), others.end(), extension) != others.end()) {
            return {StatusCode::kBadValue, "bad value " + Quoted(option->value) + " for --output: " + extension +
                                               " names another image format, and treesheet writes PNG; accepted: a "
                                               "path ending in .png (or in no image extension), or - for standard output"};
        }
        run.outputPath = option->value;
    }
    if (const GivenOption* option = given(OptionId::kPngCompression)) {
        const auto compression = PngCompressionNamed(option->value);
        if (!compression) return BadValue(*option, UnknownName(), option->option->words);
        run.pngCompression = *compression;
    }
    const OptionDef& atlasOption = OptionOf(OptionId::kAtlas);
    const GivenOption* pendingFormat = nullptr;
    std::unordered_set<std::string> atlasPaths;
    for (const GivenOption& option : given.list) {
        if (option.option->id == OptionId::kAtlasFormat) {
            if (pendingFormat != nullptr) {
                return BadRequest("--atlas-format " + Quoted(pendingFormat->value) + " and " + Quoted(option.value) +
                                  " name a format for one --atlas; give one before each --atlas");
            }
            if (!AtlasFormatNamed(option.value)) return BadValue(option, UnknownName(), option.option->words);
            pendingFormat = &option;
            continue;
        }
        if (option.option->id != OptionId::kAtlas) continue;
        AtlasRequest request{option.value, AtlasFormat::kJsonHash};
        if (option.value == "-") {
            return {StatusCode::kBadValue, "bad value '-' for --atlas: standard output takes only the PNG (--output -); "
                                           "accepted: a file path"};
        }
        if (pendingFormat != nullptr) {
            request.format = *AtlasFormatNamed(pendingFormat->value);
            pendingFormat = nullptr;
        } else if (const auto format = AtlasFormatForPath(option.value)) {
            request.format = *format;
        } else {
            std::string names;
            for (const std::string& name : OptionOf(OptionId::kAtlasFormat).words) {
                names += (names.empty() ? "" : ", ") + name;
            }
            std::string extensions;
            for (const std::string& extension : atlasOption.extensions) {
                extensions += (extensions.empty() ? "" : ", ") + extension;
            }
            return {StatusCode::kBadValue, "--atlas " + Quoted(option.value) +
                                               ": no format goes with this extension; accepted: " + extensions +
                                               ", or --atlas-format NAME before it (" + names + ")" +
                                               DidYouMean(ExtensionOf(option.value), atlasOption.extensions)};
        }
        if (!atlasPaths.insert(request.path).second) {
            return BadRequest("--atlas " + Quoted(request.path) + " given twice; give each atlas its own file");
        }
        run.atlases.push_back(std::move(request));
    }
    if (pendingFormat != nullptr) {
        return BadRequest("--atlas-format " + Quoted(pendingFormat->value) + " with no --atlas after it");
    }
    // The name each atlas gives its image. Standard output has no name an
    // atlas could give, so there one must be said.
    if (const GivenOption* option = given(OptionId::kImageName)) {
        if (run.atlases.empty()) return BadRequest("--image-name names the image for an atlas; give --atlas too");
        const bool control = std::any_of(option->value.begin(), option->value.end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
        if (option->value.empty() || control || !IsValidUtf8(option->value)) {
            return BadValue(*option, {StatusCode::kBadValue, option->value.empty() ? "empty" : "not one line of UTF-8"});
        }
        run.imageName = option->value;
    } else if (run.outputPath == "-" && !run.atlases.empty()) {
        return BadRequest("--output - with --atlas " + Quoted(run.atlases.front().path) +
                          ": standard output has no name for the atlas to give its image; give --image-name NAME");
    }
    return Status::Ok();
}

// The lighting layers: a normal map, in its convention, and a shadow, as a
// file of its own or baked into the sheet. Like the atlases, they are files:
// standard output takes only the PNG.
Status ReadLayers(const GivenOptions& given, RunOptions& run) {
    for (const OptionId id : {OptionId::kNormalMap, OptionId::kShadow}) {
        const GivenOption* option = given(id);
        if (option != nullptr && option->value == "-") {
            return {StatusCode::kBadValue, "bad value '-' for " + option->option->longName +
                                               ": standard output takes only the PNG (--output -); accepted: " +
                                               option->option->accepted};
        }
    }
    if (const GivenOption* option = given(OptionId::kNormalMap)) {
        run.layers.normalMap = true;
        run.normalMapPath = option->value;
    }
    // An atlas for an engine whose lights read the normal map one way (Godot
    // 3: green down) has the map written that way unless told otherwise; a
    // map it would light from the wrong side is refused.
    const AtlasRequest* wanting = nullptr;
    for (const AtlasRequest& atlas : run.atlases) {
        if (NormalConventionFor(atlas.format) && wanting == nullptr) wanting = &atlas;
    }
    if (const GivenOption* option = given(OptionId::kNormalConvention)) {
        if (!run.layers.normalMap) return BadRequest("--normal-convention needs --normal-map FILE: there is no normal map");
        const auto convention = NormalConventionNamed(option->value);
        if (!convention) return BadValue(*option, UnknownName(), option->option->words);
        run.layers.convention = *convention;
        if (wanting != nullptr && *NormalConventionFor(wanting->format) != *convention) {
            const std::string wanted(NormalConventionName(*NormalConventionFor(wanting->format)));
            return BadRequest("--normal-convention " + option->value + " and --atlas " + Quoted(wanting->path) +
                              " (" + std::string(InfoOf(wanting->format).name) + "): that engine's lights read the " +
                              "normal map's green the " + wanted + " way, and would light the trees from the wrong " +
                              "side; give --normal-convention " + wanted + " or leave it out");
        }
    } else if (run.layers.normalMap && wanting != nullptr) {
        run.layers.convention = *NormalConventionFor(wanting->format);
    }
    if (const GivenOption* option = given(OptionId::kShadow)) {
        if (option->value == kBakedShadowWord) {
            run.layers.shadow = ShadowKind::kBaked;
        } else if (option->value == kContactShadowWord) {
            run.layers.shadow = ShadowKind::kContact;
        } else {
            run.layers.shadow = ShadowKind::kLayer;
            run.shadowPath = option->value;
        }
    }
    return Status::Ok();
}

// The sheet's size: pixels, or whole cells. With --trees, --columns and
// --rows count the squares of the picked trees' sheet instead; --width and
// --height then give the sheet the trees come from.
Status ReadSheetSize(const GivenOptions& given, const Numbers& numbers, RunOptions& run) {
    SheetSettings& settings = run.settings;
    if (const auto width = numbers.Integer(OptionId::kWidth)) settings.sheetWidth = static_cast<std::int32_t>(*width);
    if (const auto height = numbers.Integer(OptionId::kHeight)) settings.sheetHeight = static_cast<std::int32_t>(*height);
    if (const auto cellSize = numbers.Real(OptionId::kCellSize)) settings.cellSize = *cellSize;
    const bool picked = given(OptionId::kTrees) != nullptr;
    for (auto [id, pixelsId, field, squares] :
         {std::tuple{OptionId::kColumns, OptionId::kWidth, &settings.sheetWidth, &run.treesColumns},
          std::tuple{OptionId::kRows, OptionId::kHeight, &settings.sheetHeight, &run.treesRows}}) {
        const GivenOption* option = given(id);
        if (option == nullptr) continue;
        const std::int64_t count = *numbers.Integer(id);
        if (picked) {
            *squares = static_cast<std::int32_t>(count);
            continue;
        }
        if (given(pixelsId) != nullptr) {
            return BadRequest(option->option->longName + " and " + given(pixelsId)->option->longName +
                              " both set the sheet's " + (id == OptionId::kColumns ? "width" : "height") +
                              "; give one of them");
        }
        // The smallest edge that holds that many whole cells as they are placed.
        const std::int64_t extent = WholeCellsExtent(count, settings.cellSize);
        if (extent > kMaxSheetEdge) {
            return {StatusCode::kBadValue, option->option->longName + " " + std::to_string(count) + " of cells of " +
                                               ShortestText(settings.cellSize) + " pixels is " +
                                               std::to_string(extent) + " pixels; accepted: at most " +
                                               std::to_string(kMaxSheetEdge)};
        }
        *field = static_cast<std::int32_t>(extent);
    }
    return Status::Ok();
}

// Laying the cells out again: any of margin, spacing or extrude.
Status ReadLayout(const GivenOptions& given, const Numbers& numbers, RunOptions& run) {
    LayoutOptions& layout = run.layout;
    for (auto [id, field] : {std::pair{OptionId::kMargin, &layout.margin}, std::pair{OptionId::kSpacing, &layout.spacing},
                             std::pair{OptionId::kExtrude, &layout.extrude}}) {
        if (const auto value = numbers.Integer(id)) {
            *field = static_cast<std::int32_t>(*value);
            layout.regrid = true;
        }
    }
    if (layout.spacing < 2 * layout.extrude) {
        return BadRequest("--extrude " + std::to_string(layout.extrude) + " needs --spacing of at least " +
                          std::to_string(2 * layout.extrude) +
                          " (each frame's edge goes into the gutter on both sides); given --spacing " +
                          std::to_string(layout.spacing));
    }
    layout.alphaBleed = given(OptionId::kAlphaBleed) != nullptr;
    return Status::Ok();
}

// --variants: the states of a comma list of names and groups, each once, in
// the variant table's order whatever the list's, so that a tree's row and
// its frames' names are the same however the list is spelt.
Status ReadVariants(const GivenOption& option, std::vector<TreeState>& states) {
    std::vector<bool> asked(VariantTable().size(), false);
    const std::string& list = option.value;
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        std::string_view name = std::string_view(list).substr(start, comma == std::string::npos ? std::string::npos
                                                                                                : comma - start);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        bool known = false;
        if (const auto state = VariantNamed(name)) {
            asked[static_cast<std::size_t>(*state)] = true;
            known = true;
        }
        for (const VariantGroup& group : VariantGroups()) {
            if (group.name != name) continue;
            for (const TreeState state : group.states) asked[static_cast<std::size_t>(state)] = true;
            known = true;
        }
        if (!known) {
            const std::string problem = name.empty() ? "an empty name in the list" : "no variant is named " + Quoted(name);
            return {StatusCode::kBadValue, "bad value " + Quoted(list) + " for " + option.option->longName + ": " +
                                               problem + "; accepted: " + option.option->accepted +
                                               DidYouMean(name, option.option->words)};
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    states.clear();
    for (const VariantEntry& entry : VariantTable()) {
        if (asked[static_cast<std::size_t>(entry.state)]) states.push_back(entry.state);
    }
    return Status::Ok();
}

// Swaying trees and variants: --sway only goes with --frames; --fps and
// --preview with --frames or --variants (a hit and a fall play at --fps).
Status ReadFrames(const GivenOptions& given, const Numbers& numbers, RunOptions& run) {
    if (const auto frames = numbers.Integer(OptionId::kFrames)) {
        run.frames = static_cast<int>(*frames);
        run.sway = kDefaultSway;
    }
    if (const GivenOption* option = given(OptionId::kVariants)) {
        if (Status read = ReadVariants(*option, run.variants); !read) return read;
    }
    for (OptionId id : {OptionId::kSway, OptionId::kFps, OptionId::kPreview}) {
        const bool animated = run.frames > 1 || (id != OptionId::kSway && !run.variants.empty());
        if (const GivenOption* option = given(id); option != nullptr && !animated) {
            return BadRequest(option->option->longName + " needs --frames N (" + IntegerRangeText(kMinFrames, kMaxFrames) +
                              (id == OptionId::kSway ? "" : ") or --variants (") + "): a still sheet does not sway");
        }
    }
    if (const GivenOption* option = given(OptionId::kSway)) {
        float sway = 0.0f;
        const double limit = static_cast<double>(run.settings.cellSize) / 4.0;
        if (Status read = ReadReal(option->value, 0.0, limit, sway); !read) {
            return Status::Said(StatusCode::kBadValue, BadValue(*option, read).Message() + " (here 0 to " +
                                                           ShortestText(static_cast<float>(limit)) + ")");
        }
        run.sway = sway;
    }
    if (const auto fps = numbers.Integer(OptionId::kFps)) run.fps = static_cast<int>(*fps);
    if (const GivenOption* option = given(OptionId::kPreview)) {
        if (!PreviewFormatForPath(option->value)) {
            const std::string extension = ExtensionOf(option->value);
            const Status unknown{StatusCode::kBadValue, extension.empty() ? "no extension"
                                                                          : "no preview format has the extension " +
                                                                                Quoted(extension)};
            return Status::Said(StatusCode::kBadValue, BadValue(*option, unknown).Message() +
                                                           DidYouMean(extension, option->option->extensions));
        }
        run.previewPath = option->value;
    }
    return Status::Ok();
}

// The seed, the window and the options that cannot go together.
Status ReadRunMode(const GivenOptions& given, const Numbers& numbers, RunOptions& run) {
    // The seed is its 32 bits: -1 and 4294967295 are the same seed.
    if (const auto seed = numbers.Integer(OptionId::kSeed)) run.seed = static_cast<std::uint32_t>(*seed);
    if (const auto zoom = numbers.Integer(OptionId::kZoom)) run.zoom = static_cast<int>(*zoom);
    run.headless = given(OptionId::kHeadless) != nullptr;
    run.verbose = given(OptionId::kVerbose) != nullptr;
    run.interactive = given(OptionId::kInteractive) != nullptr;
    if (run.interactive && run.headless) {
        return BadRequest("--interactive and --headless: the interactive window cannot run without a window");
    }
    if (given(OptionId::kTrees) != nullptr) {
        if (given(OptionId::kSeed) != nullptr) {
            return BadRequest("--trees and --seed: each picked tree carries its own seed (SEED:COLUMN:ROW)");
        }
        if (run.interactive) return BadRequest("--trees and --interactive: the window starts from a seed; pick there");
        if (FramesPerTree(run) > 1 && (run.treesColumns > 0 || run.treesRows > 0)) {
            return BadRequest(std::string("--columns and --rows with --trees and ") +
                              (run.variants.empty() ? "--frames" : "--variants") +
                              ": each tree's frames fill a row of their own");
        }
    }
    return Status::Ok();
}

// Pages within a texture limit: --max-size, which the window cannot show.
Status ReadMaxSize(const Numbers& numbers, RunOptions& run) {
    const auto maxSize = numbers.Integer(OptionId::kMaxSize);
    if (!maxSize) return Status::Ok();
    if (run.interactive) {
        return BadRequest("--max-size and --interactive: the window writes the trees picked as one sheet; give "
                          "--max-size to a headless run of them (--trees)");
    }
    run.maxSize = static_cast<std::int32_t>(*maxSize);
    return Status::Ok();
}

// A batch: how many sheets and how many at once. Each sheet of a batch needs
// names of its own, and a batch of one seed's sheets has no window to show.
Status ReadSheetCount(const GivenOptions& given, const Numbers& numbers, RunOptions& run) {
    if (const auto count = numbers.Integer(OptionId::kSheetCount)) run.count = *count;
    if (const auto jobs = numbers.Integer(OptionId::kJobs)) run.jobs = static_cast<int>(*jobs);
    if (run.count == 1) return Status::Ok();
    const std::string many = "--count " + std::to_string(run.count);
    if (run.interactive) return BadRequest(many + " and --interactive: a batch opens no window; pick from one sheet");
    if (given(OptionId::kTrees) != nullptr) {
        return BadRequest(many + " and --trees: picked trees keep their own seeds, so every sheet would be the same");
    }
    if (run.outputPath == "-") return BadRequest(many + " and --output -: standard output takes one sheet");
    Status named;
    ForEachOutputName(run, [&](const OutputKindInfo& kind, const std::string& name, std::size_t) {
        if (!named || !kind.eachSheetOwn || (name.empty() && !kind.writtenUnnamed) || NamesEachSheet(name)) return;
        const std::string option(kind.option);
        named = BadRequest(many + ": " + option + (name.empty() ? "" : " " + Quoted(name)) +
                           " names one file for every sheet; put {seed} or {n} in it (" + option +
                           " 'trees-{seed}.png')");
    });
    return named;
}

// --batch FILE: each job of the file read as a command line of its own.
// Beside it only -j and -v, which hold for the whole batch.
Status ReadBatchJobs(const GivenOptions& given, const RunOptions& run, std::vector<RunOptions>& jobs) {
    const GivenOption* batch = given(OptionId::kBatch);
    for (const GivenOption& option : given.list) {
        const OptionId id = option.option->id;
        if (id != OptionId::kBatch && id != OptionId::kJobs && id != OptionId::kVerbose) {
            return BadRequest("--batch and " + option.option->longName +
                              ": a batch file gives every other option in its jobs; beside it give only -j and -v");
        }
    }
    std::vector<BatchJob> read;
    if (Status done = ReadBatchFile(batch->value, read); !done) return done;
    std::int64_t sheets = 0;
    for (std::size_t k = 0; k < read.size(); ++k) {
        const std::string where = read[k].where + " (job " + std::to_string(k + 1) + ")";
        std::vector<const char*> argv = {kProgramName};
        for (const std::string& word : read[k].arguments) argv.push_back(word.c_str());
        // Checked before the job is read: a job naming a batch file would
        // read it again.
        for (const std::string& word : read[k].arguments) {
            for (const char* own : {"--batch", "--jobs"}) {
                if (word == own) return BadRequest(where + ": " + own + " belongs on the command line, not in a job");
            }
        }
        // A key that names no option is placed at its own line.
        for (const BatchKey& key : read[k].keys) {
            if (FindLong(key.option) == nullptr) {
                return UnknownOption(key.option).Within(key.where + " (job " + std::to_string(k + 1) + ")");
            }
        }
        const ParsedCommandLine job = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        if (!job.run) {
            if (!job.refusal) return job.refusal.Within(where);
            return BadRequest(where + ": help, version and print-style only print; a job makes sheets");
        }
        if (job.options.interactive) return BadRequest(where + ": --interactive: a batch opens no window");
        sheets += job.options.count;
        if (sheets > kMaxBatchSheets) {
            return BadRequest(ShownPath(batch->value) + ": more than " + std::to_string(kMaxBatchSheets) +
                              " sheets in all; accepted: at most " + std::to_string(kMaxBatchSheets));
        }
        RunOptions options = job.options;
        options.verbose = options.verbose || run.verbose;
        jobs.push_back(std::move(options));
    }
    return Status::Ok();
}

// --- Step 4: the files named: style, palette file, quantize palette, tree list.

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// The file a --style value names: the path itself when it is there or looks
// like a path, else a style shipped with the program, found beside the
// executable (a build) or in ../share/treesheet (an installed tree). Nothing
// for a bare name that is neither.
std::optional<std::string> FindStyleFile(const std::string& value) {
    if (value.find('/') != std::string::npos || value.ends_with(".toml") || Exists(value)) return value;
    const std::string folder = ExecutableFolder();
    for (const std::string& candidate :
         {folder + "/styles/" + value + ".toml", folder + "/../share/treesheet/styles/" + value + ".toml"}) {
        if (Exists(candidate)) return candidate;
    }
    return std::nullopt;
}

// What a style name that names nothing might have meant: "; did you mean
// winter? shipped styles: winter, ...".
std::string ShippedStyleHint(const std::string& value) {
    std::string names;
    for (const std::string& name : ShippedStyles()) names += (names.empty() ? "" : ", ") + name;
    const auto closest = ClosestWord(value, ShippedStyles());
    return (closest ? "; did you mean " + *closest + "? " : "; ") + "shipped styles: " + names;
}

// A palette file's name as a word of the command line, different from the
// style's own palettes and short enough for a style file to hold.
std::string UniquePaletteName(const std::string& wanted, const TreeStyle& style) {
    std::string name;
    for (char c : wanted) name += (c > ' ' && c < 0x7f && c != '\'' && c != '"') ? c : '-';
    if (name.empty() || name == "random") name = "palette-file";
    if (name.size() > kMaxPaletteNameBytes) name.resize(kMaxPaletteNameBytes);
    std::int64_t number = 0;
    if (ReadInteger(name, -(std::int64_t{1} << 40), std::int64_t{1} << 40, number)) name = "palette-" + name;
    if (name.size() > kMaxPaletteNameBytes) name.resize(kMaxPaletteNameBytes);
    auto taken = [&](const std::string& candidate) {
        return std::any_of(style.palettes.begin(), style.palettes.end(),
                           [&](const Palette& palette) { return palette.name == candidate; });
    };
    if (!taken(name)) return name;
    for (int suffix = 2;; ++suffix) {
        std::string tail(1, '-');
        tail += std::to_string(suffix);
        const std::string candidate = name.substr(0, kMaxPaletteNameBytes - tail.size()) + tail;
        if (!taken(candidate)) return candidate;
    }
}

// --trees: the picked trees, listed in the value or in the file after @.
Status LoadTreeList(const GivenOption& option, RunOptions& run) {
    const SheetSettings& settings = run.settings;
    std::string list = option.value;
    if (list.starts_with("@")) {
        const std::string path = list.substr(1);
        const std::string named = "--trees " + Quoted(option.value);
        if (path.empty()) {
            return BadRequest(named + ": no file named after @; accepted: @FILE with one SEED:COLUMN:ROW a line");
        }
        // Held to what a list for this cell size can need: a line for
        // each square the largest sheet written holds.
        const std::int64_t edge = CellEdge(settings);
        const std::size_t limit = MaxTreeListBytes(edge);
        if (Status read = ReadSmallFile(path, limit, list); !read) {
            if (read.code() == StatusCode::kTooLarge) {
                return {StatusCode::kTooLarge,
                        named + ": larger than a list of trees can be at cell size " +
                            ShortestText(settings.cellSize) + " (" + std::to_string(limit) + " bytes: " +
                            std::to_string(MaxSquares(edge)) + " trees, the most a sheet holds, of up to " +
                            std::to_string(kMaxTreeLineBytes) + " bytes a line)"};
            }
            return read.Within(named + ": cannot read " + ShownPath(path));
        }
        run.treesFile = path;
    }
    if (Status parsed = ParseRecipes(list, ColumnCount(settings), RowCount(settings), run.trees); !parsed) {
        return parsed.Within("--trees");
    }
    return Status::Ok();
}

Status LoadFiles(const GivenOptions& given, RunOptions& run) {
    SheetSettings& settings = run.settings;
    if (const GivenOption* option = given(OptionId::kStyle)) {
        const std::optional<std::string> file = FindStyleFile(option->value);
        run.stylePath = option->value;
        run.styleFile = file.value_or(option->value);
        TreeStyle style;
        std::string content;
        Status read;
        if (const auto shipped = file ? std::nullopt : ShippedStyleText(option->value)) {
            // A shipped style with no styles folder beside the program (the
            // C library's clients, the web module): its built-in text.
            run.styleFile = option->value + ".toml";
            content = *shipped;
            read = ParseStyle(content, run.styleFile, style);
        } else {
            read = ReadStyleFile(run.styleFile, style, content);
        }
        if (!read) return file ? read : Status::Said(read.code(), read.Message() + ShippedStyleHint(option->value));
        run.styleHash = ContentHash(content);
        settings.style = std::make_shared<const TreeStyle>(std::move(style));
    }
    if (const GivenOption* option = given(OptionId::kPaletteFile)) {
        PaletteColours colours;
        if (Status read = ReadPaletteFile(option->value, colours); !read) return read;
        TreeStyle style = settings.Style();
        // The style in use must stay one a style file can hold (--print-style).
        if (style.palettes.size() >= kMaxPalettes) {
            return BadRequest("--palette-file " + Quoted(option->value) + ": the style already has " +
                              std::to_string(style.palettes.size()) + " palettes, the most a style holds; accepted: " +
                              "a style of at most " + std::to_string(kMaxPalettes - 1) + " palettes");
        }
        Palette palette = PaletteFromColours(colours);
        palette.name = UniquePaletteName(palette.name, style);
        style.palettes.push_back(std::move(palette));
        settings.style = std::make_shared<const TreeStyle>(std::move(style));
        run.paletteFilePath = option->value;
        // Every tree takes the file's palette unless --palette says otherwise.
        settings.paletteChoice = static_cast<std::int32_t>(settings.Style().palettes.size()) - 1;
    }
    if (const GivenOption* option = given(OptionId::kQuantize)) {
        PaletteColours colours;
        if (Status read = ReadPaletteFile(option->value, colours); !read) return read;
        std::vector<std::uint32_t> snapped;
        for (const Rgb& colour : colours.colours) {
            snapped.push_back(static_cast<std::uint32_t>(colour.red) << 16 |
                              static_cast<std::uint32_t>(colour.green) << 8 | static_cast<std::uint32_t>(colour.blue));
        }
        run.quantize = std::move(snapped);
        run.quantizePath = option->value;
    }
    // --look paints the style's trees in another look.
    if (const GivenOption* option = given(OptionId::kLook)) {
        const auto look = LookNamed(option->value);
        if (!look) return BadValue(*option, UnknownName(), option->option->words);
        TreeStyle style = settings.Style();
        style.look = *look;
        settings.style = std::make_shared<const TreeStyle>(std::move(style));
    }
    // --species makes every tree that species, or lets each draw its own.
    if (const GivenOption* option = given(OptionId::kSpecies)) {
        TreeStyle style = settings.Style();
        if (option->value == kRandomSpecies) {
            if (style.randomSpecies.size() < 2) {
                style.randomSpecies.clear();
                for (const SpeciesEntry& entry : SpeciesTable()) style.randomSpecies.push_back(entry.species);
            }
        } else if (const auto species = SpeciesNamed(option->value)) {
            style.randomSpecies = {*species};
        } else {
            return BadValue(*option, UnknownName(), option->option->words);
        }
        settings.style = std::make_shared<const TreeStyle>(std::move(style));
    }
    if (const GivenOption* option = given(OptionId::kTrees)) return LoadTreeList(*option, run);
    return Status::Ok();
}

// --- Step 5: the style selectors, read against the style now known.

Status ReadSelectors(const GivenOptions& given, RunOptions& run) {
    SheetSettings& settings = run.settings;
    const std::array<std::tuple<OptionId, Selector, std::int32_t*>, 4> selectors = {{
        {OptionId::kPalette, PaletteSelector(settings.Style()), &settings.paletteChoice},
        {OptionId::kLayout, LayoutSelector(), &settings.crownLayoutChoice},
        {OptionId::kSizeClass, SizeClassSelector(), &settings.crownSizeChoice},
        {OptionId::kBlobShape, BlobShapeSelector(), &settings.blobShapeChoice},
    }};
    for (const auto& [id, selector, field] : selectors) {
        if (const GivenOption* option = given(id)) {
            if (Status read = selector.Read(option->value, *field); !read) {
                // A style or palette file changes the palettes from the built-in ones the table lists.
                const bool ownPalettes = id == OptionId::kPalette && (!run.stylePath.empty() || !run.paletteFilePath.empty());
                return BadValue(*option, read, selector.Words(), ownPalettes ? selector.Accepted() : "");
            }
        }
    }
    return Status::Ok();
}

// --- Step 5b: the variants, once the look is known; with {variant} in the
// output's name, a sheet for each, every file of which needs its own name.

Status CheckVariants(const GivenOptions& given, RunOptions& run) {
    const GivenOption* option = given(OptionId::kVariants);
    if (option == nullptr) return Status::Ok();
    const TreeLook look = run.settings.Style().look;
    if (VariantPainterOf(look) == nullptr) {
        return BadRequest("--variants and the " + std::string(LookName(look)) +
                          " look: that look paints no variants yet; use --look default");
    }
    if (!NamesEachVariant(run)) return Status::Ok();
    Status named;
    ForEachOutputName(run, [&](const OutputKindInfo& kind, const std::string& name, std::size_t) {
        if (!named || !kind.eachSheetOwn || (name.empty() && !kind.writtenUnnamed) || NamesEachVariant(name)) return;
        const std::string what(kind.option);
        named = BadRequest("{variant} writes a sheet for each variant, but " + what +
                           (name.empty() ? "" : " " + Quoted(name)) + " names one file for all of them; put {variant} "
                           "in its name too");
    });
    if (!named) return named;
    run.splitByVariant = true;
    return Status::Ok();
}

// --- Step 6: the picked trees' grid of squares: rows of the given columns,
// else of the source sheet's, or as many columns as the given rows need.

Status ArrangeTrees(RunOptions& run) {
    if (run.trees.empty()) return Status::Ok();
    const std::size_t count = run.trees.size();
    const SquareGrid grid = GridOf(count, FramesPerTree(run), run.treesColumns, run.treesRows, ColumnCount(run.settings));
    if (!grid.holdsAll) {
        return BadRequest("--trees: " + std::to_string(count) + " trees do not fit " + std::to_string(grid.stillColumns) +
                          " x " + std::to_string(run.treesRows) + " squares; give more --rows or --columns");
    }
    run.treesColumns = grid.stillColumns;
    run.treesRows = grid.stillRows;
    return Status::Ok();
}

// --- Step 7: the sheet's limits, checked once.

bool WithinSheetLimits(const SheetExtent& sheet) {
    return sheet.width <= kMaxSheetEdge && sheet.height <= kMaxSheetEdge && sheet.width * sheet.height <= kMaxSheetPixels;
}

// A sheet written as pages: the options that hold one image only.
Status CheckPagedRun(const RunOptions& run, const PagePlan& pages) {
    const std::string paged = "--max-size " + std::to_string(run.maxSize) + " makes " +
                              std::to_string(pages.Pages()) + (pages.Pages() == 1 ? " page" : " pages");
    if (run.outputPath == "-") {
        return BadRequest("--output - and " + paged + " of the sheet's frames wrapped anew" +
                          ": standard output takes only a sheet that fits without pages; name the pages, as in "
                          "-o 'trees-{page}.png'");
    }
    for (const AtlasRequest& atlas : run.atlases) {
        if (!FilePerPage(atlas.format) && NamesEachPage(atlas.path)) {
            return BadRequest("--atlas " + Quoted(atlas.path) + " and " + paged + ": this atlas lists every page in " +
                              "one file; give it a name without {page}");
        }
    }
    return Status::Ok();
}

// The sheet the trees are painted in (the picked trees' sources too) and
// the sheet written must each stay within the limits. A refusal says which
// options made the sheet too large.
Status CheckSheetLimits(const GivenOptions& given, const RunOptions& run) {
    // One sheet for each variant: each is checked as it will be written.
    if (run.splitByVariant) {
        for (const TreeState state : run.variants) {
            if (Status fits = CheckSheetLimits(given, NamedVariant(run, state)); !fits) return fits;
        }
        return Status::Ok();
    }
    const SheetSettings& settings = run.settings;
    const std::int64_t pixels = std::int64_t{settings.sheetWidth} * settings.sheetHeight;
    if (pixels > kMaxSheetPixels) {
        // Each edge as it was given: in pixels, or as whole cells.
        auto edge = [&](OptionId cells, OptionId pixelsOption, std::int32_t extent) {
            const GivenOption* option = run.trees.empty() ? given(cells) : nullptr;
            if (option != nullptr) return option->option->longName + " " + option->value;
            return OptionOf(pixelsOption).longName + " " + std::to_string(extent);
        };
        const bool inCells = run.trees.empty() && (given(OptionId::kColumns) != nullptr || given(OptionId::kRows) != nullptr);
        return BadRequest("sheet of " + std::to_string(settings.sheetWidth) + " x " + std::to_string(settings.sheetHeight) +
                          " pixels (" + edge(OptionId::kColumns, OptionId::kWidth, settings.sheetWidth) + " x " +
                          edge(OptionId::kRows, OptionId::kHeight, settings.sheetHeight) +
                          (inCells ? " with cells of " + ShortestText(settings.cellSize) + " pixels" : "") + ") is " +
                          std::to_string(pixels) + " pixels; accepted: at most " + std::to_string(kMaxSheetPixels));
    }
    // Pages hold what one image cannot.
    std::optional<PagePlan> pages;
    if (Status planned = PagesFor(run, pages); !planned) return planned;
    if (pages) return CheckPagedRun(run, *pages);
    const SheetExtent written = WrittenSheetSize(run);
    if (WithinSheetLimits(written)) return Status::Ok();
    const std::string size = std::to_string(written.width) + " x " + std::to_string(written.height) + " pixels";
    const std::string limits = "edges up to " + std::to_string(kMaxSheetEdge) + ", at most " +
                               std::to_string(kMaxSheetPixels) + " pixels";
    if (!run.trees.empty()) {
        return BadRequest("--trees: " + std::to_string(run.trees.size()) + " trees make a sheet of " + size +
                          "; accepted: " + limits);
    }
    if (!run.variants.empty()) {
        const std::int64_t trees = std::int64_t{ColumnCount(settings)} * RowCount(settings);
        return BadRequest("--variants of " + std::to_string(trees) + " trees (" + std::to_string(FramesPerTree(run)) +
                          " frames each) make a sheet of " + size + " (a row of frames per tree); accepted: " + limits +
                          ": use fewer variants, frames or trees, or --max-size to write pages");
    }
    if (run.frames > 1) {
        const std::int64_t trees = std::int64_t{ColumnCount(settings)} * RowCount(settings);
        return BadRequest("--frames " + std::to_string(run.frames) + " of " + std::to_string(trees) +
                          " trees make a sheet of " + size + " (a row of frames per tree); accepted: " + limits +
                          ": use fewer frames or trees");
    }
    return BadRequest("--margin " + std::to_string(run.layout.margin) + " and --spacing " +
                      std::to_string(run.layout.spacing) + " make the written sheet " + size + "; accepted: " + limits);
}

ParsedCommandLine Refused(const Status& refusal) {
    ParsedCommandLine parsed;
    parsed.refusal = refusal;
    parsed.exitStatus = ExitStatusOf(refusal);
    parsed.errorLine = FailureLine(refusal);
    return parsed;
}

ParsedCommandLine Printing(std::string text) {
    ParsedCommandLine parsed;
    parsed.standardOutput = std::move(text);
    return parsed;
}

}  // namespace

SheetExtent WrittenSheetSize(const RunOptions& run) {
    const SheetSettings& settings = run.settings;
    if (MadeOfSquares(run)) {
        const std::size_t trees = run.trees.empty()
                                      ? static_cast<std::size_t>(ColumnCount(settings)) * RowCount(settings)
                                      : run.trees.size();
        const SquareGrid grid = GridOf(trees, FramesPerTree(run), run.treesColumns, run.treesRows);
        const auto edge = static_cast<float>(CellEdge(settings));
        return {LaidOutExtent(grid.columns, edge, run.layout), LaidOutExtent(grid.rows, edge, run.layout)};
    }
    if (run.layout.regrid) {
        return {LaidOutExtent(ColumnCount(settings), settings.cellSize, run.layout),
                LaidOutExtent(RowCount(settings), settings.cellSize, run.layout)};
    }
    return {settings.sheetWidth, settings.sheetHeight};
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);

    GivenOptions given;
    if (Status split = SplitWords(words, given.list); !split) return Refused(split);
    if (Status once = AtMostOnce(given); !once) return Refused(once);
    Numbers numbers;
    if (Status read = ReadNumbers(given, numbers); !read) return Refused(read);

    ParsedCommandLine parsed;
    RunOptions& run = parsed.options;
    for (auto step : {ReadSheetSize, ReadLayout, ReadFrames, ReadRunMode}) {
        if (Status done = step(given, numbers, run); !done) return Refused(done);
    }
    if (given(OptionId::kBatch) != nullptr) {
        if (const auto jobs = numbers.Integer(OptionId::kJobs)) run.jobs = static_cast<int>(*jobs);
        if (Status done = ReadBatchJobs(given, run, parsed.batch); !done) return Refused(done);
        parsed.run = true;
        return parsed;
    }
    if (Status done = ReadOutputs(given, run); !done) return Refused(done);
    if (Status done = ReadLayers(given, run); !done) return Refused(done);
    if (Status done = ReadSheetCount(given, numbers, run); !done) return Refused(done);
    if (Status done = ReadMaxSize(numbers, run); !done) return Refused(done);
    if (Status done = LoadFiles(given, run); !done) return Refused(done);
    if (Status done = ReadSelectors(given, run); !done) return Refused(done);
    // A style whose trees stand on a contact shadow (the pixel look's do
    // unless its contact_shadow key says no) has one unless --shadow says otherwise.
    if (given(OptionId::kShadow) == nullptr && StandsOnContactShadow(run.settings.Style())) {
        run.layers.shadow = ShadowKind::kContact;
    }
    if (Status done = CheckVariants(given, run); !done) return Refused(done);
    if (Status done = ArrangeTrees(run); !done) return Refused(done);
    if (Status done = CheckSheetLimits(given, run); !done) return Refused(done);

    // Help and version only for a line that is otherwise good.
    if (given(OptionId::kPrintStyle) != nullptr) return Printing(StyleToToml(run.settings.Style()));
    if (given(OptionId::kHelp) != nullptr) return Printing(HelpText());
    if (given(OptionId::kVersion) != nullptr) return Printing(std::string(kProgramName) + " " + TREESHEET_VERSION + "\n");
    parsed.run = true;
    return parsed;
}
// The --species word that makes the style's species again, or nothing for
// the broadleaf alone (the default, which makes no species draw).
std::string SpeciesWord(const TreeStyle& style) {
    if (style.randomSpecies.size() > 1) return kRandomSpecies;
    if (style.randomSpecies.empty() || style.randomSpecies.front() == Species::Broadleaf) return "";
    return std::string(SpeciesName(style.randomSpecies.front()));
}

namespace {

// A selector's value as one word the command line reads back as that value:
// its name, or its number when the name would be taken for an option (a
// palette file named "-forest.hex" names its palette "-forest") or for
// another value; quoted for the shell. Values out of range spell "random".
std::string ValueWord(const Selector& selector, std::int32_t value) {
    std::string word = selector.Spell(value);
    std::int32_t readBack = 0;
    const bool inRange = selector.numbers && value >= 0 && value <= selector.maxNumber;
    if (inRange && (LooksLikeOption(word) || !selector.Read(word, readBack) || readBack != value)) {
        word = std::to_string(value);
    }
    return ShellWord(word);
}

}  // namespace

std::string ReproducingArguments(const SheetSettings& settings, std::uint32_t seed, const LayoutOptions& layout) {
    const std::string blobShape = BlobShapeSelector().Spell(
        BlobShapeFor(ResolveBlobShape(settings.blobShapeChoice)).selectorValue);
    std::string text = "--seed " + std::to_string(seed) + " --width " + std::to_string(settings.sheetWidth) +
                       " --height " + std::to_string(settings.sheetHeight) + " --cell-size " +
                       ShortestText(settings.cellSize) + " --palette " +
                       ValueWord(PaletteSelector(settings.Style()), settings.paletteChoice) + " --layout " +
                       LayoutSelector().Spell(settings.crownLayoutChoice) + " --size-class " +
                       SizeClassSelector().Spell(settings.crownSizeChoice) + " --blob-shape " + blobShape;
    if (layout.regrid) {
        text += " --margin " + std::to_string(layout.margin) + " --spacing " + std::to_string(layout.spacing) +
                " --extrude " + std::to_string(layout.extrude);
    }
    if (layout.alphaBleed) text += " --alpha-bleed";
    if (settings.Style().look != TreeLook::Default) text += " --look " + std::string(LookName(settings.Style().look));
    if (const std::string species = SpeciesWord(settings.Style()); !species.empty()) text += " --species " + species;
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
        const std::string stillRows = FramesPerTree(options) > 1 ? ""
                                                         : " --columns " + std::to_string(options.treesColumns) +
                                                               " --rows " + std::to_string(options.treesRows);
        // A list read from a file too long for one word of a command line
        // (the kernel takes at most 128 KiB) is named by its file.
        constexpr std::size_t kMaxInlineTrees = std::size_t{64} << 10;
        std::string trees = RecipeList(options.trees);
        if (!options.treesFile.empty() && trees.size() > kMaxInlineTrees) trees = ShellWord("@" + options.treesFile);
        text = "--trees " + trees + stillRows + text.substr(text.find(" --width"));
    }
    if (options.frames > 1) {
        // The default sway is left unsaid: it holds at every cell size, while
        // --sway is read only up to a quarter of the cell (2 is beyond it below 8).
        text += " --frames " + std::to_string(options.frames);
        if (options.sway != kDefaultSway) text += " --sway " + ShortestText(static_cast<float>(options.sway));
        text += " --fps " + std::to_string(options.fps);
    }
    if (!options.variants.empty()) {
        std::string names;
        for (const TreeState state : options.variants) names += (names.empty() ? "" : ",") + std::string(VariantFor(state).name);
        text += " --variants " + names;
        if (options.frames == 1) text += " --fps " + std::to_string(options.fps);
    }
    if (!options.stylePath.empty()) {
        text += " --style " + ShellWord(options.stylePath);
        // The style file may name a look and species of its own; the ones painted are said.
        if (options.settings.Style().look == TreeLook::Default) text += " --look default";
        if (SpeciesWord(options.settings.Style()).empty()) text += " --species broadleaf";
    }
    if (!options.paletteFilePath.empty()) text += " --palette-file " + ShellWord(options.paletteFilePath);
    if (!options.quantizePath.empty()) text += " --quantize " + ShellWord(options.quantizePath);
    // The same pixels in the same bytes.
    for (const PngCompressionInfo& info : PngCompressions()) {
        if (info.compression == options.pngCompression && info.compression != PngCompression::kDefault) {
            text += " --png-compression " + std::string(info.name);
        }
    }
    // Pages lay the same frames out otherwise.
    if (options.maxSize > 0) text += " --max-size " + std::to_string(options.maxSize);
    // A shadow in the sheet is part of its pixels.
    if (options.layers.shadow == ShadowKind::kBaked) text += " --shadow " + std::string(kBakedShadowWord);
    if (options.layers.shadow == ShadowKind::kContact) text += " --shadow " + std::string(kContactShadowWord);
    return text;
}

std::string ReproducingCommand(const std::string& program, const RunOptions& options, std::uint32_t seed) {
    std::string text = ShellWord(program) + " --headless " + ReproducingArguments(options, seed);
    ForEachOutputName(options, [&](const OutputKindInfo& kind, const std::string& name, std::size_t atlas) {
        if (name.empty()) return;
        if (kind.kind == OutputKind::kAtlas) {
            text += " --atlas-format " + std::string(InfoOf(options.atlases[atlas].format).name);
        }
        // The image by its short option, as the command has always been printed.
        text += " " + std::string(kind.kind == OutputKind::kImage ? "-o" : kind.option) + " " + ShellWord(name);
        if (kind.kind == OutputKind::kNormalMap) {
            text += " --normal-convention " + std::string(NormalConventionName(options.layers.convention));
        }
    });
    return text;
}

}  // namespace treesheet
