// Builds the atlas JSON with nlohmann-json. The cells are painted column by
// column, but tools that slice a sheet into a grid count row by row, so the
// frames are named and listed in that order.
#include "app/atlas.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "generator/style_tables.h"

namespace treesheet {

std::string FrameName(std::size_t index, std::size_t frameCount) {
    const std::size_t largest = frameCount > 0 ? frameCount - 1 : 0;
    const std::size_t width = std::max<std::size_t>(3, std::to_string(largest).size());
    std::string digits = std::to_string(index);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return "tree_" + digits;
}

std::string AtlasImageReference(const std::string& pngPath, const std::string& atlasPath) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path png = fs::absolute(pngPath, error).lexically_normal();
    const fs::path atlas = fs::absolute(atlasPath, error).lexically_normal();
    // The same folder may be spelled differently (through a link, say); once
    // both files exist, equivalent() sees through that.
    const bool sameFolder = png.parent_path() == atlas.parent_path() ||
                            fs::equivalent(png.parent_path(), atlas.parent_path(), error);
    return sameFolder ? png.filename().string() : png.string();
}

std::string BuildAtlasJson(const SheetSettings& settings, std::uint32_t seed,
                           const std::vector<CellRecord>& cells, const std::string& image) {
    using Json = nlohmann::ordered_json;
    const std::int32_t columns = ColumnCount(settings);
    const std::int32_t rows = RowCount(settings);
    const auto frameCount = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    // A cell's clip square has the edge trunc(cellSize); the sheet's right and
    // bottom edges cut the last column and row to what is visible.
    const std::int32_t edge = TruncToInt(settings.cellSize);
    const double halfCell = static_cast<double>(settings.cellSize) / 2.0;

    std::vector<const CellRecord*> ordered;
    ordered.reserve(cells.size());
    for (const CellRecord& cell : cells) ordered.push_back(&cell);
    std::stable_sort(ordered.begin(), ordered.end(), [](const CellRecord* a, const CellRecord* b) {
        return a->row != b->row ? a->row < b->row : a->column < b->column;
    });

    Json frames = Json::object();
    for (const CellRecord* cell : ordered) {
        const CellFrame& frame = cell->frame;
        const std::int32_t width = std::min(edge, settings.sheetWidth - frame.left);
        const std::int32_t height = std::min(edge, settings.sheetHeight - frame.top);
        // The pivot sits where the trunk meets the ground, as a fraction of
        // the frame; in a row cut short by the sheet's edge it may exceed 1.
        const double trunkBottom = frame.centreY + halfCell - 4.0;
        const auto index = static_cast<std::size_t>(cell->row) * static_cast<std::size_t>(columns) +
                           static_cast<std::size_t>(cell->column);
        frames[FrameName(index, frameCount)] = {
            {"frame", {{"x", frame.left}, {"y", frame.top}, {"w", width}, {"h", height}}},
            {"rotated", false},
            {"trimmed", false},
            {"spriteSourceSize", {{"x", 0}, {"y", 0}, {"w", width}, {"h", height}}},
            {"sourceSize", {{"w", width}, {"h", height}}},
            {"pivot",
             {{"x", (frame.centreX - frame.left) / static_cast<double>(width)},
              {"y", (trunkBottom - frame.top) / static_cast<double>(height)}}},
            {"column", cell->column},
            {"row", cell->row},
            {"sizeClass", cell->style.sizeClass},
            {"layout", LayoutName(cell->style.layout)},
            {"palette", settings.Style().palettes[static_cast<std::size_t>(cell->style.palette)].name},
            {"blobShape", BlobShapeFor(cell->style.blobShape).name},
        };
    }

    const Json atlas = {
        {"frames", frames},
        {"meta",
         {{"app", "treesheet"},
          {"version", TREESHEET_VERSION},
          {"image", image},
          {"format", "RGBA8888"},
          {"size", {{"w", settings.sheetWidth}, {"h", settings.sheetHeight}}},
          {"scale", "1"},
          {"seed", seed},
          {"cellSize", settings.cellSize},
          {"columns", columns},
          {"rows", rows}}},
    };
    return atlas.dump(2) + "\n";
}

}  // namespace treesheet
