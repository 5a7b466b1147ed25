/*
 * Runs the conversions between bitmap and JPEG files on small pictures in a scratch folder that is
 * made before each test and removed after it. Input comes from WriteBitmapFile or from bytes put
 * together by hand. Results are judged by the return value, 1 or 0, and by reading a bitmap back
 * and comparing single pixels with a tolerance for JPEG losses.
 */
#include "kernel/files/picture_conversion.h"
#include "tests/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kq {
namespace {

class PictureConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = TestFolderPath("kq_pictures_");
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
    void WriteBytes(const std::string& name, const std::string& bytes) {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
    }

    // 16 x 8: the left half red, the right half blue (whole JPEG blocks, so the colours survive).
    static TRgbPicture TwoColours() {
        // Pixels holds three bytes for each pixel, row after row without padding: 16 * 8 * 3 = 384
        // bytes.
        TRgbPicture picture{16, 8, {}};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool left = x < 8;
                picture.Pixels.insert(picture.Pixels.end(), {std::uint8_t(left ? 255 : 0), 0, std::uint8_t(left ? 0 : 255)});
            }
        return picture;
    }
    static void ExpectNear(const TRgbPicture& picture, int x, int y, int r, int g, int b) {
        // The point must lie inside the picture, as the index is not checked: (13, 6) at width 16
        // starts at byte (6 * 16 + 13) * 3 = 327.
        const std::uint8_t* pixel = &picture.Pixels[(static_cast<std::size_t>(y) * picture.Width + x) * 3];
        EXPECT_LE(std::abs(pixel[0] - r), 8) << x << "," << y;
        EXPECT_LE(std::abs(pixel[1] - g), 8) << x << "," << y;
        EXPECT_LE(std::abs(pixel[2] - b), 8) << x << "," << y;
    }

private:
    std::filesystem::path folder_;
};

TEST_F(PictureConversionTest, BitmapToJpegAndBackKeepsThePicture) {
    ASSERT_TRUE(WriteBitmapFile(PathOf("a.bmp"), TwoColours()));
    EXPECT_EQ(ConvertBitmapToJpeg(PathOf("a.bmp"), PathOf("a.jpg")), 1);
    EXPECT_EQ(ConvertJpegToBitmap(PathOf("a.jpg"), PathOf("b.bmp"), 90), 1);
    TRgbPicture back;
    ASSERT_TRUE(ReadBitmapFile(PathOf("b.bmp"), back));
    // Asserted, since ExpectNear computes its index from the width.
    ASSERT_EQ(back.Width, 16);
    ASSERT_EQ(back.Height, 8);
    ExpectNear(back, 2, 1, 255, 0, 0);
    ExpectNear(back, 13, 6, 0, 0, 255);
}

// A 2 x 2 bitmap of 8 bits with a palette, stored top-down: palette entry 0 green, 1 white.
TEST_F(PictureConversionTest, PalettedTopDownBitmapsAreRead) {
    std::string bytes = "BM";
    // Appends the lowest size bytes of value, low byte first, as bitmap headers hold numbers:
    // le(62, 4) gives 3E 00 00 00.
    auto le = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    le(14 + 40 + 8 + 8, 4);
    le(0, 4);
    le(14 + 40 + 8, 4);
    le(40, 4);
    le(2, 4);
    // A negative height says that the first stored row is the top one.
    le(static_cast<std::uint32_t>(-2), 4);
    le(1, 2);
    le(8, 2);
    le(0, 4);
    le(8, 4);
    le(0, 4);
    le(0, 4);
    le(2, 4);
    le(0, 4);
    // Palette entries are blue, green, red and an unused byte. The length is passed because the
    // literal holds zero bytes.
    bytes += std::string("\x00\xFF\x00\x00\xFF\xFF\xFF\x00", 8);
    // Rows are padded to four bytes: indexes 0 1, then 1 1. Read bottom-up, the point (0, 0) would
    // be white instead of green.
    bytes += std::string("\x00\x01\x00\x00\x01\x01\x00\x00", 8);
    WriteBytes("p.bmp", bytes);
    TRgbPicture picture;
    ASSERT_TRUE(ReadBitmapFile(PathOf("p.bmp"), picture));
    ExpectNear(picture, 0, 0, 0, 255, 0);
    ExpectNear(picture, 1, 0, 255, 255, 255);
    ExpectNear(picture, 0, 1, 255, 255, 255);
}

TEST_F(PictureConversionTest, FailuresGiveZero) {
    WriteBytes("bad.jpg", "not a picture");
    WriteBytes("bad.bmp", "BMtoo short");
    struct TCase {
        const char* Source;
        bool FromJpeg;
    };
    for (const TCase& c : {TCase{"missing.jpg", true}, TCase{"bad.jpg", true}, TCase{"missing.bmp", false},
                           TCase{"bad.bmp", false}}) {
        const int result = c.FromJpeg ? ConvertJpegToBitmap(PathOf(c.Source), PathOf("out.bmp"), 0)
                                      : ConvertBitmapToJpeg(PathOf(c.Source), PathOf("out.jpg"));
        EXPECT_EQ(result, 0) << c.Source;
    }
    ASSERT_TRUE(WriteBitmapFile(PathOf("good.bmp"), TwoColours()));
    // The source is sound, so the 0 can only come from the missing target folder.
    EXPECT_EQ(ConvertBitmapToJpeg(PathOf("good.bmp"), PathOf("no/such/folder/x.jpg")), 0);
}

} // namespace
} // namespace kq
