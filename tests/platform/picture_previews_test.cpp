/*
 * Writes pictures into a sandbox folder with Qt and reads them back as previews of three bytes per
 * pixel. A preview keeps the picture's proportions and fits a box of 100 by 100; a file that
 * cannot be read gives an empty one.
 */
#include "platform/picture_previews.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <fstream>
#include <string>
#include <tuple>

#include "tests/builtins/file_sandbox.h"

namespace kq {
namespace {

TEST(PicturePreviews, PicturesAreScaledIntoAHundredPixelBox) {
    const TFileSandbox folder("kq_previews_");
    struct TCase {
        std::string name;
        int width, height;
        int previewWidth, previewHeight;
    };
    // The longer side sets the scale: 300 by 150 is divided by 3, 50 by 200 by 2, and 80 by 60
    // fits already and is not enlarged. The last name shows that an extension in capitals is read
    // too.
    const TCase cases[] = {
        {"wide.png", 300, 150, 100, 50},
        {"tall.bmp", 50, 200, 25, 100},
        {"small.png", 80, 60, 80, 60},
        {"Upper.PNG", 120, 120, 100, 100},
    };
    for (const TCase& c : cases) {
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        picture.fill(QColor(255, 0, 0));
        // The blue pixel marks the far end: pixels stored in reverse order would start with blue
        // instead of red.
        picture.setPixelColor(c.width - 1, c.height - 1, QColor(0, 0, 255));
        ASSERT_TRUE(picture.save(QString::fromStdString(folder.PathOf(c.name))));
        const TBitmap preview = ReadPreviewPicture(folder.PathOf(c.name));
        EXPECT_EQ(std::make_tuple(preview.Width, preview.Height),
                  std::make_tuple(c.previewWidth, c.previewHeight))
            << c.name;
        // Rows carry no padding: the preview 25 pixels wide takes 75 bytes a row, 7500 in all.
        // Stopping here on a wrong size also protects the indexing below.
        ASSERT_EQ(preview.Pixels.size(), static_cast<std::size_t>(c.previewWidth * c.previewHeight * 3))
            << c.name;
        // Red comes first in each pixel; with the bytes in blue, green, red order this would read
        // 0, 0, 255.
        EXPECT_EQ(std::make_tuple(preview.Pixels[0], preview.Pixels[1], preview.Pixels[2]),
                  std::make_tuple(255, 0, 0))
            << c.name;
    }
}

TEST(PicturePreviews, FilesWithoutAReaderGiveNoPreview) {
    const TFileSandbox folder("kq_previews_");
    std::ofstream(folder.PathOf("broken.png")) << "not a picture";
    std::ofstream(folder.PathOf("drawing.wmf")) << "vector";
    // A width of 0 is how the caller learns that there is no preview, whether the content is
    // damaged, the format has no reader or the file does not exist.
    for (const char* name : {"broken.png", "drawing.wmf", "missing.png", "noextension"})
        EXPECT_EQ(ReadPreviewPicture(folder.PathOf(name)).Width, 0) << name;
}

} // namespace
} // namespace kq
