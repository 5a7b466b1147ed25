// Pictures read for textures and sprites: a picture whose bytes cannot hold the size it declares is
// refused before it is decoded; a large picture whose bytes are there loads.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <cstdint>
#include <fstream>
#include <string>

#include "tests/views/picture_fixture.h"
#include "views/pictures/picture_file.h"

namespace kq {
namespace {

QByteArray Le32(std::uint32_t value) {
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

// A bitmap file of Width x Height pixels of 24 bits (or 8 bits run-length coded) whose pixel data
// is Data, however short.
QByteArray Bitmap(int width, int height, bool runLength, const QByteArray& data) {
    const int palette = runLength ? 1024 : 0;
    const QByteArray info = Le32(40) + Le32(width) + Le32(height) + Le32((runLength ? 8 : 24) << 16 | 1) +
                            Le32(runLength ? 1 : 0) + QByteArray(20, '\0');
    const std::uint32_t offset = 54 + palette;
    return "BM" + Le32(offset + data.size()) + Le32(0) + Le32(offset) + info + QByteArray(palette, '\0') + data;
}

TEST(PictureFile, BytesThatCannotHoldTheDeclaredSizeAreRefused) {
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"25 million pixels in 3 bytes", Bitmap(5000, 5000, false, QByteArray("\xFF\0\0", 3))},
        {"a run-length stream that ends at once", Bitmap(5000, 5000, true, QByteArray("\0\1", 2))},
        {"a run-length stream that runs out", Bitmap(5000, 5000, true, QByteArray("\xFF\1\xFF\1", 4))},
    };
    for (const auto& c : cases)
        EXPECT_THROW(ReadPictureBytes(c.Bytes, "bmp"), EPictureFile) << c.Name;

    test::TPictureFolder folder;
    const std::string path = folder.Path("short.bmp");
    std::ofstream(path, std::ios::binary).write(cases[0].Bytes.constData(), cases[0].Bytes.size());
    try {
        LoadPictureAsBitmap(path);
        ADD_FAILURE() << "a short file loaded";
    } catch (const EPictureFile& e) {
        EXPECT_EQ(std::string(e.what()), "Could not load filename '" + path + "'.");
    }
}

// 3000 x 2000 pixels, the left half red and the right half blue, as a bitmap and as baseline and
// progressive JPEG (whose large plain areas compress to a few bits a block).
TEST(PictureFile, LargePicturesThatAreThereLoad) {
    test::TPictureFolder folder;
    QImage image(3000, 2000, QImage::Format_RGB888);
    image.fill(Qt::blue);
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 1500; ++x)
            image.setPixelColor(x, y, Qt::red);
    for (const char* name : {"large.bmp", "large.jpg", "large_progressive.jpg"}) {
        const std::string path = folder.Path(name);
        QImageWriter writer(QString::fromStdString(path));
        writer.setProgressiveScanWrite(std::string(name).find("progressive") != std::string::npos);
        ASSERT_TRUE(writer.write(image)) << name;
        const TBitmap bitmap = LoadPictureAsBitmap(path);
        ASSERT_EQ(bitmap.Width, 3000) << name;
        ASSERT_EQ(bitmap.Height, 2000) << name;
        const int row = bitmap.Width * 3 * 1000;
        const std::uint8_t* left = bitmap.Pixels.data() + row + 700 * 3; // red, green, blue
        const std::uint8_t* right = bitmap.Pixels.data() + row + 2300 * 3;
        EXPECT_GT(left[0], 240) << name;
        EXPECT_LT(left[2], 15) << name;
        EXPECT_GT(right[2], 240) << name;
        EXPECT_LT(right[0], 15) << name;
    }
}

} // namespace
} // namespace kq
