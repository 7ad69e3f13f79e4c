// TOML style files read with toml++ (header-only), checked key by key so
// that every refusal names the file, the line and column, the key and what
// is accepted.
#include "input/style_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <toml++/toml.h>
#include <variant>
#include <vector>

#include "base/limits.h"
#include "base/text.h"
#include "input/toml_text.h"
#include "input/value_readers.h"
#include "platform/small_file.h"
#include "raster/degrees.h"

namespace treesheet {

namespace {

// One refusal, thrown from deep in the reading and caught once.
struct StyleError {
    // The whole refusal, as FailAt builds it from the file name, the position and the reason.
    // ParseStyle puts it unchanged into a kBadInput status, so it must already read as one
    // finished line.
    std::string line;
};


// Turns toml++ nodes into checked values. A reading method either returns a value that meets its
// bounds or throws StyleError, so callers use the result without testing it. The key argument only
// words the message; looking the node up is the caller's job. The one state is the file name,
// which is why the methods are const and one Reader serves a whole parse.
class Reader {
public:
    explicit Reader(std::string name) : name_(std::move(name)) {}

    // A null node is allowed and gives a message with the file name but no position. Declared
    // noreturn so that callers may dereference an optional or a pointer right after the check that
    // calls it.
    [[noreturn]] void Fail(const toml::node* node, const std::string& what) const {
        FailAt(node != nullptr ? &node->source() : nullptr, what);
    }

    [[noreturn]] void FailAt(const toml::source_region* source, const std::string& what) const {
        std::string where = name_;
        if (source != nullptr && source->begin) {
            where += ":" + std::to_string(source->begin.line) + ":" + std::to_string(source->begin.column);
        }
        throw StyleError{where + ": " + what};
    }

    // Every key of table must be one of accepted.
    void OnlyKeys(const toml::table& table, const std::string& section, std::initializer_list<const char*> accepted) const {
        OnlyKeysOf(table, section, accepted);
    }

    // A template because the accepted names come in two shapes: the literal lists passed through
    // OnlyKeys, and the vector of strings that ReadSpeciesShapes builds from a species' shape
    // keys. Names needs begin, end and elements that compare with and convert to std::string.
    template <typename Names>
    void OnlyKeysOf(const toml::table& table, const std::string& section, const Names& accepted) const {
        for (const auto& entry : table) {
            const toml::key& key = entry.first;
            // The parser was given text changed by EscapedForTomlReader, so a key has to be
            // changed back before it is compared or shown. String does the same for values.
            const std::string text = UnescapedFromTomlReader(key.str());
            if (std::none_of(accepted.begin(), accepted.end(), [&text](const auto& name) { return text == name; })) {
                std::string list;
                for (const auto& name : accepted) list += (list.empty() ? "" : ", ") + std::string(name);
                // Points at the key's own source, not the value's, because the key is what is
                // wrong. An empty section, used for the top level, drops the " in ..." part of the
                // message.
                FailAt(&key.source(), "unknown key " + Quoted(text) +
                                          (section.empty() ? "" : " in " + section) + "; accepted: " + list);
            }
        }
    }

    std::int32_t Integer(const toml::node& node, const std::string& key, std::int64_t min, std::int64_t max) const {
        // value_exact does no conversion, so 3.0, true and "3" are refused here although each
        // could be turned into a number.
        const auto value = node.value_exact<std::int64_t>();
        if (!value) Fail(&node, key + ": not an integer; accepted: an integer from " + Range(min, max));
        if (*value < min || *value > max) {
            Fail(&node, key + ": " + std::to_string(*value) + " is out of range; accepted: " + Range(min, max));
        }
        // The narrowing keeps the value only while min and max themselves fit in 32 bits, which a
        // new caller has to ensure. The bounds written out in this file stay between -255 and 256.
        return static_cast<std::int32_t>(*value);
    }

    // Takes both TOML number types, so a user may write 1 for 1.0. At most one of the two tests
    // below holds; a string, a list or a boolean leaves value empty and is refused as not a
    // number.
    double Real(const toml::node& node, const std::string& key, double min, double max) const {
        std::optional<double> value;
        if (node.is_floating_point()) value = node.value_exact<double>();
        if (node.is_integer()) value = static_cast<double>(*node.value_exact<std::int64_t>());
        if (!value) Fail(&node, key + ": not a number; accepted: a number from " + Reals(min, max));
        // TOML has nan and inf as floats. A nan compares false with both bounds and would pass the
        // range test by itself, so finiteness is tested first.
        if (!std::isfinite(*value) || *value < min || *value > max) {
            Fail(&node, key + ": " + ShortestText(*value) + " is out of range; accepted: " + Reals(min, max));
        }
        return *value;
    }

    bool Boolean(const toml::node& node, const std::string& key) const {
        const auto value = node.value_exact<bool>();
        if (!value) Fail(&node, key + ": not true or false; accepted: true or false");
        return *value;
    }

    // Returns the text as the user wrote it, with the escaping done before the parse taken back.
    // Names compared with tables or with each other have to come through here, or an escaped
    // character would never match.
    std::string String(const toml::node& node, const std::string& key) const {
        const auto value = node.value_exact<std::string>();
        if (!value) Fail(&node, key + ": not a string; accepted: a quoted name");
        return UnescapedFromTomlReader(*value);
    }

    // The reference points into the parsed tree and is valid as long as that tree lives; in
    // ParseStyle that is until the function returns. The accepted text is passed in whole, since a
    // list's contents differ from caller to caller.
    const toml::array& Array(const toml::node& node, const std::string& key, const std::string& accepted) const {
        const toml::array* array = node.as_array();
        if (array == nullptr) Fail(&node, key + ": not a list; accepted: " + accepted);
        return *array;
    }

    // [min, max], both within the bounds, min not above max.
    IntRange IntegerRange(const toml::node& node, const std::string& key, std::int64_t low, std::int64_t high) const {
        const std::string accepted = "[min, max], integers from " + Range(low, high) + ", min <= max";
        const toml::array& array = Array(node, key, accepted);
        if (array.size() != 2) Fail(&node, key + ": " + std::to_string(array.size()) + " values; accepted: " + accepted);
        // The size test above guarantees that get(0) and get(1) are not null. Braces evaluate from
        // left to right, so when both ends are bad the first one is reported, at its own position.
        // With bounds 0 to 9, [3, 3] passes, [5, 2] fails on the order below, and [5, 12] fails
        // inside Integer.
        IntRange range{Integer(*array.get(0), key, low, high), Integer(*array.get(1), key, low, high)};
        if (range.min > range.max) Fail(&node, key + ": the lower end is above the upper end; accepted: " + accepted);
        return range;
    }

