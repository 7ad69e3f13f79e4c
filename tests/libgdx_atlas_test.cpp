// The libGDX atlas: one page, the sheet, and a region per frame named as in
// the JSON atlas, with the frame's rectangle.
#include "atlas/libgdx_atlas.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/sheet_fixture.h"

namespace treesheet {
namespace {

using namespace std::string_literals;

// One region per frame, named as in the hash, with the frame's rectangle,
// its whole size as the original and no offset.
TEST(LibgdxAtlasTest, OnePageAndARegionPerFrame) {
    for (const testing::SheetCase& sheetCase : {testing::kPlainSheet, testing::kLaidOutSheet, testing::kCutSheet}) {
        SCOPED_TRACE(sheetCase.name);
        const SheetDescription sheet = testing::MakeFixtureSheet(sheetCase, 8u, "trees.png").description;
        MemoryStream out;
        ASSERT_TRUE(WriteLibgdxAtlas(sheet, out).ok());
        std::istringstream lines(std::string(out.buffer.begin(), out.buffer.end()));
        std::vector<std::string> got;
        for (std::string line; std::getline(lines, line);) got.push_back(line);

        std::vector<std::string> expected{"", "trees.png",
                                          "size: " + std::to_string(sheet.imageWidth) + "," +
                                              std::to_string(sheet.imageHeight),
                                          "format: RGBA8888", "filter: Nearest,Nearest", "repeat: none"};
        for (const FrameDescription& f : sheet.frames) {
            const std::string size = std::to_string(f.width) + ", " + std::to_string(f.height);
            for (const std::string& line :
                 {f.name, "  rotate: false"s, "  xy: " + std::to_string(f.x) + ", " + std::to_string(f.y),
                  "  size: " + size, "  orig: " + size, "  offset: 0, 0"s, "  index: -1"s}) {
                expected.push_back(line);
            }
        }
        EXPECT_EQ(got, expected);
    }
    // A name that would end the page's line is refused, nothing written.
    SheetDescription sheet = testing::MakeFixtureSheet(testing::kPlainSheet, 8u, "two\nlines.png").description;
    MemoryStream out;
    EXPECT_EQ(WriteLibgdxAtlas(sheet, out).code(), StatusCode::kCannotDescribe);
    EXPECT_TRUE(out.buffer.empty());
}

}  // namespace
}  // namespace treesheet
