// Sprites: tiling, key colour and alpha maps, drawing on the unit square and at model points.
#include <gtest/gtest.h>

#include <QFile>

#include "tests/views/gl_fixture.h"
#include "tests/views/picture_fixture.h"
#include "views/gl/anim_globals.h"
#include "views/2d/classes_2d.h"
#include "views/2d/metafile.h"
#include "views/2d/screen_2d.h"
#include "views/2d/sprite.h"
#include "views/pictures/texture.h"
#include "views/2d/texture_fonts.h"

using namespace kq;

namespace {

// Small generated pictures are loaded into sprites, drawn into an off-screen buffer 32 pixels
// square, and judged by single pixels read back. A drawing test writes its picture through
// Pictures, loads it, prepares Buffer with StartUnit or StartUnitTopDown, draws, and asks At for
// colours. Where transparency or cutting is tested, green is the bare ground. The y given to At
// counts from the bottom of the buffer. Tile sizes and the class factory are checked without the
// fixture.
const std::array<int, 3> kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

QColor RedLeftBlueRight(int x, int) {
    return x < 8 ? QColor(Qt::red) : QColor(Qt::blue);
}

class GLSprite : public test::GLTest {
protected:
    void TearDown() override { Buffer.ReleaseBuffer(); }
    // A 32 x 32 picture on green showing the unit square, Y up.
    void StartUnit() { test::StartPicture(Buffer, 32, 32, 1, 1, {0, 1, 0}); }
    // The same with the picture's top row at the top of the buffer.
    void StartUnitTopDown() {
        StartUnit();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Bottom is 1 and top is 0, so y = 0 lands on the top edge. The identity is loaded first
        // because glOrtho multiplies the matrix already there.
        glOrtho(0, 1, 1, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
    }
    // Waits for the drawing to end and copies the whole buffer anew at each call, so several draws
    // can be checked in turn.
    std::array<int, 3> At(int x, int y) {
        glFinish();
        Pixels = test::ReadBack(Buffer);
        return test::PixelAt(Pixels, Buffer, x, y);
    }
    test::TPictureFolder Pictures;
    glPBuffer Buffer;
    std::vector<std::uint8_t> Pixels;
};

} // namespace

TEST(SpriteTiles, SidesCoverTheLength) {
    // The 32 passed below is the waste allowed. 100 fits in 128 with 28 to spare, but 200 in 256
    // would waste 56, so it splits into 128, 64 and 8. With sides up to 256, 300 becomes 256 and
    // then 64 for the remaining 44.
    const struct {
        std::uint16_t Length;
        std::int32_t Max;
        std::vector<std::uint16_t> Sides;
    } cases[] = {
        {100, 1024, {128}}, {200, 1024, {128, 64, 8}}, {300, 256, {256, 64}},
        {64, 1024, {64}},   {1024, 1024, {1024}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TileSides(c.Length, 32, c.Max), c.Sides) << c.Length;
    EXPECT_THROW(TileSides(10, 32, 0), EOGLSprite);
}

TEST_F(GLSprite, KeyedSpriteShowsWhatLiesBehindTheKey) {
    const std::string file = Pictures.Write("k.bmp", 16, 16, RedLeftBlueRight);
    glSprite sprite;
    sprite.LoadFromFileColorKey(file, 0xFF0000); // red
    EXPECT_EQ(sprite.LoadMode, 1);
    sprite.SetMagFilter(0);
    StartUnit();
    // Drops fragments of alpha 0 while the alpha test is on. Just the comparison is set here;
    // switching the test on is left to DrawUnit(true).
    glAlphaFunc(GL_NOTEQUAL, 0);
    sprite.DrawUnit(true);
    EXPECT_EQ(At(4, 16), kGreen);
    EXPECT_EQ(At(28, 16), kBlue);
    sprite.DrawUnit(false); // drawn opaque: the key colour shows
    // Nothing was cleared in between: this pixel was green after the first draw, so the red comes
    // from the second.
    EXPECT_EQ(At(4, 16), kRed);
}

TEST_F(GLSprite, AKeyThatOccursNowhereGivesAnOpaqueSprite) {
    const std::string file = Pictures.Write("k.png", 16, 16, RedLeftBlueRight);
    glSprite sprite;
    sprite.LoadFromFileColorKey(file, 0x00FF00);
    // The mode tells how the sprite was loaded, not whether a pixel matched the key, so it is 1
    // here too.
    EXPECT_EQ(sprite.LoadMode, 1);
    StartUnit();
    glAlphaFunc(GL_NOTEQUAL, 0);
    sprite.DrawUnit(true);
    EXPECT_EQ(At(4, 16), kRed);
}

TEST_F(GLSprite, TilesOfALargePictureJoinUp) {
    const std::int32_t maxTextureSize = gMaxTextureSize;
    gMaxTextureSize = 16; // tiles of at most 16 pixels
    const std::string file = Pictures.Write(
        "t.png", 20, 40, [](int, int y) { return y < 20 ? QColor(Qt::red) : QColor(Qt::blue); });
    glSprite sprite;
    sprite.MinTileWaste = 0;
    sprite.LoadFromFile(file);
    // The limit is shared by the whole program, so it goes back as soon as the tiles are cut.
    gMaxTextureSize = maxTextureSize;
    EXPECT_EQ(sprite.Width, 20);
    EXPECT_EQ(sprite.Tiles.size(), 2u * 3u); // columns 16, 4; rows 16, 16, 8
    StartUnitTopDown();
    sprite.DrawUnit(false);
    EXPECT_EQ(At(2, 30), kRed);  // top, left column
    EXPECT_EQ(At(30, 30), kRed); // top, right column
    EXPECT_EQ(At(30, 2), kBlue);
    EXPECT_EQ(At(2, 2), kBlue);
}

// Pictures one to three pixels wide, whose rows fill no whole words: each row is read where it
// starts, so the top row stays red and the bottom one blue.
TEST_F(GLSprite, NarrowPicturesKeepTheirRows) {
    // At three bytes a pixel the rows take 3, 6 and 9 bytes, none a multiple of four, the row
    // alignment OpenGL assumes by default.
    for (const int width : {1, 2, 3}) {
        const std::string file = Pictures.Write(
            "n.bmp", width, 2, [](int, int y) { return y == 0 ? QColor(Qt::red) : QColor(Qt::blue); });
        glSprite sprite;
        sprite.LoadFromFile(file);
        sprite.SetMagFilter(0);
        StartUnitTopDown();
        sprite.DrawUnit(false);
        EXPECT_EQ(At(16, 24), kRed) << width;
        EXPECT_EQ(At(16, 8), kBlue) << width;
    }
}

// A bitmap handed over, as a view's picture is frozen, in the one layout of bitmaps (rows from the
// top, red first, rows packed): three pixels a row, so that a row fills no whole word. A bitmap
// with fewer pixels than its size says is refused.
TEST_F(GLSprite, ABitmapIsDrawnAsItsRowsGo) {
    TBitmap picture;
    picture.Width = 3;
    picture.Height = 2;
    picture.Pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255,  // red, green, blue
                      0, 255, 0, 0, 0, 255, 255, 0, 0}; // green, blue, red
    glSprite sprite;
    sprite.LoadFromBitmap(picture);
    sprite.SetMagFilter(0);
    StartUnitTopDown();
    sprite.DrawUnit(false);
    // A picture pixel is nearly 11 buffer pixels wide, so x = 5, 16 and 27 fall near the middle of
    // the three columns.
    EXPECT_EQ(At(5, 24), kRed);
    EXPECT_EQ(At(16, 24), kGreen);
    EXPECT_EQ(At(27, 24), kBlue);
    EXPECT_EQ(At(5, 8), kGreen);
    EXPECT_EQ(At(16, 8), kBlue);
    EXPECT_EQ(At(27, 8), kRed);
    picture.Pixels.pop_back();
    try {
        sprite.LoadFromBitmap(picture);
        FAIL();
    } catch (const EOGLSprite& e) {
        EXPECT_STREQ(e.what(), "The bitmap holds fewer pixels than its size says");
    }
}

TEST_F(GLSprite, DrawAtPointNeedsA2DScreen) {
    const std::string file = Pictures.Write("p.png", 16, 16, RedLeftBlueRight);
    glSprite sprite;
    sprite.LoadFromFile(file);
    StartUnit();
    // Without an active screen DrawAtPoint is expected to draw nothing, which leaves the ground
    // green.
    SetActiveScreen(nullptr);
    glPushMatrix();
    sprite.DrawAtPoint({0, 0}, false, 1, 1, 0);
    glPopMatrix();
    EXPECT_EQ(At(2, 2), kGreen);

    glScreen2D screen;
    TScreen2DSettings settings;
    settings.Width = settings.Height = 32;
    settings.OffscreenContext = Buffer.Context;
    screen.Initialize(settings);
    screen.BeginScene();
    glPushMatrix();
    sprite.DrawAtPoint({4, 4}, false, 0.5f, 1, 0); // 16 pixels at scale 1, halved: 4..12 wide
    glPopMatrix();
    // The screen counts y from the top and At from the bottom, hence 32 - 1 - 6. The halved sprite
    // turns blue at x = 8 and ends at 12.
    EXPECT_EQ(At(6, 32 - 1 - 6), kRed);
    EXPECT_EQ(At(10, 32 - 1 - 6), kBlue);
    EXPECT_EQ(At(14, 32 - 1 - 6), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(GLSprite, PartOfASpriteIsCut) {
    const std::string file = Pictures.Write("p.png", 16, 16, RedLeftBlueRight);
    glSprite sprite;
    sprite.LoadFromFile(file);
    StartUnit();
    // A quarter of the width covers pixels 0 to 7. Were that part stretched over the whole square,
    // pixel 12 would be red.
    sprite.DrawPartUnit({0.25, 1}, false);
    EXPECT_EQ(At(4, 16), kRed);
    EXPECT_EQ(At(12, 16), kGreen);
}

TEST_F(GLSprite, AlphaMappedSpriteBlends) {
    const std::string file = Pictures.Write("c.png", 4, 4, [](int, int) { return QColor(Qt::red); });
    const std::string alpha =
        Pictures.Write("a.png", 2, 2, [](int x, int) { return QColor(0, 0, x == 0 ? 0 : 255); });
    glSprite sprite;
    sprite.LoadFromFileAlphaMap(file, alpha);
    EXPECT_EQ(sprite.LoadMode, 2);
    EXPECT_EQ(sprite.AlphaMapName, alpha);
    StartUnit();
    glAlphaFunc(GL_NOTEQUAL, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    sprite.SetMagFilter(0);
    sprite.DrawUnit(true);
    EXPECT_EQ(At(4, 16), kGreen);
    EXPECT_EQ(At(28, 16), kRed);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GLSprite, Errors) {
    const std::string file = Pictures.Write("p.png", 8, 8, RedLeftBlueRight);
    const std::string odd = Pictures.Path("p.QQ");
    QFile::copy(QString::fromStdString(file), QString::fromStdString(odd));
    glSprite sprite;
    try {
        sprite.LoadFromFile(odd);
        FAIL();
    } catch (const EOGLSprite& e) {
        EXPECT_STREQ(e.what(), "Could not recognize file extension 'qq'.");
    }
    sprite.LoadFromFile(file);
    // SetTransparentColor goes back to the picture file, so removing it brings out the error.
    QFile::remove(QString::fromStdString(file));
    try {
        sprite.SetTransparentColor(0);
        FAIL();
    } catch (const EOGLSprite& e) {
        EXPECT_EQ(e.what(), "Image '" + file + "' disappeared!");
    }
}

TEST(Classes2D, TheFactoryMakesThe2DObjects) {
    glAnimClassFactory factory;
    Register2DClasses(factory);
    IScreen2D* screen = factory.CreateScreen2D();
    ISprite* sprite = factory.CreateSprite(".png");
    ITexture* texture = factory.CreateTexture(".png");
    IDrawText* fonts = factory.CreateDrawText();
    IVectorImage* metafile = factory.CreateVectorImage(".emf");
    EXPECT_NE(dynamic_cast<glMetaFile*>(metafile), nullptr);
    metafile->Release();
    EXPECT_NE(dynamic_cast<glScreen2D*>(screen), nullptr);
    EXPECT_NE(dynamic_cast<glSprite*>(sprite), nullptr);
    EXPECT_NE(dynamic_cast<glTexture*>(texture), nullptr);
    EXPECT_NE(dynamic_cast<glTextureFonts*>(fonts), nullptr);
    // The list type is spelled out because the pointers differ in type; their common base gives
    // one Release for all.
    for (TAnimObject* object : std::initializer_list<TAnimObject*>{screen, sprite, texture, fonts})
        object->Release();
}