    RealRange RealPair(const toml::node& node, const std::string& key, double low, double high) const {
        const std::string accepted = "[min, max], numbers from " + Reals(low, high) + ", min <= max";
        const toml::array& array = Array(node, key, accepted);
        if (array.size() != 2) Fail(&node, key + ": " + std::to_string(array.size()) + " values; accepted: " + accepted);
        // As in IntegerRange, but each end goes through Real, so whole and fractional ends may be
        // mixed: [0, 0.5] reads as 0.0 to 0.5.
        RealRange range{Real(*array.get(0), key, low, high), Real(*array.get(1), key, low, high)};
        if (range.min > range.max) Fail(&node, key + ": the lower end is above the upper end; accepted: " + accepted);
        return range;
    }

    Rgb Colour(const toml::node& node, const std::string& key) const {
        const std::string accepted = "[red, green, blue], integers from 0 to 255";
        const toml::array& array = Array(node, key, accepted);
        if (array.size() != 3) Fail(&node, key + ": " + std::to_string(array.size()) + " values; accepted: " + accepted);
        // Each channel is checked as its own node, so a bad one is reported at its own column and
        // not at the start of the list.
        return {Integer(*array.get(0), key, 0, 255), Integer(*array.get(1), key, 0, 255),
                Integer(*array.get(2), key, 0, 255)};
    }

    std::array<Rgb, 3> Bands(const toml::node& node, const std::string& key) const {
        const std::string accepted = "three colours [[r, g, b], [r, g, b], [r, g, b]], lowest band first";
        const toml::array& array = Array(node, key, accepted);
        if (array.size() != 3) Fail(&node, key + ": " + std::to_string(array.size()) + " colours; accepted: " + accepted);
        // The order is kept as written: index 0 is the lowest band. Since Colour checks each
        // entry, the refusal for a bad channel names the key and the channel's exact place.
        return {Colour(*array.get(0), key), Colour(*array.get(1), key), Colour(*array.get(2), key)};
    }

private:
    static std::string Range(std::int64_t min, std::int64_t max) {
        return std::to_string(min) + " to " + std::to_string(max);
    }
    static std::string Reals(double min, double max) { return ShortestText(min) + " to " + ShortestText(max); }

    std::string name_;
};

// The built-in palettes' "base times band number" rule.
std::array<Rgb, 3> TimesBand(Rgb base) {
    // The products are not clamped: [100, 20, 0] gives bands of [100, 20, 0], [200, 40, 0] and
    // [300, 60, 0]. BaseOf recognises the rule by computing it again and comparing exactly, so a
    // change here also changes which palettes are printed with a base.
    return {{base, {2 * base.red, 2 * base.green, 2 * base.blue}, {3 * base.red, 3 * base.green, 3 * base.blue}}};
}

// A palette's name is a word of the command line: not empty, not "random",
// not a number, printable without spaces.
bool UsableName(const std::string& name) {
    if (name.empty() || name == "random" || name.size() > kMaxPaletteNameBytes) return false;
    std::int64_t number = 0;
    // Success means that the name reads as a whole number, which is reason enough to refuse it;
    // the value itself is not used.
    if (ReadInteger(name, -(std::int64_t{1} << 40), std::int64_t{1} << 40, number)) return false;
    // Leaves the printable ASCII characters from '!' to '~' without the two quotes. A byte of 0x80
    // or more fails whichever way char is signed: as a negative value it is not above the space,
    // as a positive one it is not below 0x7f.
    return std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 0x7f && c != '\'' && c != '"'; });
}

// A list of species by name, not empty; a name may repeat (a weight).
std::vector<Species> SpeciesList(const Reader& reader, const toml::node& node, const std::string& key) {
    std::string names;
    for (const SpeciesEntry& entry : SpeciesTable()) names += (names.empty() ? "" : ", ") + std::string(entry.name);
    // The names gathered above serve all three messages, so a species added to the table shows up
    // in them without further change.
    const toml::array& array = reader.Array(node, key, "a list of species: " + names);
    if (array.empty()) reader.Fail(&node, key + " is empty; accepted: one or more of " + names);
    std::vector<Species> list;
    for (const toml::node& item : array) {
        const std::string name = reader.String(item, key);
        const auto species = SpeciesNamed(name);
        if (!species) reader.Fail(&item, key + ": unknown species " + Quoted(name) + "; accepted: " + names);
        // Order and repeats are kept on purpose: a list of A, A, B gives three entries, two of
        // them A, and the repeat is what carries the weight.
        list.push_back(*species);
    }
    return list;
}

