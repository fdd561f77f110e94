/*
 * Tests create images within size limits and write them as PNG, then read the file back to check
 * its header. A parameterized suite passes width and height pairs to create: a created image reads
 * 0 in its far corner, and a refused one stays empty with a fixed message. Writing needs a created
 * image and a folder that exists.
 */
#include "gfx/image.hpp"

#include "gfx/context.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// One call to create: the size and whether it should succeed.
struct SizeCase {
    int width;
    int height;
    bool ok;
};

class ImageSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ImageSize, CreatesWithinLimits) {
    const SizeCase c = GetParam();
    gfx::Image image;
    std::string message;
    EXPECT_EQ(image.create(c.width, c.height, &message), c.ok);
    if (c.ok) {
        EXPECT_EQ(image.width(), c.width);
        // The far corner must exist and read 0 on a fresh image.
        EXPECT_EQ(image.pixel(c.width - 1, c.height - 1), 0u);
    } else {
        EXPECT_TRUE(image.empty());
        EXPECT_EQ(message, "Bildgroesse ausserhalb der Grenzen");
    }
}

// Zero and negative sides fail and 32768 by 1 fails, yet so does the 32767 square, whose sides are
// each in range, so the product is bounded too.
INSTANTIATE_TEST_SUITE_P(Limits, ImageSize,
                         testing::Values(SizeCase{1, 1, true}, SizeCase{32767, 1, true},
                                         SizeCase{0, 5, false}, SizeCase{5, -1, false},
                                         SizeCase{32768, 1, false}, SizeCase{32767, 32767, false}));

// The whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes from the given offset as one big-endian number, the way PNG stores integers;
// bytes 00 00 00 25 give 37. The caller keeps at + 3 inside the vector.
std::uint32_t bigEndian(const std::vector<unsigned char>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

TEST(ImagePng, WritesSignatureAndSize) {
    qltest::TempDir dir;
    gfx::Image image;
    ASSERT_TRUE(image.create(37, 21));
    {
        gfx::Context ctx(image);
        ctx.setFillColor(gfx::Rgba32(0x80FF0000u));
        ctx.fillAll();
    }
    const std::string path = (dir.path() / "red.png").string();
    std::string message;
    ASSERT_TRUE(image.writePng(path, &message)) << message;
    const std::vector<unsigned char> bytes = readAll(path);
    ASSERT_GT(bytes.size(), 24u);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, bytes.begin()));
    // The 8-byte signature is followed by the IHDR chunk's 4-byte length and 4-byte type, so the
    // width sits at byte 16 and the height at byte 20.
    EXPECT_EQ(bigEndian(bytes, 16), 37u);
    EXPECT_EQ(bigEndian(bytes, 20), 21u);
}

TEST(ImagePng, ReportsFailures) {
    gfx::Image image;
    std::string message;
    // An image that was never created cannot be written.
    EXPECT_FALSE(image.writePng("/tmp/never.png", &message));
    EXPECT_EQ(message, "Leeres Bild");
    ASSERT_TRUE(image.create(2, 2));
    EXPECT_FALSE(image.writePng("/nonexistent-folder/x.png", &message));
    // rfind at position 0 checks that the message starts with this text; more may follow it.
    EXPECT_EQ(message.rfind("PNG nicht schreibbar: /nonexistent-folder/x.png", 0), 0u) << message;
}

}  // namespace
