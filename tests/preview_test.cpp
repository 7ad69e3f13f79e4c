// The GIF preview's timing as an independent reader sees it: no frame shorter
// than the 2 hundredths browsers honour, and the loop as long as the rate says.
#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "output/output_stream.h"
#include "output/preview.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

// The delays of a GIF's frames in hundredths, as ImageMagick reads them.
std::vector<int> GifDelays(const std::string& gif) {
    testing::TempFolder folder;
    testing::WriteFile(folder.File("p.gif"), gif);
    const testing::ProcessResult listed =
        testing::RunProcess({"/usr/bin/identify", "-format", "%T\n", folder.File("p.gif")});
    EXPECT_EQ(listed.exitStatus, 0) << listed.standardError;
    std::vector<int> delays;
    std::istringstream lines(listed.standardOutput);
    for (int delay = 0; lines >> delay;) delays.push_back(delay);
    return delays;
}

TEST(PreviewTest, GifFramesLastAtLeastTwoHundredthsAndTheLoopKeepsItsLength) {
    struct Case {
        int frames, fps;
    };
    for (const Case c : {Case{8, 8}, Case{6, 12}, Case{8, 30}, Case{8, 50}, Case{8, 60}, Case{2, 60}, Case{64, 60},
                         Case{3, 55}}) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames at " + std::to_string(c.fps) + " fps");
        // Frames that differ, so no reader could fold them into one.
        std::vector<RgbaImage> frames;
        for (int f = 0; f < c.frames; ++f) {
            RgbaImage frame(4, 4);
            frame.pixels.assign(frame.pixels.size(), 0xFF000000u | static_cast<std::uint32_t>(f * 3));
            frames.push_back(frame);
        }
        MemoryStream gif;
        ASSERT_TRUE(WritePreview(PreviewFormat::kGif, frames, c.fps, gif).ok());
        const std::vector<int> delays = GifDelays(std::string(gif.buffer.begin(), gif.buffer.end()));
        ASSERT_FALSE(delays.empty());
        for (int delay : delays) EXPECT_GE(delay, 2);
        // The loop's length in milliseconds (as the other formats write it),
        // then to the nearest hundredth.
        const int loopMs = (c.frames * 1000 + c.fps / 2) / c.fps;
        const int loop = std::max(2, (loopMs + 5) / 10);
        EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), 0), loop);
        // Up to 50 frames a second every frame is shown.
        if (c.fps <= 50) {
            EXPECT_EQ(static_cast<int>(delays.size()), c.frames);
        }
    }
}

}  // namespace
}  // namespace treesheet