// Reads one [[palette]] table, with where as the table's node for problems that have no key to
// point at. The name comes first because later messages quote it, and part comes before season
// because the season check looks at palette.part. Names that clash between palettes are left to
// ReadPalettes.
Palette ReadPalette(const Reader& reader, const toml::table& table, const toml::node& where) {
    reader.OnlyKeys(table, "[[palette]]",
                    {"name", "base", "bands", "alternate_base", "alternate_bands", "alternate_chance", "part", "species",
                     "season"});
    Palette palette;
    const toml::node* name = table.get("name");
    if (name == nullptr) reader.Fail(&where, "[[palette]] without a name; accepted: name = \"a-word\"");
    palette.name = reader.String(*name, "name");
    if (!UsableName(palette.name)) {
        reader.Fail(name, "name " + Quoted(palette.name) +
                              " cannot be typed after --palette; accepted: a word without spaces or quotes, not "
                              "\"random\" and not a number");
    }
    const toml::node* base = table.get("base");
    const toml::node* bands = table.get("bands");
    // Both sides are null tests, so they are equal when both keys are missing and when both are
    // given. One comparison therefore refuses both cases.
    if ((base == nullptr) == (bands == nullptr)) {
        reader.Fail(&where, "palette '" + palette.name +
                                "': give exactly one of base (band L is base x L) and bands (three colours)");
    }
    palette.bands = base != nullptr ? TimesBand(reader.Colour(*base, "base")) : reader.Bands(*bands, "bands");

    const toml::node* alternateBase = table.get("alternate_base");
    const toml::node* alternateBands = table.get("alternate_bands");
    const toml::node* chance = table.get("alternate_chance");
    if (alternateBase != nullptr && alternateBands != nullptr) {
        reader.Fail(alternateBands, "palette '" + palette.name +
                                        "': give one of alternate_base and alternate_bands, not both");
    }
    // The alternate set and its chance come together or not at all. A set without a chance is
    // refused rather than given a default, and so is a chance without a set, which would have no
    // effect.
    if (alternateBase != nullptr || alternateBands != nullptr) {
        palette.hasAlternate = true;
        palette.alternateBands = alternateBase != nullptr ? TimesBand(reader.Colour(*alternateBase, "alternate_base"))
                                                          : reader.Bands(*alternateBands, "alternate_bands");
        if (chance == nullptr) {
            reader.Fail(&where, "palette '" + palette.name +
                                    "': an alternate set needs alternate_chance; accepted: a number from 0 to 1");
        }
        palette.alternateChance = reader.Real(*chance, "alternate_chance", 0.0, 1.0);
    } else if (chance != nullptr) {
        reader.Fail(chance, "alternate_chance without alternate_base or alternate_bands");
    }
    // The part it colours and the species it is for: a palette named for a
    // species or for the trunk is the species' own.
    if (const toml::node* part = table.get("part")) {
        std::string names;
        for (const PalettePartEntry& entry : PalettePartTable()) names += (names.empty() ? "" : ", ") + std::string(entry.name);
        const std::string text = reader.String(*part, "part");
        // begin and end come from separate calls, so the table function has to return a view of
        // the same storage each time. The searches over SeasonTable and OutlineTable rely on the
        // same thing.
        const auto found = std::find_if(PalettePartTable().begin(), PalettePartTable().end(),
                                        [&](const PalettePartEntry& entry) { return entry.name == text; });
        if (found == PalettePartTable().end()) reader.Fail(part, "part: unknown part " + Quoted(text) + "; accepted: " + names);
        palette.part = found->part;
    }
    if (const toml::node* species = table.get("species")) {
        palette.species = SpeciesList(reader, *species, "species");
    }
    // A season's palette colours the crowns in that season's variant.
    if (const toml::node* season = table.get("season")) {
        std::string names;
        for (const SeasonEntry& entry : SeasonTable()) names += (names.empty() ? "" : ", ") + std::string(entry.name);
        const std::string text = reader.String(*season, "season");
        const auto found = std::find_if(SeasonTable().begin(), SeasonTable().end(),
                                        [&](const SeasonEntry& entry) { return entry.name == text; });
        if (found == SeasonTable().end()) reader.Fail(season, "season: unknown season " + Quoted(text) + "; accepted: " + names);
        // Relies on part having been read above. An entry that stands for no season is let through
        // here even for a trunk palette, since it makes the palette no season's own.
        if (found->season != Season::None && palette.part != PalettePart::Crown) {
            reader.Fail(season, "palette '" + palette.name + "': a season's palette colours the crown, not the trunk");
        }
        palette.season = found->season;
    }
    return palette;
}

// The shape parameters of the species, in [species.NAME] tables: each a
// range [min, max] within the parameter's bounds.
void ReadSpeciesShapes(const Reader& reader, const toml::table& tables, TreeStyle& style) {
    // The loop goes over the tables the file gives, not over the species, so a species that is not
    // mentioned keeps the ranges already in style.
    for (const auto& [key, node] : tables) {
        const std::string name = UnescapedFromTomlReader(key.str());
        const auto species = SpeciesNamed(name);
        std::vector<std::string> keys;
        if (species) {
            for (const ShapeKey& shapeKey : SpeciesFor(*species).shapeKeys) keys.emplace_back(shapeKey.key);
        }
        // keys stays empty in two cases, an unknown name and a known species without shape keys,
        // and one refusal covers both. It therefore has to come before species is dereferenced
        // below.
        if (keys.empty()) {
            std::string names;
            for (const SpeciesEntry& entry : SpeciesTable()) {
                if (!entry.shapeKeys.empty()) names += (names.empty() ? "" : ", ") + std::string(entry.name);
            }
            reader.FailAt(&key.source(), "[species." + name + "]: no species with shape keys by that name; accepted: " + names);
        }
        if (!node.is_table()) reader.Fail(&node, "species." + name + ": not a table; accepted: [species." + name + "]");
        const toml::table& table = *node.as_table();
        reader.OnlyKeysOf(table, "[species." + name + "]", keys);
        const std::span<const ShapeKey> shapeKeys = SpeciesFor(*species).shapeKeys;
        // k is the key's position in the species' shapeKeys, and SetRange stores the range under
        // that position. WriteSpeciesShapes reads it back with the same index, so both sides
        // depend on the order of that list.
        for (std::size_t k = 0; k < shapeKeys.size(); ++k) {
            const ShapeKey& shapeKey = shapeKeys[k];
            const toml::node* value = table.get(shapeKey.key);
            // A key left out keeps its current range, so a table may set a single parameter of a
            // species.
            if (value == nullptr) continue;
            const std::string what = "species." + name + "." + std::string(shapeKey.key);
            // A whole parameter goes through IntegerRange, which refuses 2.5 and even 2.0, but is
            // stored as a pair of doubles like the others. The bounds are cast too, which drops a
            // fraction: a low of 1.5 would be checked as 1.
            if (shapeKey.whole) {
                const IntRange range = reader.IntegerRange(*value, what, static_cast<std::int64_t>(shapeKey.low),
                                                           static_cast<std::int64_t>(shapeKey.high));
                style.shapes.SetRange(*species, k, {static_cast<double>(range.min), static_cast<double>(range.max)});
            } else {
                style.shapes.SetRange(*species, k, reader.RealPair(*value, what, shapeKey.low, shapeKey.high));
            }
        }
    }
}

