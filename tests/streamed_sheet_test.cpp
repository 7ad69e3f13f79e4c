// The headless fast path must write exactly the bytes of the literal run
// sequence followed by the encoder, keep the records painting returned, and
// refuse to write a sheet whose cells end off the plan.
#include "sheet/streamed_sheet.h"

#include <gtest/gtest.h>

#include <thread>

#include "output/png_writer.h"
#include "sheet/sheet_painter.h"
#include "sheet/square_sheet.h"
#include "sheet/png_beside.h"

namespace treesheet {
namespace {

SheetSettings With(std::int32_t width, std::int32_t height, float cellSize,
                   void (*change)(SheetSettings&) = nullptr) {
    SheetSettings settings;
    settings.sheetWidth = width;
    settings.sheetHeight = height;
    settings.cellSize = cellSize;
    if (change != nullptr) change(settings);
    return settings;
}

TEST(StreamedSheetTest, SameBytesAndRecordsAsTheLiteralRun) {
    struct Case {
        const char* name;
        SheetSettings settings;
        std::uint32_t seed;
    };
    const Case cases[] = {
        {"defaults", SheetSettings{}, 1},
        {"defaults, another seed", SheetSettings{}, 4000000000u},
        {"cut last column and row", With(1000, 300, 64.0f), 7},
        {"fractional cells leave gap rows", With(300, 250, 40.5f), 3},
        {"tilted blobs", With(256, 192, 64.0f, [](SheetSettings& s) { s.blobShapeChoice = 2; }), 5},
        {"ellipses, pinned pale cones", With(192, 128, 64.0f, [](SheetSettings& s) {
             s.blobShapeChoice = 1;
             s.paletteChoice = 3;
             s.crownLayoutChoice = 2;
         }), 6},
        {"one cell", With(64, 64, 64.0f), 9},
        {"big cells", With(333, 250, 100.0f), 11},
        // Small cells reach the layer depth's floor of 8 and its cap.
        {"cells of 8", With(96, 64, 8.0f), 12},
        {"cells of 12.5", With(100, 75, 12.5f), 13},
        {"cells of 20", With(120, 100, 20.0f, [](SheetSettings& s) { s.crownSizeChoice = 0; }), 14},
        {"cells of 1", With(9, 7, 1.0f), 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbaImage image;
        const SheetRun literal = GenerateSheet(c.settings, c.seed, image);
        ASSERT_TRUE(literal.PlanHeld());
        MemoryStream plain;
        ASSERT_TRUE(WritePng(image, 5, plain));

        const SheetPlan plan = PlanSheet(c.settings, c.seed);
        EXPECT_EQ(literal.random, plan.end);
        std::vector<CellRecord> fastCells;
        MemoryStream fast;
        ASSERT_TRUE(WriteSheetPng(c.settings, plan, SheetLayout(c.settings, {}), 5, fast, fastCells));
        EXPECT_EQ(fast.buffer, plain.buffer);
        // Full records, in painting order: position, frame and style.
        EXPECT_EQ(fastCells, literal.cells);
        ASSERT_EQ(fastCells.size(), static_cast<std::size_t>(plan.columns) * plan.rows);
        for (std::size_t i = 0; i < fastCells.size(); ++i) {
            EXPECT_EQ(fastCells[i].column, static_cast<std::int32_t>(i) / plan.rows);
            EXPECT_EQ(fastCells[i].row, static_cast<std::int32_t>(i) % plan.rows);
        }
    }
}

// A plan that disagrees with painting (here: one cell's start moved by one
// step) is a program fault: nothing may be written as if it were the sheet.
TEST(StreamedSheetTest, ACellOffThePlanIsAnInternalError) {
    const SheetSettings settings = With(256, 128, 64.0f);
    SheetPlan plan = PlanSheet(settings, 21);
    plan.cellStarts[2].Step();  // cell (0, 1) now ends off the plan, and (1, 0) starts off it
    std::vector<CellRecord> cells;
    MemoryStream out;
    const Status status = WriteSheetPng(settings, plan, SheetLayout(settings, {}), 5, out, cells);
    EXPECT_EQ(status.code(), StatusCode::kInternal);
    EXPECT_NE(status.Message().find("cell (0, 1)"), std::string::npos) << status.Message();
    EXPECT_TRUE(cells.empty());

    // The literal run checks the same seam.
    RgbaImage image(256, 128);
    DrawingSurface surface(image.pixels.data(), 256, 128);
    const SheetRun run = PaintSheet(settings, plan, surface);
    ASSERT_FALSE(run.PlanHeld());
    EXPECT_EQ(run.offPlan->column, 0);
    EXPECT_EQ(run.offPlan->row, 1);
}

// Every painter that checks the seam reports an off-plan cell in the same
// words, naming the lowest such cell: the streamed writer, the whole sheet
// on two threads, and a sheet of squares (whose tree is cell (1, 0), whose
// start the changed plan moved).
TEST(StreamedSheetTest, EveryPainterTellsOfACellOffThePlanInOneWording) {
    const SheetSettings settings = With(256, 128, 64.0f);
    auto plan = std::make_shared<SheetPlan>(PlanSheet(settings, 21));
    plan->cellStarts[2].Step();

    std::vector<CellRecord> cells;
    MemoryStream out;
    const Status streamed = WriteSheetPng(settings, *plan, SheetLayout(settings, {}), 5, out, cells);
    RgbaImage image;
    const Status whole = PaintSheetOnTwoThreads(settings, *plan, image, cells);
    SquareSheet squares;
    const Status square = PaintSquareSheet(settings, {{plan, 1, 0}}, 4, 2.0, 4, squares);

    for (const Status* status : {&streamed, &whole}) {
        EXPECT_EQ(status->code(), StatusCode::kInternal);
        EXPECT_EQ(status->Message(), "internal error (" + OffPlanText(0, 1) + ")");
    }
    EXPECT_EQ(square.code(), StatusCode::kInternal);
    EXPECT_EQ(square.Message(), "internal error (" + OffPlanText(1, 0) + ")");
}

// The sheet written beside another task (a paced window) is the headless
// sheet, byte for byte, laid out and bled or not; the task runs on this
// thread meanwhile; a plan that disagrees with painting writes nothing.
TEST(StreamedSheetTest, WrittenBesideAnotherTaskItIsTheSameSheet) {
    const SheetSettings settings = With(300, 250, 40.5f);
    const SheetPlan plan = PlanSheet(settings, 8);
    for (const LayoutOptions& options : {LayoutOptions{}, LayoutOptions{true, 2, 3, 1, true}}) {
        const SheetLayout layout(settings, options);
        std::vector<CellRecord> headlessCells;
        MemoryStream headless;
        ASSERT_TRUE(WriteSheetPng(settings, plan, layout, 5, headless, headlessCells));
        std::vector<CellRecord> cells;
        MemoryStream beside;
        std::thread::id ranOn;
        ASSERT_TRUE(WriteSheetPngBeside(settings, plan, layout, 5, beside, cells,
                                        [&] { ranOn = std::this_thread::get_id(); }));
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        EXPECT_EQ(beside.buffer, headless.buffer);
        EXPECT_EQ(cells, headlessCells);
    }
    SheetPlan offPlan = plan;
    offPlan.cellStarts[3].Step();
    std::vector<CellRecord> cells;
    MemoryStream out;
    bool ran = false;
    const Status status =
        WriteSheetPngBeside(settings, offPlan, SheetLayout(settings, {}), 5, out, cells, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(status.code(), StatusCode::kInternal);
    EXPECT_NE(status.Message().find("cell (0, 2)"), std::string::npos) << status.Message();
    EXPECT_TRUE(cells.empty());
}

}  // namespace
}  // namespace treesheet
