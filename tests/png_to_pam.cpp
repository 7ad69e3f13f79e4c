// Writes a PNG's pixels as a PAM image (RGBA), the form the C example writes,
// so that the library check compares the two byte for byte with cmp.
#include <cstdio>
#include <string>

#include "tests/test_support.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.png OUT.pam\n", argv[0]);
        return 2;
    }
    const treesheet::testing::DecodedImage image = treesheet::testing::DecodePng(treesheet::testing::ReadFile(argv[1]));
    if (image.width == 0) {
        std::fprintf(stderr, "%s: not a PNG\n", argv[1]);
        return 1;
    }
    std::string bytes = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " + std::to_string(image.height) +
                        "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (const std::uint32_t pixel : image.pixels) {
        bytes += static_cast<char>(pixel >> 16);
        bytes += static_cast<char>(pixel >> 8);
        bytes += static_cast<char>(pixel);
        bytes += static_cast<char>(pixel >> 24);
    }
    treesheet::testing::WriteFile(argv[2], bytes);
    return 0;
}