void ReadTrunk(const Reader& reader, const toml::table& trunk, TreeStyle& style) {
    reader.OnlyKeys(trunk, "[trunk]", {"green", "red", "blue", "half_width", "half_width_floor", "half_width_gap"});
    // The bound is 256, not 255, because the channel is the whole part of a number drawn below the
    // upper end: with [30, 256] the draw stays under 256 and the channel can reach 255. Blue below
    // is a fixed channel value and so stops at 255.
    if (const toml::node* node = trunk.get("green")) style.trunkGreen = reader.RealPair(*node, "green", 0.0, 256.0);
    if (const toml::node* node = trunk.get("red")) style.trunkRed = reader.RealPair(*node, "red", 0.0, 256.0);
    if (const toml::node* node = trunk.get("blue")) style.trunkBlue = reader.Integer(*node, "blue", 0, 255);
    if (const toml::node* node = trunk.get("half_width")) {
        // One key sets two fields. RealPair has already ensured that the first factor is not above
        // the second, and that neither is above half the cell size.
        const RealRange factors = reader.RealPair(*node, "half_width", 0.0, 0.5);
        style.halfWidthMinFactor = static_cast<float>(factors.min);
        style.halfWidthMaxFactor = static_cast<float>(factors.max);
    }
    if (const toml::node* node = trunk.get("half_width_floor")) {
        style.halfWidthFloor = reader.Integer(*node, "half_width_floor", 1, 256);
    }
    if (const toml::node* node = trunk.get("half_width_gap")) {
        style.halfWidthGap = reader.Integer(*node, "half_width_gap", 0, 256);
    }
}

// A list of one or more names of a table's rows (layouts, crown forms),
// in their order, each the value field of its row.
template <typename Entry, typename Value>
std::vector<Value> ReadNames(const Reader& reader, const toml::node& node, const std::string& key, const std::string& what,
                             std::span<const Entry> table, Value Entry::*value) {
    // Entry is deduced from the table argument, so the table functions must return a span of const
    // rows. The member pointer says which field of a matching row is collected:
    // &LayoutEntry::layout makes the result a list of layouts.
    std::string names;
    for (const Entry& entry : table) names += (names.empty() ? "" : ", ") + std::string(entry.name);
    const toml::array& array = reader.Array(node, key, "a list of " + what + "s: " + names);
    if (array.empty()) reader.Fail(&node, key + " is empty; accepted: one or more of " + names);
    std::vector<Value> values;
    for (const toml::node& item : array) {
        const std::string name = reader.String(item, key);
        const auto found = std::find_if(table.begin(), table.end(), [&](const Entry& entry) { return entry.name == name; });
        if (found == table.end()) reader.Fail(&item, key + ": unknown " + what + " " + Quoted(name) + "; accepted: " + names);
        // Names are looked up one by one and appended, so the result has the file's order and a
        // name given twice appears twice.
        values.push_back((*found).*value);
    }
    return values;
}

void ReadCrown(const Reader& reader, const toml::table& crown, TreeStyle& style, const toml::node*& randomPalettes) {
    reader.OnlyKeys(crown, "[crown]",
                    {"brightness_shift", "blob_jitter", "blob_jitter_step", "random_palettes", "random_layouts",
                     "random_forms", "random_size_classes"});
    if (const toml::node* node = crown.get("brightness_shift")) {
        style.brightnessShift = reader.IntegerRange(*node, "brightness_shift", -255, 255);
    }
    if (const toml::node* node = crown.get("blob_jitter")) style.blobJitter = reader.IntegerRange(*node, "blob_jitter", -64, 64);
    if (const toml::node* node = crown.get("blob_jitter_step")) {
        style.blobJitterStep = reader.Integer(*node, "blob_jitter_step", 0, 64);
    }
    // Only the node is handed back, because the names can't be resolved yet: they refer to the
    // crown palettes, and a [[palette]] list in the same file may still replace those. ParseStyle
    // calls ReadRandomPalettes once that is settled. Without the key the pointer is null and that
    // step is skipped.
    randomPalettes = crown.get("random_palettes");
    if (const toml::node* node = crown.get("random_layouts")) {
        style.randomLayouts = ReadNames(reader, *node, "random_layouts", "layout", LayoutTable(), &LayoutEntry::layout);
    }
    if (const toml::node* node = crown.get("random_forms")) {
        style.randomCrownForms = ReadNames(reader, *node, "random_forms", "form", CrownFormTable(), &CrownFormEntry::form);
    }
    if (const toml::node* node = crown.get("random_size_classes")) {
        // The upper bound follows the size of the table: five rows give 0 to 4. The two messages
        // below spell out 0 to 4, so they have to change along with the table.
        const std::int64_t last = static_cast<std::int64_t>(SizeClassTable().size()) - 1;
        const toml::array& array = reader.Array(*node, "random_size_classes", "a list of size classes 0 to 4");
        if (array.empty()) reader.Fail(node, "random_size_classes is empty; accepted: one or more of 0 to 4");
        // The style arrives filled with the built-in classes, which the given list replaces rather
        // than extends. The other lists are assigned whole and need no clearing.
        style.randomSizeClasses.clear();
        for (const toml::node& item : array) style.randomSizeClasses.push_back(reader.Integer(item, "random_size_classes", 0, last));
    }
}

// The painting keys: look = "default" | "pixel", outline = "selective" |
// "coloured" | "black" | "none", light = [x, y] (towards the light, x right,
// y down) or an angle in degrees counter-clockwise from the right (135 is the
// upper left), shadow_opacity = 0 .. 1, and contact_shadow = true | false.
void ReadPainting(const Reader& reader, const toml::table& root, TreeStyle& style) {
    // Each painting key is independent and optional; one left out keeps the value already in
    // style. The names for the messages come from the same tables that are searched.
    if (const toml::node* node = root.get("look")) {
        std::string names;
        for (const LookEntry& entry : LookTable()) names += (names.empty() ? "" : ", ") + std::string(entry.name);
        const std::string name = reader.String(*node, "look");
        const auto look = LookNamed(name);
        if (!look) reader.Fail(node, "look: unknown look " + Quoted(name) + "; accepted: " + names);
        style.look = *look;
    }
    if (const toml::node* node = root.get("outline")) {
        std::string names;
        for (const OutlineEntry& entry : OutlineTable()) names += (names.empty() ? "" : ", ") + std::string(entry.name);
        const std::string name = reader.String(*node, "outline");
        const auto found = std::find_if(OutlineTable().begin(), OutlineTable().end(),
                                        [&](const OutlineEntry& entry) { return entry.name == name; });
        if (found == OutlineTable().end()) reader.Fail(node, "outline: unknown outline " + Quoted(name) + "; accepted: " + names);
        style.outline = found->outline;
    }
    if (const toml::node* node = root.get("light")) {
        constexpr double kReach = 1e6;
        const std::string accepted = "[x, y], numbers from -1e6 to 1e6 not both 0 (x right, y down), or an angle "
                                     "in degrees from -360 to 360 (counter-clockwise from the right)";
        // The type of the value picks the form: a bare number is an angle, anything else has to be
        // a list of two numbers.
        if (node->is_integer() || node->is_floating_point()) {
            const double degrees = reader.Real(*node, "light", -360.0, 360.0);
            // The sine is negated because angles run counter-clockwise while y points down. 0
            // gives [1, 0], to the right; 90 gives [0, -1], upwards; 135 gives about [-0.707,
            // -0.707], the upper left. The result has length 1, so the zero test of the other form
            // isn't needed here.
            style.light = {CosDeg(degrees), -SinDeg(degrees)};
        } else {
            const toml::array& array = reader.Array(*node, "light", accepted);
            if (array.size() != 2) reader.Fail(node, "light: " + std::to_string(array.size()) + " values; accepted: " + accepted);
            style.light = {reader.Real(*array.get(0), "light", -kReach, kReach),
                           reader.Real(*array.get(1), "light", -kReach, kReach)};
            // Only the exact zero vector is refused; [0, 0.001] passes. The pair is stored as
            // given, without scaling it to length 1, so code that needs a unit vector has to
            // normalise it.
            if (style.light[0] == 0.0 && style.light[1] == 0.0) {
                reader.Fail(node, "light: [0, 0] points nowhere; accepted: " + accepted);
            }
        }
    }
    // Assigned only when the key is present, because contactShadow has a third state, not set,
    // that leaves the choice to the look. WritePaintingKeys tells the three states apart.
    if (const toml::node* node = root.get("contact_shadow")) style.contactShadow = reader.Boolean(*node, "contact_shadow");
    if (const toml::node* node = root.get("shadow_opacity")) {
        style.shadowOpacity = reader.Real(*node, "shadow_opacity", 0.0, 1.0);
    }
}

