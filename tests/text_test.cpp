// Text shown in messages: every character that would not show, or would
// turn the line around, is written as an escape the reader can see.
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

#include "input/palette_file.h"
#include "tests/clean_line.h"

namespace treesheet {
namespace {

TEST(TextTest, InvisibleCharactersAreShownEscaped) {
    struct Case {
        std::string given, shown;
    };
    const Case cases[] = {
        {"\xef\xbb\xbf" "ff0000", "\\uFEFFff0000"},        // a byte-order mark
        {"a\xe2\x80\x8b" "b", "a\\u200Bb"},                // a zero-width space
        {"evil\xe2\x80\xae" "gpj.exe", "evil\\u202Egpj.exe"},  // right-to-left override
        {"x\xe2\x81\xa6y", "x\\u2066y"},                   // a direction isolate
        {"soft\xc2\xad" "hyphen", "soft\\u00ADhyphen"},
        {"c1\xc2\x85", "c1\\u0085"},                       // a C1 control (next line)
        {"B\xc3\xa4ume \xf0\x9f\x8c\xb2", "B\xc3\xa4ume \xf0\x9f\x8c\xb2"},  // letters and emoji as they are
        {"tab\there", "tab\\x09here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(Quoted(c.given), "'" + c.shown + "'");
        EXPECT_EQ(ShownPath(c.given), c.shown);
    }
}

TEST(TextTest, ALibrarysMessageIsOneVisibleLine) {
    EXPECT_EQ(OneLine("saw '\xef\xbb\xbf'\nat\tthe end\r\n"), "saw '\\uFEFF' at the end");
    EXPECT_TRUE(testing::IsOneCleanLine(OneLine("a\xe2\x80\xae" "b\xc2\x9b[31m")));
    EXPECT_FALSE(testing::IsOneCleanLine("a\xe2\x80\xae" "b"));
}

TEST(TextTest, APaletteFileWithAByteOrderMarkSaysSo) {
    PaletteColours colours;
    const auto problem = ParsePaletteText(PaletteFileKind::kHex, "\xef\xbb\xbf" "ff0000\n", "p.hex", colours);
    ASSERT_FALSE(problem.ok());
    EXPECT_NE(problem.Message().find("'\\uFEFFff0000'"), std::string::npos) << problem.Message();
    EXPECT_TRUE(testing::IsOneCleanLine(problem.Message())) << problem.Message();
}

}  // namespace
}  // namespace treesheet
