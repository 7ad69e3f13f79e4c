// The run sequence from the plan to the keyed-out image.
#include "generator/sheet_run.h"

#include "generator/pixel_painter.h"
#include "generator/species_tree.h"
#include "generator/trunk_painter.h"

namespace treesheet {

// Needs the surface to itself before the first cell: the normal layer is taken off for the colour
// fill and put back before its own fill.
void PaintBackground(DrawingSurface& surface, const SheetSettings& settings) {
    // The background has no surface: under it the normal layer holds the key
    // colour too, so that every layer is keyed out where the sheet is.
    std::uint32_t* normals = surface.NormalLayer();
    surface.SetNormalLayer(nullptr);
    surface.Clear();
    // Must match kKeyColour in all three channels, because KeyedOut compares exactly: a fill of
    // 255, 0, 254 would stay visible.
    surface.SetColour(255, 0, 255);
    surface.FillRect(0.0f, 0.0f, static_cast<float>(settings.sheetWidth),
                     static_cast<float>(settings.sheetHeight));
    surface.SetNormalLayer(normals);
    surface.FillNormalLayer(0xFF000000u | kKeyColour);
}

CrownStyle PaintDefaultLookTree(DrawingSurface& surface, RandomSource& random, const CellFrame& frame,
                                const SheetSettings& settings, const SpeciesEntry& species, double swayAtTop) {
    if (species.form != nullptr) return PaintSpeciesTree(surface, random, frame, settings, species, swayAtTop);
    // Trunk before crown, the order in which CellSkipper::SkipCell walks the draws. The trunk's
    // palette is known only from its painter, so it is added to the crown's style afterwards for
    // the record.
    const TrunkColour trunk = PaintTrunk(surface, random, frame, settings);
    CrownStyle style = PaintCrown(surface, random, frame, settings, swayAtTop);
    style.speciesTrunkPalette = trunk.palette;
    return style;
}

CellRecord PaintCell(DrawingSurface& surface, RandomSource& random, const SheetSettings& settings,
                     std::int32_t column, std::int32_t row, double swayAtTop, const TreeVariant& variant) {
    const CellFrame frame = MakeCellFrame(settings, column, row);
    const std::int32_t clipEdge = CellEdge(settings);
    // Position and edge are truncated separately, so a fractional cell size can leave gaps: at
    // 64.5, column 1 covers pixels 64 to 127 and column 2 starts at 129, leaving 128 in the key
    // colour.
    surface.SetClip(frame.left, frame.top, clipEdge, clipEdge);
    // Copied before the species draw moves random on, so a variant's seed comes from the cell's
    // start and takes no draw from the sequence.
    const RandomSource cellStart = random;
    const SpeciesEntry& species = SpeciesFor(ChooseSpecies(random, settings.Style()));
    if (!variant.IsStill()) {
        // The command line refuses variants to a look without a painter of them.
        const VariantPainter paint = VariantPainterOf(settings.Style().look);
        const VariantCell cell{surface, random, frame, settings, species, variant, swayAtTop, VariantSeed(cellStart)};
        const CrownStyle style = paint(cell);
        surface.SetRotation(0.0f);
        surface.ResolveNormals();
        return {column, row, frame, style};
    }
    // Tested before the look, so a species with a form goes to PaintSpeciesTree in the pixel look
    // too; only species without one reach PaintPixelTree.
    if (species.form != nullptr) {
        const CrownStyle style = PaintSpeciesTree(surface, random, frame, settings, species, swayAtTop);
        surface.ResolveNormals();
        return {column, row, frame, style};
    }
    if (settings.Style().look == TreeLook::Pixel) {
        const CrownStyle style = PaintPixelTree(surface, random, frame, settings, swayAtTop);
        surface.ResolveNormals();
        return {column, row, frame, style};
    }
    const CrownStyle style = PaintDefaultLookTree(surface, random, frame, settings, species, swayAtTop);
    surface.SetRotation(0.0f);
    // The shapes' normals where each shows, once the cell's shapes are all down.
    surface.ResolveNormals();
    return {column, row, frame, style};
}

std::optional<CellRecord> PaintPlannedCell(DrawingSurface& surface, const SheetSettings& settings,
                                           const SheetPlan& plan, std::int32_t column, std::int32_t row,
                                           double swayAtTop, const TreeVariant& variant) {
    // A copy, so the plan stays unchanged and the same cell can be painted again.
    RandomSource random = plan.StartOf(column, row);
    const CellRecord record = PaintCell(surface, random, settings, column, row, swayAtTop, variant);
    // Compares whole generator states. With 8 rows, cell (0, 7) must end where (1, 0) starts. On a
    // mismatch the cell's pixels are already on the surface.
    if (!(random == plan.EndOf(column, row))) return std::nullopt;
    return record;
}

std::string OffPlanText(std::int32_t column, std::int32_t row) {
    return "the random draws of cell (" + std::to_string(column) + ", " + std::to_string(row) +
           ") did not end where the sheet's plan puts the next cell";
}

// Needs a whole plan: the draws run on from plan.seed, and the plan serves only to check each
// cell's end.
SheetRun PaintSheet(const SheetSettings& settings, const SheetPlan& plan, DrawingSurface& surface,
                    const CellPainted& onCell) {
    SheetRun run;
    SeedAndWarmUp(run.random, plan.seed);
    PaintBackground(surface, settings);
    run.cells.reserve(plan.cellStarts.size());
    // Column by column, each column from its top cell down.
    for (std::int32_t column = 0; column < plan.columns; ++column) {
        for (std::int32_t row = 0; row < plan.rows; ++row) {
            const CellRecord record = PaintCell(surface, run.random, settings, column, row);
            if (!(run.random == plan.EndOf(column, row))) {
                // Later cells would start from the wrong draws, so the run ends here; this record
                // goes neither into cells nor to onCell.
                run.offPlan = record;
                return run;
            }
            run.cells.push_back(record);
            if (onCell) onCell(record, surface);
        }
    }
    return run;
}

SheetRun GenerateSheet(const SheetSettings& settings, std::uint32_t seed, RgbaImage& image,
                       const CellPainted& onCell) {
    image = RgbaImage(settings.sheetWidth, settings.sheetHeight);
    DrawingSurface surface(image.pixels.data(), image.width, image.height);
    SheetRun run = PaintSheet(settings, PlanSheet(settings, seed), surface, onCell);
    // Runs after a stopped run too, so the caller must ask PlanHeld before using the image. During
    // onCell the background is still magenta.
    KeyOutBackground(image);
    return run;
}

void KeyOutBackground(RgbaImage& image) { KeyOutPixels(image.pixels.data(), image.pixels.size()); }

// Works in place, and count is in pixels, not bytes. 0xFFFF00FF becomes 0, while 0xFFFF00FE is
// kept; a second pass changes nothing.
void KeyOutPixels(std::uint32_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) pixels[i] = KeyedOut(pixels[i]);
}

}  // namespace treesheet