// The [[palette]] tables: crown palettes for every species replace the
// built-in ones; palettes named for species or for the trunk replace the
// built-in species palettes; a season's palettes replace the built-in ones
// of that season; each only when the file gives some.
void ReadPalettes(const Reader& reader, const toml::node* node, TreeStyle& read) {
    // A plain value or a single [palette] table is not an array and ends here. An empty array is
    // let past this test, since is_array_of_tables is false for it, and the count test below then
    // reports it as 0 palettes.
    const toml::array* array = node->as_array();
    if (array == nullptr || (!array->empty() && !array->is_array_of_tables())) {
        reader.Fail(node, "palette: accepted: one or more [[palette]] tables");
    }
    // Up to kMaxPalettes crown palettes for every species, and as
    // many of the species' own beside them (checked once sorted), so
    // a printed style of the most crown palettes reads back.
    if (array->empty() || array->size() > 3 * kMaxPalettes) {
        reader.Fail(node, "palette: " + std::to_string(array->size()) + " palettes; accepted: 1 to " +
                              std::to_string(kMaxPalettes) + ", and as many for species or the trunk and as "
                              "many for the seasons");
    }
    // The three groups are collected first and moved into the style only after their counts have
    // been checked. Which group a palette belongs to is known only once its part, species and
    // season have been read.
    std::vector<Palette> crown, own, seasons;
    std::set<std::string> names;
    for (const toml::node& item : *array) {
        Palette palette = ReadPalette(reader, *item.as_table(), item);
        // One set of names covers all three groups, so a season's palette can't share a name with
        // a crown palette of the same file. The name node used for the message exists, as
        // ReadPalette refuses a table without one.
        if (!names.insert(palette.name).second) {
            reader.Fail(item.as_table()->get("name"), "palette name " + Quoted(palette.name) + " given twice");
        }
        const bool general = palette.part == PalettePart::Crown && palette.species.empty();
        // The season is tested first, so a palette with both a season and a species list goes to
        // the seasons. Of the rest, a crown palette without species is general, and one for the
        // trunk or for named species goes to own.
        if (palette.season != Season::None) {
            seasons.push_back(std::move(palette));
        } else {
            (general ? crown : own).push_back(std::move(palette));
        }
    }
    if (seasons.size() > kMaxPalettes) {
        reader.Fail(node, "palette: " + std::to_string(seasons.size()) +
                              " palettes for the seasons; accepted: at most " + std::to_string(kMaxPalettes));
    }
    if (!seasons.empty()) {
        // Replacement is season by season: a file with palettes for one season removes that
        // season's built-in ones and leaves the others. The removal has to come before the append
        // below, or it would delete the new palettes as well.
        std::erase_if(read.seasonPalettes, [&](const Palette& builtIn) {
            return std::any_of(seasons.begin(), seasons.end(),
                               [&](const Palette& given) { return given.season == builtIn.season; });
        });
        for (Palette& palette : seasons) read.seasonPalettes.push_back(std::move(palette));
    }
    if (crown.size() > kMaxPalettes) {
        reader.Fail(node, "palette: " + std::to_string(crown.size()) + " palettes; accepted: 1 to " +
                              std::to_string(kMaxPalettes));
    }
    if (own.size() > kMaxPalettes) {
        reader.Fail(node, "palette: " + std::to_string(own.size()) +
                              " palettes for species or the trunk; accepted: at most " + std::to_string(kMaxPalettes));
    }
    // Unlike the seasons, this list is replaced as a whole: a single trunk palette in the file is
    // enough to drop all the built-in species palettes.
    if (!own.empty()) read.speciesPalettes = std::move(own);
    if (!crown.empty()) {
        read.palettes = std::move(crown);
        // Unless the crown says otherwise, a random cell draws over all of them.
        read.randomPalettes.clear();
        // randomPalettes holds positions in read.palettes, so the old positions mean nothing once
        // that list is replaced. Three given palettes make it 0, 1, 2. ReadRandomPalettes may
        // narrow this afterwards.
        for (std::size_t i = 0; i < read.palettes.size(); ++i) read.randomPalettes.push_back(static_cast<std::int32_t>(i));
    }
    // A name is one word everywhere: a species palette may not take a crown palette's.
    for (const Palette& palette : read.palettes) {
        // The set of names above sees only the file's own palettes. This compares the final lists,
        // so it also catches a new crown palette that takes the name of a built-in species
        // palette. The message points at the whole list, since one of the two may have no place in
        // the file.
        for (const Palette& other : read.speciesPalettes) {
            if (palette.name == other.name) {
                reader.Fail(node, "palette name " + Quoted(palette.name) + " names a crown palette and a species palette");
            }
        }
    }
}

