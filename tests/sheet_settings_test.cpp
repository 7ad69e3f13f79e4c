// Grid geometry derived from the settings.
#include "generator/sheet_settings.h"

#include <gtest/gtest.h>

namespace treesheet {
namespace {

// Both counts are the number of cells that start inside the sheet, so a cut last cell still
// counts: at width 100 and cell size 33.3, columns start at 0, 33.3, 66.6 and 99.9, which makes 4.
TEST(SheetSettingsTest, GridFollowsCellStarts) {
    struct Case {
        std::int32_t width, height;
        float cellSize;
        std::int32_t columns, rows;
    };
    const Case cases[] = {
        {1024, 512, 64.0f, 16, 8},  // defaults: 128 cells
        {1000, 512, 64.0f, 16, 8},  // last column starts at 960 and is cut to 40
        {1025, 513, 64.0f, 17, 9},
        {64, 64, 64.0f, 1, 1},
        {100, 7, 33.3f, 4, 1},
        {5, 5, 1.0f, 5, 5},
    };
    for (const Case& c : cases) {
        SheetSettings settings;
        settings.sheetWidth = c.width;
        settings.sheetHeight = c.height;
        settings.cellSize = c.cellSize;
        EXPECT_EQ(ColumnCount(settings), c.columns) << c.width << " / " << c.cellSize;
        EXPECT_EQ(RowCount(settings), c.rows) << c.height << " / " << c.cellSize;
    }
}

TEST(SheetSettingsTest, CellFrameTruncates) {
    SheetSettings settings;
    const CellFrame frame = MakeCellFrame(settings, 3, 2);
    EXPECT_EQ(frame.left, 192);
    EXPECT_EQ(frame.top, 128);
    EXPECT_EQ(frame.centreX, 224);
    EXPECT_EQ(frame.centreY, 160);

    // A fractional size shows how positions become whole pixels: rounding to nearest would put the
    // centres at 61 and 142, not 60 and 141.
    settings.cellSize = 40.5f;
    const CellFrame odd = MakeCellFrame(settings, 1, 3);
    EXPECT_EQ(odd.left, 40);      // 40.5
    EXPECT_EQ(odd.top, 121);      // 121.5
    EXPECT_EQ(odd.centreX, 60);   // 60.75
    EXPECT_EQ(odd.centreY, 141);  // 141.75
}

// Settings are equal when they paint the same trees: every field, and the
// style by what it holds, not by where it lies.
TEST(SheetSettingsTest, EqualSettingsCompareTheirStylesByValue) {
    const SheetSettings defaults;
    SheetSettings copied = defaults;
    copied.style = std::make_shared<const TreeStyle>(BuiltInStyle());
    // Were both to share one style object, comparing pointers would pass too and the next check
    // would prove nothing.
    ASSERT_NE(copied.style.get(), defaults.style.get());
    EXPECT_TRUE(copied == defaults);

    TreeStyle paler = BuiltInStyle();
    paler.trunkBlue = 1;
    SheetSettings restyled = defaults;
    restyled.style = std::make_shared<const TreeStyle>(paler);
    EXPECT_FALSE(restyled == defaults);

    // The unary plus turns each lambda into a plain function pointer; without it every lambda has
    // its own type and the braced list has no common element type to deduce.
    for (auto change : {+[](SheetSettings& s) { s.sheetWidth = 1000; }, +[](SheetSettings& s) { s.sheetHeight = 7; },
                        +[](SheetSettings& s) { s.cellSize = 64.5f; }, +[](SheetSettings& s) { s.paletteChoice = 0; },
                        +[](SheetSettings& s) { s.crownLayoutChoice = 1; },
                        +[](SheetSettings& s) { s.crownSizeChoice = 2; },
                        +[](SheetSettings& s) { s.blobShapeChoice = 1; }}) {
        // Each pass starts from a fresh copy, so exactly one field differs and a field left out of
        // the comparison cannot hide behind an earlier change.
        SheetSettings changed = defaults;
        change(changed);
        EXPECT_FALSE(changed == defaults);
        EXPECT_TRUE(changed != defaults);
    }
}

}  // namespace
}  // namespace treesheet
