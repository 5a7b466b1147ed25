// Textures: sizes, transparency, the texture matrix and the errors of reading pictures.
#include <gtest/gtest.h>

#include <QFile>

#include "tests/views/gl_fixture.h"
#include "tests/views/picture_fixture.h"
#include "views/gl/ogl_globals.h"
#include "views/pictures/dib.h"
#include "views/pictures/texture.h"

using namespace kq;

namespace {

// Generated pictures, bitmaps and DIBs are turned into textures, whose size, transparency and rows
// are then checked. Most results are read from the texture's fields; the alpha map and row order
// are read back with glGetTexImage, for which a context must be current and the texture bound. The
// key colour is judged by drawing into a buffer over green. Side lengths and the texture matrix
// are tested without the fixture, as neither needs a picture.
QColor Plain(int, int) {
    return Qt::red;
}

class GLTexture : public test::GLTest {
protected:
    test::TPictureFolder Pictures;
};

} // namespace

TEST(TextureSize, SidesBecomeTheNearestPowerOfTwoWithinTheLimit) {
    // 100 goes up to 128, which is 28 away, while 64 is 36 away. A tie goes down: 3 lies midway
    // between 2 and 4 and gives 2, and 6 gives 4. For 3000 the nearest power is 2048, but the
    // limit cuts it to 1024.
    const struct {
        int Side, Max, Expected;
    } cases[] = {{3, 1024, 2},     {5, 1024, 4},       {6, 1024, 4}, {7, 1024, 8},
                 {100, 1024, 128}, {3000, 1024, 1024}, {1, 1024, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(TextureSideFor(c.Side, c.Max), c.Expected) << c.Side;
}

TEST_F(GLTexture, SizesFromThePictureOrTheRequest) {
    // A requested side of 0 means that the picture decides, for each side on its own: asking for
    // 64 by 0 keeps the picture's height of 128. A picture of 300 x 200 becomes 256 x 256.
    const struct {
        int PictureWidth, PictureHeight, Width, Height, ExpectedWidth, ExpectedHeight;
    } cases[] = {{300, 200, 0, 0, 256, 256},
                 {64, 128, 0, 0, 64, 128},
                 {64, 128, 32, 32, 32, 32},
                 {64, 128, 64, 0, 64, 128}};
    for (const auto& c : cases) {
        const std::string file = Pictures.Write("p.png", c.PictureWidth, c.PictureHeight, Plain);
        glTexture texture;
        texture.LoadFromFile(file, c.Width, c.Height);
        EXPECT_EQ(texture.Width, c.ExpectedWidth) << c.PictureWidth << "x" << c.PictureHeight;
        EXPECT_EQ(texture.Height, c.ExpectedHeight);
        EXPECT_NE(texture.TextureName, 0u);
        EXPECT_EQ(texture.FileName, file);
    }
}

TEST_F(GLTexture, LoadErrors) {
    const std::string file = Pictures.Write("p.png", 8, 8, Plain);
    const std::string odd = Pictures.Path("p.zzz");
    // The copy is a valid picture, so its ending alone causes the error.
    QFile::copy(QString::fromStdString(file), QString::fromStdString(odd));
    const struct {
        std::string File;
        int Width, Height;
        std::string Message;
    } cases[] = {
        {file, 100, 64, "Cannot create a texture with width and height (100, 64) that are not a power of 2"},
        {Pictures.Path("none.png"), 0, 0, "Could not load filename '" + Pictures.Path("none.png") + "'."},
        {odd, 0, 0, "Could not recognize file extension 'zzz'."},
    };
    for (const auto& c : cases) {
        // A new texture for each case, so a file name found afterwards could come only from the
        // failed load.
        glTexture texture;
        try {
            texture.LoadFromFile(c.File, c.Width, c.Height);
            ADD_FAILURE() << c.Message;
        } catch (const EOGLTexture& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
        EXPECT_TRUE(texture.FileName.empty()); // a failed load keeps what was there
    }
}

TEST_F(GLTexture, KeyColourMakesExactlyThatColourTransparent) {
    // Left half pure red, right half pure blue; red is the key.
    const std::string file = Pictures.Write(
        "k.bmp", 16, 16, [](int x, int) { return x < 8 ? QColor(Qt::red) : QColor(Qt::blue); });
    glTexture texture;
    texture.LoadFromFileColorKey(file, {1, 0, 0}, 0, 0);
    EXPECT_EQ(texture.TransparencyKind, 1);
    glPBuffer buffer;
    test::StartPicture(buffer, 32, 32, 1, 1, {0, 1, 0});
    texture.SetMagFilter(0);
    glEnable(GL_ALPHA_TEST);
    // Keeps fragments whose alpha is not 0. The key's texels have alpha 0, so the green ground
    // stays visible there.
    glAlphaFunc(GL_NOTEQUAL, 0);
    texture.DrawUnitQuad();
    glDisable(GL_ALPHA_TEST);
    glFinish();
    const auto pixels = test::ReadBack(buffer);
    EXPECT_EQ(test::PixelAt(pixels, buffer, 4, 16), (std::array<int, 3>{0, 255, 0})); // the key: see-through
    EXPECT_EQ(test::PixelAt(pixels, buffer, 28, 16), (std::array<int, 3>{0, 0, 255}));
    buffer.ReleaseBuffer();
    // Changing the key colour reads the picture file again, so the call fails once the file is
    // gone.
    QFile::remove(QString::fromStdString(file));
    try {
        texture.SetTransparentColor(0xFF0000);
        FAIL();
    } catch (const EOGLTexture& e) {
        EXPECT_EQ(e.what(), "Texture '" + file + "' disappeared!");
    }
}

TEST_F(GLTexture, AlphaMapIsSampledWithoutFiltering) {
    const std::string file = Pictures.Write("c.png", 4, 4, Plain);
    // Half size: column 0 of the alpha picture serves picture columns 0 and 1.
    const std::string alpha = Pictures.Write(
        "a.png", 2, 2, [](int x, int) { return x == 0 ? QColor(0, 0, 0) : QColor(0, 0, 200); });
    glTexture texture;
    texture.LoadFromFileAlphaMap(file, alpha, 0, 0);
    EXPECT_EQ(texture.AlphaMapFile, alpha);
    std::vector<std::uint8_t> texels(4 * 4 * 4);
    MakeDummyContextCurrent();
    glBindTexture(GL_TEXTURE_2D, texture.TextureName);
    // Texels come as blue, green, red, alpha, so column n has its alpha at 4n + 3 and its red at
    // 4n + 2. The map's blue channel supplies the alpha. Filtering would have mixed 0 and 200 at
    // columns 1 and 2.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[3], 0);       // column 0
    EXPECT_EQ(texels[4 + 3], 0);   // column 1
    EXPECT_EQ(texels[8 + 3], 200); // column 2
    EXPECT_EQ(texels[8 + 2], 255); // its red stays
}

// A picture handed over as a bitmap (rows from the top, red first) or in a DIB (rows from the top,
// blue first) becomes the same texture: its bottom row at texture coordinate 0, as OpenGL counts.
TEST_F(GLTexture, BitmapsAndDIBsKeepTheirTopRowAtTheTop) {
    TBitmap bitmap;
    bitmap.Width = 2;
    bitmap.Height = 2;
    bitmap.Pixels = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255}; // red above blue
    TDIB dib;
    dib.Setup({2, 2, 0, 32});
    for (int i = 0; i < 4; ++i) {
        // Two pixels of 32 bits fill a row of 8 bytes without padding, so i runs straight through
        // both rows, with 0 and 1 on top.
        std::uint8_t* pixel = dib.Bits + i * 4;
        pixel[0] = i < 2 ? 0 : 255; // blue
        pixel[2] = i < 2 ? 255 : 0; // red
        pixel[3] = 255;
    }
    for (const bool fromDIB : {false, true}) {
        glTexture texture;
        if (fromDIB)
            texture.LoadFromDIB(dib, 0, 0);
        else
            texture.LoadFromBitmap(bitmap, 0, 0);
        std::vector<std::uint8_t> texels(2 * 2 * 4);
        MakeDummyContextCurrent();
        glBindTexture(GL_TEXTURE_2D, texture.TextureName);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // The bottom row comes first in what OpenGL returns. Its blue is at offset 2; the top row
        // starts at 2 x 4 = 8, with red at 8 and blue at 10.
        EXPECT_EQ(texels[2], 255) << fromDIB << ": the bottom row blue";
        EXPECT_EQ(texels[0], 0) << fromDIB;
        EXPECT_EQ(texels[8], 255) << fromDIB << ": the top row red";
        EXPECT_EQ(texels[10], 0) << fromDIB;
    }
}

TEST(TextureMatrix, ChangesOnlyWhenTheyChangeSomething) {
    glTexture texture;
    // Scaling by 1, moving by 0 and turning by 0 leave the matrix as it is, so the identity flag
    // must stay set.
    texture.ScaleMatrix(1, 1);
    texture.TranslateMatrix(0, 0);
    texture.RotateMatrix(0);
    EXPECT_TRUE(texture.TextureMatrixIsIdentity);
    texture.ScaleMatrix(2, 1);
    EXPECT_FALSE(texture.TextureMatrixIsIdentity);
    EXPECT_EQ(texture.TextureMatrix.M[0][0], 2);
    EXPECT_EQ(texture.TextureMatrix.M[1][1], 1);
    // Without this reset the shift would be combined with the scaling by 2. The value 0.5 is exact
    // in binary, so the comparison below needs no tolerance.
    texture.ResetMatrix();
    texture.TranslateMatrix(0.5f, 0);
    EXPECT_EQ(texture.TextureMatrix.M[3][0], 0.5);
    texture.ResetMatrix();
    EXPECT_TRUE(texture.TextureMatrixIsIdentity);
}