// The crown's random_palettes: the palettes a random cell draws over, by name.
void ReadRandomPalettes(const Reader& reader, const toml::node* randomPalettes, TreeStyle& read) {
    // Must run after ReadPalettes, so that names and positions refer to the final list of crown
    // palettes. Species and season palettes are not searched, so their names are unknown here.
    std::string names;
    for (const Palette& palette : read.palettes) names += (names.empty() ? "" : ", ") + palette.name;
    const toml::array& array = reader.Array(*randomPalettes, "random_palettes", "a list of palette names: " + names);
    if (array.empty()) reader.Fail(randomPalettes, "random_palettes is empty; accepted: one or more of " + names);
    read.randomPalettes.clear();
    for (const toml::node& item : array) {
        const std::string paletteName = reader.String(item, "random_palettes");
        const auto found = std::find_if(read.palettes.begin(), read.palettes.end(),
                                        [&](const Palette& palette) { return palette.name == paletteName; });
        if (found == read.palettes.end()) {
            reader.Fail(&item, "random_palettes: unknown palette " + Quoted(paletteName) + "; accepted: " + names);
        }
        // Stores the position, not the name: with crown palettes A, B and C, the list ["C", "A"]
        // becomes 2, 0. StyleToToml turns the positions back into names.
        read.randomPalettes.push_back(static_cast<std::int32_t>(found - read.palettes.begin()));
    }
}

}  // namespace

// Checks the text in stages: characters, raw scan, TOML syntax, then keys and values. The result
// is built in a local style and moved into the caller's at the very end, so a refusal leaves that
// one unchanged. Refusals found by Reader arrive as a StyleError and leave as a status; other
// exceptions pass through.
Status ParseStyle(std::string_view text, const std::string& name, TreeStyle& style) {
    const Reader reader(name);
    auto refuse = [](std::string line) { return Status{StatusCode::kBadInput, std::move(line)}; };
    try {
        const auto escaped = EscapedForTomlReader(text);
        // The variant holds either the text to parse or the line and column of a character that
        // can't be accepted. Once this branch has returned, the std::get further down is sure to
        // find the text.
        if (const auto* stray = std::get_if<std::pair<std::size_t, std::size_t>>(&escaped)) {
            return refuse(name + ":" + std::to_string(stray->first) + ":" + std::to_string(stray->second) +
                          ": a character of the private-use plane 16; accepted: any other character in strings and "
                          "comments");
        }
        // Scans the text as given, not the escaped one, so the position it reports is the one the
        // user sees in an editor. It comes before the parse, so its message wins when both would
        // refuse.
        if (const auto raw = ScanRaw(text)) {
            return refuse(name + ":" + std::to_string(raw->line) + ":" + std::to_string(raw->column) + ": " + raw->what);
        }
        // Declared outside the inner try because the nodes used from here on, randomPalettes among
        // them, point into this table and need it to outlive the parse.
        toml::table root;
        try {
            root = toml::parse(std::get<std::string>(escaped), name);
        } catch (const toml::parse_error& error) {
            const auto& begin = error.source().begin;
            // The parser's description may quote text from the file, so the escaping is taken back
            // before it is shown, and OneLine keeps the message to a single line.
            return refuse(name + ":" + std::to_string(begin.line) + ":" + std::to_string(begin.column) +
                          ": not TOML: " + OneLine(UnescapedFromTomlReader(error.description())));
        }
        // Starting from the built-in style is what makes each key optional: the readers below
        // assign only what the file gives.
        TreeStyle read = BuiltInStyle();
        reader.OnlyKeys(root, "", {"name", "look", "outline", "light", "shadow_opacity", "contact_shadow", "random_species", "trunk", "crown",
                                   "species", "palette"});
        if (const toml::node* node = root.get("name")) read.name = reader.String(*node, "name");
        ReadPainting(reader, root, read);
        if (const toml::node* node = root.get("random_species")) read.randomSpecies = SpeciesList(reader, *node, "random_species");
        if (const toml::node* node = root.get("species")) {
            if (!node->is_table()) reader.Fail(node, "species: not a table; accepted: [species.NAME] tables");
            ReadSpeciesShapes(reader, *node->as_table(), read);
        }
        if (const toml::node* node = root.get("trunk")) {
            if (!node->is_table()) reader.Fail(node, "trunk: not a table; accepted: [trunk]");
            ReadTrunk(reader, *node->as_table(), read);
        }
        // Crown, palettes and random_palettes are read in this order whatever their order in the
        // file. The palettes reset the random list to cover all of them, and the crown's own
        // choice is then resolved against the new list. With the last two swapped, the choice
        // would be overwritten.
        const toml::node* randomPalettes = nullptr;
        if (const toml::node* node = root.get("crown")) {
            if (!node->is_table()) reader.Fail(node, "crown: not a table; accepted: [crown]");
            ReadCrown(reader, *node->as_table(), read, randomPalettes);
        }
        if (const toml::node* node = root.get("palette")) ReadPalettes(reader, node, read);
        if (randomPalettes != nullptr) ReadRandomPalettes(reader, randomPalettes, read);
        style = std::move(read);
        return Status::Ok();
    } catch (const StyleError& error) {
        return refuse(error.line);
    }
}

// content is filled by the read, before the parse, so the caller has the file's text even when the
// style in it is refused. The style itself changes only on success.
Status ReadStyleFile(const std::string& path, TreeStyle& style, std::string& content) {
    if (Status read = ReadSmallFile(path, kMaxStyleBytes, content); !read) {
        if (read.code() == StatusCode::kTooLarge) {
            // The shift by 20 turns bytes into whole megabytes, rounding down: 2097152 shows as 2.
            // A limit that is not a multiple of 1048576 would be shown too low.
            return {StatusCode::kTooLarge, ShownPath(path) + ": larger than a style file can be (" +
                                               std::to_string(kMaxStyleBytes >> 20) + " MB)"};
        }
        return read.Within(ShownPath(path) + ": cannot read the style file");
    }
    return ParseStyle(content, ShownPath(path), style);
}

