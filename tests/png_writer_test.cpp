// The PNG writer: a round trip through libpng's reader, the chunk list, and
// the failure paths of the atomic save (nothing partial, nothing lost).
#include "platform/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// A small asymmetric image: a flip or a channel swap shows up as a mismatch.
RgbaImage AsymmetricImage() {
    RgbaImage image(3, 2);
    image.pixels = {0xFFFF0000u, 0xFF00FF00u, 0x00000000u,   // red, green, transparent
                    0xFF0000FFu, 0x80123456u, 0xFFFFFFFFu};  // blue, half alpha, white
    return image;
}

std::vector<std::string> ChunkTypes(const std::vector<unsigned char>& png) {
    std::vector<std::string> types;
    std::size_t at = 8;
    while (at + 8 <= png.size()) {
        const std::uint32_t length = static_cast<std::uint32_t>(png[at]) << 24 | png[at + 1] << 16 |
                                     png[at + 2] << 8 | png[at + 3];
        types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
        at += 12 + length;
    }
    return types;
}

TEST(PngWriterTest, RoundTripThroughLibpng) {
    MemoryStream stream;
    ASSERT_TRUE(WritePng(AsymmetricImage(), 5, stream));
    const std::vector<unsigned char>& png = stream.buffer;

    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    // IHDR: width 3, height 2, depth 8, colour type 6, compression 0, filter 0, interlace 0.
    const unsigned char ihdr[] = {0, 0, 0, 3, 0, 0, 0, 2, 8, 6, 0, 0, 0};
    EXPECT_EQ(std::memcmp(png.data() + 16, ihdr, sizeof ihdr), 0);
    const std::vector<std::string> chunks = ChunkTypes(png);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front(), "IHDR");
    EXPECT_EQ(chunks.back(), "IEND");
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i], "IDAT");

    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, png.data(), png.size()));
    EXPECT_EQ(decoded.width, 3u);
    EXPECT_EQ(decoded.height, 2u);
    decoded.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(decoded));
    ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, rgba.data(), 0, nullptr));
    const std::vector<unsigned char> expected = {255, 0, 0, 255, 0,    255,  0,    255, 0,   0,   0,   0,
                                                 0,   0, 255, 255, 0x12, 0x34, 0x56, 0x80, 255, 255, 255, 255};
    EXPECT_EQ(rgba, expected);
}

// Takes a fixed number of bytes, then refuses.
class FailingStream : public OutputStream {
public:
    explicit FailingStream(std::size_t capacity) : capacity_(capacity) {}
    bool Write(const void*, std::size_t size) override {
        if (taken_ + size > capacity_) return false;
        taken_ += size;
        return true;
    }
    bool Flush() override { return true; }
    std::string LastError() const override { return "No space left on device"; }

private:
    std::size_t capacity_;
    std::size_t taken_ = 0;
};

TEST(PngWriterTest, RefusedBytesAreAnError) {
    MemoryStream whole;
    ASSERT_TRUE(WritePng(AsymmetricImage(), 5, whole));
    const std::size_t size = whole.buffer.size();
    for (std::size_t capacity : {std::size_t{0}, std::size_t{8}, size / 2, size - 1}) {
        FailingStream stream(capacity);
        const SaveResult result = WritePng(AsymmetricImage(), 5, stream);
        EXPECT_FALSE(result) << capacity;
        EXPECT_EQ(result.message, "Error writing to stream (No space left on device)") << capacity;
    }
}

TEST(PngWriterTest, SaveReplacesAnExistingFileAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.File("Trees.png");
    WriteFile(path, "old");
    ASSERT_TRUE(SavePng(AsymmetricImage(), path, 5));
    MemoryStream expected;
    ASSERT_TRUE(WritePng(AsymmetricImage(), 5, expected));
    EXPECT_EQ(ReadFile(path), std::string(expected.buffer.begin(), expected.buffer.end()));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"Trees.png"});
}

TEST(PngWriterTest, UnwritableTargetsFailAndKeepWhatWasThere) {
    TempFolder folder;
    WriteFile(folder.File("keep.png"), "earlier good file");

    struct Case {
        const char* name;
        std::string path;
        const char* cause;
    };
    const Case cases[] = {
        {"missing folder", folder.File("missing/Trees.png"), "No such file or directory"},
        {"directory of that name", folder.Path(), "Is a directory"},
    };
    for (const Case& c : cases) {
        const SaveResult result = SavePng(AsymmetricImage(), c.path, 5);
        EXPECT_FALSE(result) << c.name;
        EXPECT_NE(result.message.find(c.path), std::string::npos) << result.message;
        EXPECT_NE(result.message.find(c.cause), std::string::npos) << result.message;
    }
    // A folder where the file should be: the rename fails, the folder stays.
    const std::string dirTarget = folder.File("Trees.png");
    ASSERT_EQ(mkdir(dirTarget.c_str(), 0755), 0);
    EXPECT_FALSE(SavePng(AsymmetricImage(), dirTarget, 5));
    EXPECT_EQ(ReadFile(folder.File("keep.png")), "earlier good file");
    auto entries = folder.Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"Trees.png", "keep.png"}));
}

// Runs body in a child process and returns its wait status.
template <typename Body>
int InChild(Body body) {
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(PngWriterTest, DiskFullPartWayKeepsTheEarlierFile) {
    TempFolder folder;
    const std::string path = folder.File("Trees.png");
    const std::string earlier(5000, 'x');
    WriteFile(path, earlier);

    RgbaImage big(256, 256);
    for (std::size_t i = 0; i < big.pixels.size(); ++i)
        big.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);

    const int status = InChild([&] {
        InstallTemporaryFileCleanup();  // also turns the file-size signal into an error
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const SaveResult result = SavePng(big, path, 5);
        const bool named = result.message.find("Error writing to stream") != std::string::npos &&
                           result.message.find(path) != std::string::npos;
        _exit(!result && named ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(path), earlier);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"Trees.png"});
}

TEST(PngWriterTest, InterruptionRemovesTheTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.File("Trees.png");
    for (int signal : {SIGINT, SIGTERM}) {
        const int status = InChild([&] {
            InstallTemporaryFileCleanup();
            std::string error;
            auto file = AtomicFile::Create(path, error);
            if (!file || !file->Write("partial", 7) || !file->Flush()) _exit(3);
            std::raise(signal);
            _exit(4);  // not reached: the signal ends the process
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << signal;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(folder.Entries().empty());
    }
}

TEST(PngWriterTest, ProbeFindsDoomedPathsEarly) {
    TempFolder folder;
    EXPECT_EQ(ProbeOutputPath(folder.File("a.png")), "");
    EXPECT_EQ(ProbeOutputPath(folder.Path()), "is a directory");
    EXPECT_NE(ProbeOutputPath(folder.File("missing/a.png")).find("No such file or directory"), std::string::npos);
    EXPECT_EQ(ProbeOutputPath(""), "empty path");
    WriteFile(folder.File("plain"), "");
    EXPECT_NE(ProbeOutputPath(folder.File("plain/a.png")).find("not a directory"), std::string::npos);
}

}  // namespace
}  // namespace treesheet
