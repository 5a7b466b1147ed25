// Metafiles written here: placeable WMF and EMF files loaded, sized and drawn as icons.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/views/metafile_bytes.h"
#include "tests/views/screen_fixture.h"
#include "views/gl/anim_globals.h"
#include "views/2d/metafile.h"
#include "views/2d/screen_2d.h"

using namespace kq;
using kq::test::PlaceableWmf;

namespace {

// WMF records: function, then parameters (colours as two words).
const std::vector<std::vector<int>> kRedLeftHalf = {
    {0x02FC, 0, 0x00FF, 0x0000, 0}, // brush: solid red
    {0x012D, 0},                    // select it
    {0x02FA, 5, 0, 0, 0, 0},        // pen: none
    {0x012D, 1},
    {0x041B, 50, 50, 0, 0}, // rectangle (bottom, right, top, left)
};

// An EMF whose bounds are 0..80 x 0..40 pixels: a blue ellipse filling the right half.
QByteArray BlueEmf(int right = 80, int bottom = 40) {
    // Colours are stored with red in the low byte, so 0x00FF0000 is blue. The ellipse runs from
    // half the width to the full width: 40..80 by default, with its centre at 60, 20. A width of 0
    // gives the empty bounds that LoadErrors needs.
    return test::Emf({{39, 1, 0, 0x00FF0000, 0},                                    // brush 1: solid blue
                      {37, 1},                                                        // select it
                      {37, 0x80000008},                                               // the null pen
                      {42, std::uint32_t(right / 2), 0, std::uint32_t(right), std::uint32_t(bottom)}}, // ellipse
                     right, bottom);
}

// Gives each test a temporary folder and an empty picture. A test builds metafile bytes, stores
// them with Write, loads the returned path into Image, draws at the screen's origin and compares
// single pixels through At. Since the picture starts at 0, 0, picture pixels and probe positions
// agree at scale 1.
class GLMetaFile : public test::GLScreenTest {
protected:
    GLMetaFile() : GLScreenTest(kSize) {}
    // Drops the picture when the base fixture asks for it instead of waiting for the members to be
    // destroyed. Image is null afterwards.
    void FreeObjects() override { Image.reset(); }
    // The QFile is closed by its destructor on return, so the bytes are on disk before the caller
    // passes the path to LoadFromFile. The name matters, because loading checks the extension.
    std::string Write(const std::string& name, const QByteArray& bytes) {
        const QString path = Folder.filePath(QString::fromStdString(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path.toStdString();
    }
    static constexpr int kSize = 128;
    QTemporaryDir Folder;
    std::unique_ptr<glMetaFile> Image = std::make_unique<glMetaFile>();
};

const std::array<int, 3> kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255};

} // namespace

// The helper's 100 x 50 units at 100 units an inch are 1 x 0.5 inch, which at 96 pixels an inch is
// 96 x 48. The rectangle's 50 units therefore end at pixel 48: x = 20 is inside and 70 outside,
// while y = 60 is below the picture.
TEST_F(GLMetaFile, PlaceableWmfDrawsItsRecords) {
    Image->LoadFromFile(Write("a.WMF", PlaceableWmf(kRedLeftHalf)));
    EXPECT_FALSE(Image->IsEnhanced);
    EXPECT_EQ(Image->NaturalWidth, 96);
    EXPECT_EQ(Image->NaturalHeight, 48);
    // The width in units is the pixel width divided by 15, here 6.4.
    EXPECT_FLOAT_EQ(Image->UnitWidth, 96 / 15.0f);
    Image->Draw(0, 0);
    EXPECT_EQ(At(20, 20), kRed);
    EXPECT_EQ(At(70, 20), kWhite); // undrawn: transparent
    EXPECT_EQ(At(20, 60), kWhite);
}

// A second Draw at the same size reuses the rendered sprite, so the count stays at 1. Scaling by
// 1.5 asks for 120 x 60 pixels and renders again, which moves the centre of the ellipse from 60,
// 20 to 90, 30.
TEST_F(GLMetaFile, EmfDrawsAndRendersOnlyWhenTheSizeChanges) {
    Image->LoadFromFile(Write("b.emf", BlueEmf()));
    EXPECT_TRUE(Image->IsEnhanced);
    EXPECT_EQ(Image->NaturalWidth, 80);
    Image->Draw(0, 0);
    EXPECT_EQ(At(60, 20), kBlue);
    EXPECT_EQ(At(10, 20), kWhite);
    Image->Draw(0, 0);
    EXPECT_EQ(Image->RenderCount, 1);
    Image->DrawScaled(0, 0, 1.5f, 1.5f);
    EXPECT_EQ(Image->RenderCount, 2);
    EXPECT_EQ(At(90, 30), kBlue);
}

// The content decides the format here, not the extension: EMF bytes under a .wmf name load as an
// enhanced metafile.
TEST_F(GLMetaFile, AWmfWithoutPlaceableHeaderMayBeAnEmf) {
    Image->LoadFromFile(Write("c.wmf", BlueEmf()));
    EXPECT_TRUE(Image->IsEnhanced);
}

TEST_F(GLMetaFile, InvertBlackAndWhite) {
    std::vector<std::vector<int>> records = kRedLeftHalf;
    records[0] = {0x02FC, 0, 0x0000, 0x0000, 0}; // a black brush
    Image->LoadFromFile(Write("d.wmf", PlaceableWmf(records)));
    Image->SetInvertBlackAndWhite(true);
    // The green background tells transparent pixels from white ones. It is set before BeginScene
    // so that the new scene is cleared with it; the inverted black rectangle turns white while the
    // undrawn half still lets the green through.
    Screen->SetBackgroundColor({0, 1, 0});
    Screen->BeginScene();
    Image->Draw(0, 0);
    EXPECT_EQ(At(20, 20), kWhite);
    EXPECT_EQ(At(70, 20), (std::array<int, 3>{0, 255, 0}));
}

TEST_F(GLMetaFile, MaxPixelsCapsTheRendering) {
    // 400 x 200 pixels: A = 512, R = 2.
    Image->LoadFromFile(Write("e.emf", BlueEmf(400, 200)));
    // The limits are A * R = 1024 and A / R = 256. Scaling by 4 would need 1600 x 800 pixels, so
    // both sides are capped, each on its own: the sprite becomes 4:1 although the picture is 2:1.
    EXPECT_EQ(Image->MaxWidth, 1024);
    EXPECT_EQ(Image->MaxHeight, 256);
    Image->DrawScaled(0, 0, 4, 4);
    EXPECT_EQ(Image->Sprite->Width, 1024);
    EXPECT_EQ(Image->Sprite->Height, 256);
}

TEST_F(GLMetaFile, LoadErrors) {
    const std::string good = Write("f.wmf", PlaceableWmf(kRedLeftHalf));
    QByteArray badChecksum = PlaceableWmf(kRedLeftHalf);
    // Byte 20 is the low byte of the checksum, after the 20 header bytes it covers. Flipping one
    // bit leaves the rest of the file intact.
    badChecksum[20] = char(badChecksum[20] ^ 1);
    QByteArray cut = PlaceableWmf(kRedLeftHalf);
    // Ten bytes are the 6-byte end record and the last two parameter words of the rectangle, so
    // the file stops inside a record.
    cut.chop(10);
    const struct {
        std::string File;
        std::string Message;
    } cases[] = {
        {Folder.filePath("none.wmf").toStdString(),
         Folder.filePath("none.wmf").toStdString() + " does not exists."},
        {Write("g.wmf.bak", PlaceableWmf(kRedLeftHalf)), ""},
        {Write("h.wmf", QByteArray(20, 'x')), ""},
        {Write("i.wmf", badChecksum), ""},
        {Write("j.wmf", cut), ""},
        {Write("k.wmf", PlaceableWmf(kRedLeftHalf, 0, 50)), ""},
        {Write("l.emf", BlueEmf(0, 40)), ""},
    };
    // The texts contain the temporary paths, so they are built at run time. They are matched to
    // the cases by index: a new case needs its message at the same position.
    const std::string expected[] = {
        cases[0].Message,
        "The file " + cases[1].File + " has the wrong extension, must be .emf or .wmf for metafiles",
        "Incorrect MetaFile " + cases[2].File + ". Header incomplete or file damaged/incorrect.",
        "Incorrect MetaFile header " + cases[3].File + ".",
        "Incorrect MetaFile " + cases[4].File + ". GetLastError() = 0",
        "The picture of " + cases[5].File + " has no size.",
        "The picture of " + cases[6].File + " has no size.",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A fresh picture for each case shows that a failed load leaves the file name empty, with
        // no earlier load to blame.
        glMetaFile image;
        try {
            image.LoadFromFile(cases[i].File);
            ADD_FAILURE() << expected[i];
        } catch (const EOGLMetaFile& e) {
            EXPECT_EQ(e.what(), expected[i]);
        }
        EXPECT_TRUE(image.FileName().empty());
    }
    // The unaltered bytes load, so the failures above come from the changes made to them.
    Image->LoadFromFile(good);
    EXPECT_EQ(Image->FileName(), good);
}

// A plain TEST without the fixture: with no active screen, Draw has to return before it renders
// anything.
TEST(MetaFileWithoutScreen, DrawingDoesNothing) {
    SetActiveScreen(nullptr);
    glMetaFile image;
    image.Draw(0, 0);
    EXPECT_EQ(image.RenderCount, 0);
}

TEST_F(GLMetaFile, TheFuzzSeedsAreWholePicturesWithEveryRecordWePlay) {
    const std::string folder = std::string(KQ_FUZZ_CORPUS_DIR) + "/metafile/";
    for (const char* name : {"placeable.wmf", "picture.emf", "figures.wmf", "figures.emf"}) {
        Image->LoadFromFile(folder + name);
        Image->Draw(0, 0);
        EXPECT_EQ(Image->RenderCount, 1) << name;
        // A new object starts its render count at 0 again, so each seed has to be rendered once by
        // itself.
        Image = std::make_unique<glMetaFile>();
    }
    Image->LoadFromFile(folder + "picture.emf");
    EXPECT_EQ(Image->Author, "Author");
    EXPECT_EQ(Image->Description, "Picture");
}

TEST_F(GLMetaFile, BitmapsAreStretchedIntoTheirRectangle) {
    // A 2 x 1 24-bit bitmap, green then blue, over the right half (50..100 x 0..50).
    std::vector<int> stretch = {0x0F43, 0x0020, 0x00CC, 0, 1, 2, 0, 0, 50, 50, 0, 50};
    // The 40-byte bitmap header as 20 words, low word first: width 2, height 1, one plane, 24 bits
    // a pixel, 8 bytes of image data.
    const int dib[] = {40, 0, 2, 0, 1, 0, 1, 24, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    stretch.insert(stretch.end(), std::begin(dib), std::end(dib));
    const int pixels[] = {0xFF00, 0xFF00, 0x0000, 0}; // bytes B G R B G R, padded to 8
    stretch.insert(stretch.end(), std::begin(pixels), std::end(pixels));
    Image->LoadFromFile(Write("m.wmf", PlaceableWmf({stretch})));
    Image->Draw(0, 0);
    // Units 50..100 are pixels 48..96, so the two colours meet at 72. The probes at 60 and 90 stay
    // well away from that seam.
    EXPECT_EQ(At(60, 20), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(At(90, 20), kBlue);
    EXPECT_EQ(At(20, 20), kWhite);
}

TEST_F(GLMetaFile, TheWindowOfAWmfFramesThePicture) {
    // Logical units of 200 x 100 in the window: a rectangle over x 0..100 is the left half.
    std::vector<std::vector<int>> records = {{0x0103, 8}, {0x020B, 0, 0}, {0x020C, 100, 200}};
    // Leaves out the last record, the old rectangle, but keeps the brush and pen selections.
    records.insert(records.end(), kRedLeftHalf.begin(), kRedLeftHalf.end() - 1);
    records.push_back({0x041B, 100, 100, 0, 0});
    Image->LoadFromFile(Write("n.wmf", PlaceableWmf(records)));
    Image->Draw(0, 0);
    EXPECT_EQ(At(40, 40), kRed);
    EXPECT_EQ(At(56, 20), kWhite);
}