namespace {

// Every crown form's name, for the comments.
std::string CrownFormNames() {
    std::string names;
    for (const CrownFormEntry& entry : CrownFormTable()) names += (names.empty() ? "" : ", ") + std::string(entry.name);
    return names;
}

// Every species' name, for the comments.
std::string SpeciesNames() {
    std::string names;
    for (const SpeciesEntry& entry : SpeciesTable()) names += (names.empty() ? "" : ", ") + std::string(entry.name);
    return names;
}

// A TOML basic string: quoted, with backslash, quote and control characters escaped.
std::string TomlString(const std::string& text) {
    // The counterpart of Reader::String. The cast to unsigned matters: where char is signed, a
    // UTF-8 byte such as 0xC3 is negative and would count as a control character. As it is, bytes
    // from 0x80 up are copied unchanged.
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Colour(const Rgb& colour) {
    // Large enough for any three 32-bit values: up to 11 characters each, 6 for brackets, commas
    // and spaces, and the null make 40.
    char text[48];
    std::snprintf(text, sizeof text, "[%d, %d, %d]", colour.red, colour.green, colour.blue);
    return text;
}

// A real as TOML writes it: the shortest text, with ".0" when it would
// otherwise read back as an integer.
template <typename Number>
std::string Real(Number value) {
    // 1 becomes 1.0, while 0.5 and 1e+06 stay as they are, since a point or an exponent already
    // marks a float in TOML.
    std::string shown = ShortestText(value);
    if (shown.find_first_of(".e") == std::string::npos) shown += ".0";
    return shown;
}

// A palette written as a "times band" rule when it is one, else its three colours.
std::optional<Rgb> BaseOf(const std::array<Rgb, 3>& bands) {
    // Exact equality on all three bands. The base form is more than a shorthand: a base of 100
    // makes a top band of 300, which Colour would refuse in a bands list, while base = 100 reads
    // back to the same three bands.
    if (TimesBand(bands[0]) == bands) return bands[0];
    return std::nullopt;
}

std::string BandsText(const std::array<Rgb, 3>& bands) {
    std::string text = "[";
    text += Colour(bands[0]);
    text += ", ";
    text += Colour(bands[1]);
    text += ", ";
    text += Colour(bands[2]);
    text += "]";
    return text;
}

// The painting keys: the look, its outline, the light and the shadows.
void WritePaintingKeys(const TreeStyle& style, std::ostringstream& out) {
    out << "# How the trees are painted: \"default\" (soft blobs) or \"pixel\" (pixel art:\n"
           "# a few clumps lit from one side, few colours, an outline).\n";
    out << "look = " << TomlString(std::string(LookName(style.look))) << "\n";
    out << "# The pixel look's outline: \"selective\" (each part's own dark colour, lighter\n"
           "# along the lit edge), \"coloured\" (each part's own dark colour all round),\n"
           "# \"black\" or \"none\".\n";
    out << "outline = " << TomlString(std::string(OutlineName(style.outline))) << "\n";
    out << "# Where the light comes from (the pixel look's shading, every look's cast\n"
           "# shadow): [x, y] with x to the right and y down ([-1.0, -1.0] is the upper\n"
           "# left), or an angle in degrees counter-clockwise from the right (135 is the\n"
           "# upper left).\n";
    // The light is printed as a vector even if the file gave an angle: 135 comes out as two
    // numbers near -0.707. Reading them back gives the same direction.
    out << "light = [" << Real(style.light[0]) << ", " << Real(style.light[1]) << "]\n";
    out << "# How dark a tree's cast shadow is (--shadow), from 0 (none) to 1 (black);\n"
           "# it falls away from the light.\n";
    out << "shadow_opacity = " << Real(style.shadowOpacity) << "\n";
    out << "# Whether each tree stands on a contact shadow painted under it in the sheet,\n"
           "# when --shadow does not say otherwise (as --shadow contact); left out, the\n"
           "# pixel look's trees do and the default look's do not.\n";
    // An unset value is written as a comment showing what the look does by itself. Printing it as
    // a real key would fix the choice, and a later change of look would no longer affect it.
    if (style.contactShadow) {
        out << "contact_shadow = " << (*style.contactShadow ? "true" : "false") << "\n";
    } else {
        out << "# contact_shadow = " << (StandsOnContactShadow(style) ? "true" : "false") << "\n";
    }
}

// Each species' [species.NAME] table of shape ranges.
void WriteSpeciesShapes(const TreeStyle& style, std::ostream& out) {
    for (const SpeciesEntry& entry : SpeciesTable()) {
        // Species without shape keys get no header, because ReadSpeciesShapes refuses a table for
        // them. The inner loop then has nothing to do.
        if (!entry.shapeKeys.empty()) out << "\n[species." << entry.name << "]\n";
        for (std::size_t k = 0; k < entry.shapeKeys.size(); ++k) {
            const ShapeKey& shapeKey = entry.shapeKeys[k];
            const RealRange& range = style.shapes.Range(entry.species, k);
            out << "# " << shapeKey.meaning << "\n" << shapeKey.key << " = [";
            if (shapeKey.whole) {
                // The stored doubles are cast back so that 3.0 prints as 3: Reader::Integer takes
                // no float, and the printed range has to pass it.
                out << static_cast<std::int32_t>(range.min) << ", " << static_cast<std::int32_t>(range.max);
            } else {
                out << Real(range.min) << ", " << Real(range.max);
            }
            out << "]\n";
        }
    }
}

// One [[palette]] table as a style file gives it.
void WritePalette(const Palette& palette, std::ostream& out) {
    // Writes the keys ReadPalette accepts, leaving out those that would only repeat a default,
    // such as the crown part or no season. The name is assumed usable; it is quoted here but not
    // checked.
    out << "\n[[palette]]\nname = " << TomlString(palette.name) << "\n";
    if (const auto base = BaseOf(palette.bands)) {
        out << "base = " << Colour(*base) << "\n";
    } else {
        out << "bands = " << BandsText(palette.bands) << "\n";
    }
    // The set and its chance are written together because the reader refuses either one alone. The
    // alternate bands choose between base and list on their own, whatever form the main bands
    // took.
    if (palette.hasAlternate) {
        if (const auto base = BaseOf(palette.alternateBands)) {
            out << "alternate_base = " << Colour(*base) << "\n";
        } else {
            out << "alternate_bands = " << BandsText(palette.alternateBands) << "\n";
        }
        out << "alternate_chance = " << Real(palette.alternateChance) << "\n";
    }
    if (palette.part != PalettePart::Crown) out << "part = " << TomlString(std::string(PalettePartName(palette.part))) << "\n";
    if (!palette.species.empty()) {
        out << "species = [";
        for (std::size_t i = 0; i < palette.species.size(); ++i) {
            out << (i == 0 ? "" : ", ") << TomlString(std::string(SpeciesName(palette.species[i])));
        }
        out << "]\n";
    }
    if (palette.season != Season::None) out << "season = " << TomlString(std::string(SeasonName(palette.season))) << "\n";
}

}  // namespace

// Writes the style as a commented file meant to be read by ParseStyle again. The order is partly
// fixed by TOML: a key after a table header belongs to that table, so the name, the painting keys
// and random_species have to come before [trunk]. A new top-level key belongs in that first part
// too.
std::string StyleToToml(const TreeStyle& style) {
    std::ostringstream out;
    out << "# A treesheet style: everything that shapes a tree's look. Give it with\n"
           "# --style FILE; keys left out keep the built-in values shown here.\n\n";
    out << "name = " << TomlString(style.name) << "\n\n";
    WritePaintingKeys(style, out);
    out << "# The kinds of tree a cell may be, of " << SpeciesNames() << ".\n"
           "# One makes every tree that species; more, and each tree draws its own, a\n"
           "# species listed twice drawn twice as often.\n";
    out << "random_species = [";
    for (std::size_t i = 0; i < style.randomSpecies.size(); ++i) {
        out << (i == 0 ? "" : ", ") << TomlString(std::string(SpeciesName(style.randomSpecies[i])));
    }
    out << "]\n\n";
    out << "[trunk]\n"
           "# The trunk's colour: green, then red, each the whole part of a number drawn\n"
           "# from [min, max); blue is fixed. Red 60..79 and green 30..49 is a dark brown.\n";
    out << "green = [" << Real(style.trunkGreen.min) << ", " << Real(style.trunkGreen.max) << "]\n";
    out << "red = [" << Real(style.trunkRed.min) << ", " << Real(style.trunkRed.max) << "]\n";
    out << "blue = " << style.trunkBlue << "\n";
    out << "# Half the trunk's width, and of each root stroke, as factors of the cell\n"
           "# size; the lower bound is raised to half_width_floor and the upper to\n"
           "# lower + half_width_gap.\n";
    out << "half_width = [" << Real(style.halfWidthMinFactor) << ", " << Real(style.halfWidthMaxFactor) << "]\n";
    out << "half_width_floor = " << style.halfWidthFloor << "\n";
    out << "half_width_gap = " << style.halfWidthGap << "\n\n";
    out << "[crown]\n"
           "# Added to every channel of every blob of a tree: how much brighter or darker it is.\n";
    out << "brightness_shift = [" << style.brightnessShift.min << ", " << style.brightnessShift.max << "]\n";
    out << "# Each blob's own brightness: blob_jitter_step times a whole number from the range.\n";
    out << "blob_jitter = [" << style.blobJitter.min << ", " << style.blobJitter.max << "]\n";
    out << "blob_jitter_step = " << style.blobJitterStep << "\n";
    out << "# What a cell left to chance may choose from, in the order drawn.\n";
    out << "random_palettes = [";
    for (std::size_t i = 0; i < style.randomPalettes.size(); ++i) {
        // The entries are positions in style.palettes and are not checked here, so whoever builds
        // a style has to keep them within that list. Names are printed because the reader looks
        // them up by name.
        out << (i == 0 ? "" : ", ") << TomlString(style.palettes[static_cast<std::size_t>(style.randomPalettes[i])].name);
    }
    out << "]\nrandom_layouts = [";
    for (std::size_t i = 0; i < style.randomLayouts.size(); ++i) {
        out << (i == 0 ? "" : ", ") << TomlString(std::string(LayoutName(style.randomLayouts[i])));
    }
    out << "]\n# The pixel look's broad-leaved crowns, drawn among those that suit the\n"
           "# tree's layout: " << CrownFormNames() << ".\n";
    out << "random_forms = [";
    for (std::size_t i = 0; i < style.randomCrownForms.size(); ++i) {
        out << (i == 0 ? "" : ", ") << TomlString(std::string(CrownFormName(style.randomCrownForms[i])));
    }
    out << "]\nrandom_size_classes = [";
    for (std::size_t i = 0; i < style.randomSizeClasses.size(); ++i) {
        out << (i == 0 ? "" : ", ") << style.randomSizeClasses[i];
    }
    out << "]\n";
    out << "\n# Each species' shape: ranges a tree draws its own value from.\n";
    WriteSpeciesShapes(style, out);
    out << "\n# Palettes: the base colour of each of the crown's three bands, lowest first,\n"
           "# before the blob's jitter and the tree's shift. base = [r, g, b] makes band L\n"
           "# base x L (band 3 brightest); bands = [[r, g, b], [r, g, b], [r, g, b]] gives\n"
           "# them one by one. An alternate set (alternate_base or alternate_bands) is taken\n"
           "# by a blob with alternate_chance, which costs one more draw per blob.\n"
           "# A palette with species = [...] is those species' own: their trees draw\n"
           "# their crown palette from their own, not from random_palettes (a bush's\n"
           "# alternate set is its berries or flowers). part = \"trunk\" colours the\n"
           "# trunks of the species named (of every species when none is), darkest\n"
           "# band in the shadow.\n";
    // Pointers avoid copying the palettes; they stay valid because style is const and outlives the
    // call. The crown palettes keep their order, so after reading the text back, each has the same
    // position that randomPalettes refers to.
    std::vector<const Palette*> all;
    for (const Palette& palette : style.palettes) all.push_back(&palette);
    for (const Palette& palette : style.speciesPalettes) all.push_back(&palette);
    // The seasons' palettes only when they are not the built-in ones, so a
    // style that keeps those prints as it did before they were kept.
    if (style.seasonPalettes != BuiltInStyle().seasonPalettes) {
        // When they are left out, reading the text back still yields them, because ParseStyle
        // starts from BuiltInStyle. When they are written, each season present replaces the
        // built-in palettes of that season.
        for (const Palette& palette : style.seasonPalettes) all.push_back(&palette);
    }
    for (const Palette* palette : all) WritePalette(*palette, out);
    return out.str();
}

std::string ContentHash(std::string_view content) {
    // FNV-1a, 64 bits: stable across runs and machines.
    std::uint64_t hash = 14695981039346656037ull;
    // Each byte is mixed in before the multiplication, which makes this the 1a variant; the other
    // order gives different hashes. The product wraps modulo 2^64, as unsigned arithmetic defines.
    // Empty content skips the loop and yields the starting value.
    for (char c : content) {
        // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed and
        // flip the upper 56 bits, so the hash would differ between platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    // Sixteen hexadecimal digits and the null. The value is padded with zeros, so the result has
    // the same length for every content.
    char text[17] = {};
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace treesheet
