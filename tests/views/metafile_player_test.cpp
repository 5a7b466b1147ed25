// The metafile player on its own: records played into a picture, pixels read back.
#include <gtest/gtest.h>

#include <QImage>

#include <set>
#include <string>
#include <vector>

#include "tests/views/metafile_bytes.h"
#include "views/pictures/metafile_player.h"

namespace kq {
namespace {

using test::Emf;
using test::FloatBits;
using test::PlaceableWmf;
using WmfRecords = std::vector<std::vector<int>>;
using EmfRecords = std::vector<std::vector<std::uint32_t>>;

constexpr QRgb kNone = 0, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000;

struct TProbe {
    int X, Y;
    QRgb Color;
};

QImage Played(const TMetaFilePicture& picture, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(0);
    picture.Play(image, width, height);
    return image;
}

// A WMF of 100 x 50 units played at one pixel a unit.
QImage PlayedWmf(const WmfRecords& records) {
    return Played(TMetaFilePicture::FromPlaceableWmf(PlaceableWmf(records), 96), 100, 50);
}

// An EMF of 80 x 40 device pixels played at its own size.
QImage PlayedEmf(const EmfRecords& records) {
    return Played(TMetaFilePicture::FromEmf(Emf(records)), 80, 40);
}

// WMF records: a solid brush of a colour (two words), a null pen, both selected as objects 0 and 1.
WmfRecords FillWith(int lowWord, int highWord) {
    return {{0x02FC, 0, lowWord, highWord, 0}, {0x012D, 0}, {0x02FA, 5, 0, 0, 0, 0}, {0x012D, 1}};
}

WmfRecords Join(WmfRecords first, const WmfRecords& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A rectangle over the whole picture (bottom, right, top, left).
const std::vector<int> kWholeRect = {0x041B, 50, 100, 0, 0};

void ExpectProbes(const QImage& image, const std::vector<TProbe>& probes, const std::string& name) {
    for (const TProbe& p : probes)
        EXPECT_EQ(image.pixel(p.X, p.Y), p.Color) << name << " at " << p.X << ", " << p.Y;
}

TEST(MetaFilePlayer, WmfFiguresModesAndClipping) {
    const WmfRecords red = FillWith(0x00FF, 0);
    const struct {
        std::string Name;
        WmfRecords Records;
        std::vector<TProbe> Probes;
    } cases[] = {
        // Box 0..100 x 0..50, from the ray to the right round to the ray upwards: the upper right quarter.
        {"pie", Join(red, {{0x081A, 0, 50, 25, 100, 50, 100, 0, 0}}),
         {{70, 15, kRed}, {30, 15, kNone}, {70, 40, kNone}}},
        {"chord", Join(red, {{0x0830, 0, 50, 25, 100, 50, 100, 0, 0}}),
         {{90, 15, kRed}, {55, 20, kNone}, {30, 15, kNone}}},
        {"intersect clip", Join(red, {{0x0416, 50, 50, 0, 0}, kWholeRect}), {{20, 20, kRed}, {80, 20, kNone}}},
        {"exclude clip", Join(red, {{0x0415, 50, 50, 0, 0}, kWholeRect}), {{20, 20, kNone}, {80, 20, kRed}}},
        {"restored state", Join(red, {{0x001E}, {0x0416, 50, 50, 0, 0}, {0x0127, -1}, kWholeRect}),
         {{20, 20, kRed}, {80, 20, kRed}}},
        // A palette takes object slot 2; the brush after it slot 3, and its colour is palette entry 1.
        {"palette", Join(red, {{0x00F7, 0x300, 2, 0x00FF, 0x0000, 0xFF00, 0x0000},
                               {0x0234, 2},
                               {0x02FC, 0, 0x0001, 0x0100, 0},
                               {0x012D, 3},
                               kWholeRect}),
         {{50, 25, kGreen}}},
        // A region of one scan 0..30 x 0..20 selected as the clip.
        {"region", Join(red, {{0x06FF, 0, 6, 0, 0, 34, 1, 30, 0, 0, 30, 20, 2, 0, 20, 0, 30, 2},
                              {0x012C, 2},
                              kWholeRect}),
         {{10, 10, kRed}, {40, 10, kNone}, {10, 30, kNone}}},
    };
    for (const auto& c : cases)
        ExpectProbes(PlayedWmf(c.Records), c.Probes, c.Name);
}

// Figures bounded by a rectangle keep to it as the window system draws them: the right and bottom
// edges on the last column and row inside the rectangle, so that a figure of the whole picture
// shows all four sides, and a round one reaches as far to the right as to the left. The default pen
// is black, the default brush white.
TEST(MetaFilePlayer, BoxedFiguresEndOnePixelInsideTheirRightAndBottom) {
    constexpr QRgb kWhite = 0xFFFFFFFF;
    auto blacks = [](const QImage& image, bool column, int at) {
        int n = 0;
        for (int i = 0; i < (column ? image.height() : image.width()); ++i)
            n += (column ? image.pixel(at, i) : image.pixel(i, at)) == kBlack;
        return n;
    };
    const struct {
        std::string Name;
        QImage Image;
        bool Rectangle, UpperHalf;
    } cases[] = {
        {"wmf rectangle", PlayedWmf({kWholeRect}), true, false},
        {"wmf round rectangle", PlayedWmf({{0x061C, 10, 10, 50, 100, 0, 0}}), false, false},
        {"wmf ellipse", PlayedWmf({{0x0418, 50, 100, 0, 0}}), false, false},
        // From the ray to the right round to the ray to the left: the upper half.
        {"wmf chord", PlayedWmf({{0x0830, 25, 0, 25, 100, 50, 100, 0, 0}}), false, true},
        {"wmf pie", PlayedWmf({{0x081A, 25, 0, 25, 100, 50, 100, 0, 0}}), false, true},
        {"emf rectangle", PlayedEmf({{43, 0, 0, 80, 40}}), true, false},
        {"emf round rectangle", PlayedEmf({{44, 0, 0, 80, 40, 10, 10}}), false, false},
        {"emf ellipse", PlayedEmf({{42, 0, 0, 80, 40}}), false, false},
        {"emf chord", PlayedEmf({{46, 0, 0, 80, 40, 80, 20, 0, 20}}), false, true},
    };
    for (const auto& c : cases) {
        const QImage& image = c.Image;
        const int right = image.width() - 1, bottom = image.height() - 1;
        EXPECT_GT(blacks(image, true, 0), 0) << c.Name << ": left side";
        EXPECT_GT(blacks(image, false, 0), 0) << c.Name << ": top side";
        // A thin pen steps along a curve a pixel either way; a straight side is as long as the other.
        const int slack = c.Rectangle ? 0 : 1;
        EXPECT_NEAR(blacks(image, true, right), blacks(image, true, 0), slack) << c.Name << ": right side";
        if (!c.UpperHalf) {
            EXPECT_NEAR(blacks(image, false, bottom), blacks(image, false, 0), slack) << c.Name << ": bottom side";
        }
        if (!c.Rectangle) continue;
        for (const TProbe& p : std::vector<TProbe>{{right, bottom, kBlack}, {right / 2, bottom / 2, kWhite}})
            EXPECT_EQ(image.pixel(p.X, p.Y), p.Color) << c.Name << " at " << p.X << ", " << p.Y;
    }
}

// A rectangle hatched with horizontal lines: gaps keep the picture, or take the background colour
// when the background mode is opaque.
TEST(MetaFilePlayer, HatchedBrushesAndTheBackgroundMode) {
    const WmfRecords hatched = {{0x02FC, 2, 0x0000, 0x00FF, 0}, {0x012D, 0}, {0x02FA, 5, 0, 0, 0, 0}, {0x012D, 1}};
    for (const bool opaque : {false, true}) {
        const QImage image = PlayedWmf(
            Join(hatched, {{0x0102, opaque ? 2 : 1}, {0x0201, 0xFF00, 0x0000}, kWholeRect}));
        std::set<QRgb> colors;
        for (int y = 10; y < 30; ++y)
            colors.insert(image.pixel(50, y));
        EXPECT_TRUE(colors.count(kBlue)) << opaque;
        EXPECT_EQ(colors.count(opaque ? kGreen : kNone), 1u) << opaque;
        EXPECT_EQ(colors.count(opaque ? kNone : kGreen), 0u) << opaque;
    }
}

// Black text at the middle of the picture lies right of the point when aligned left, left of it
// when aligned right, and sits on an opaque background only when the mode asks for one.
TEST(MetaFilePlayer, TextAlignmentAndBackground) {
    auto played = [](int align, int mode) {
        return PlayedWmf({{0x012E, align}, {0x0102, mode}, {0x0201, 0xFF00, 0x0000}, {0x0521, 2, 'W' | 'W' << 8, 25, 50}});
    };
    auto count = [](const QImage& image, QRgb color, int from, int to) {
        int n = 0;
        for (int x = from; x < to; ++x)
            for (int y = 0; y < 50; ++y)
                n += image.pixel(x, y) == color;
        return n;
    };
    const QImage left = played(0, 1), right = played(2, 1), opaque = played(0, 2);
    EXPECT_GT(count(left, kBlack, 50, 100), 0);
    EXPECT_EQ(count(left, kBlack, 0, 50), 0);
    EXPECT_GT(count(right, kBlack, 0, 50), 0);
    EXPECT_EQ(count(right, kBlack, 50, 100), 0);
    EXPECT_EQ(count(left, kGreen, 0, 100), 0);
    EXPECT_GT(count(opaque, kGreen, 50, 100), 0);
}

TEST(MetaFilePlayer, EmfMappingPathsAndClipping) {
    const EmfRecords blue = {{39, 1, 0, 0x00FF0000, 0}, {37, 1}, {37, 0x80000008}};
    auto with = [&blue](const EmfRecords& more) {
        EmfRecords all = blue;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::uint32_t minus100 = static_cast<std::uint32_t>(-100);
    const struct {
        std::string Name;
        EmfRecords Records;
        std::vector<TProbe> Probes;
    } cases[] = {
        // Tenths of millimetres, y upwards: 10 mm are 32 pixels of the reference device.
        {"metric", with({{17, 2}, {43, 0, 0, 100, minus100}}), {{20, 20, kBlue}, {40, 20, kNone}, {20, 35, kNone}}},
        // Isotropic: the smaller of the two scales (0.4) serves both ways.
        {"isotropic", with({{17, 7}, {9, 100, 100}, {11, 80, 40}, {43, 0, 0, 100, 100}}),
         {{30, 30, kBlue}, {60, 20, kNone}}},
        {"anisotropic", with({{17, 8}, {9, 100, 100}, {11, 80, 40}, {43, 0, 0, 100, 100}}), {{60, 20, kBlue}}},
        {"world transform", with({{35, FloatBits(2), 0, 0, FloatBits(2), 0, 0}, {43, 0, 0, 20, 10}}),
         {{35, 15, kBlue}, {45, 15, kNone}}},
        // A closed Bézier figure filled as a path.
        {"path", with({{59},
                       {27, 10, 10},
                       {88, 0, 0, 0, 0, 3, 70 | 10 << 16, 70 | 30 << 16, 10 | 30 << 16},
                       {61},
                       {60},
                       {62, 0, 0, 80, 40}}),
         {{15, 20, kBlue}, {75, 38, kNone}}},
        // A clipping region of one rectangle 0..40 x 0..40 in device units.
        {"clip region", with({{75, 48, 5, 32, 1, 1, 16, 0, 0, 40, 40, 0, 0, 40, 40}, {43, 0, 0, 80, 40}}),
         {{20, 20, kBlue}, {60, 20, kNone}}},
        {"stock gray brush", {{37, 0x80000002}, {37, 0x80000008}, {43, 0, 0, 80, 40}}, {{40, 20, 0xFF808080}}},
    };
    for (const auto& c : cases)
        ExpectProbes(PlayedEmf(c.Records), c.Probes, c.Name);
}

// Fields at the lowest int a file can hold (a font's escapement, a bitmap's height) are played
// without overflowing, and the records after them still play.
TEST(MetaFilePlayer, LowestIntFieldsPlayAndPlayingGoesOn) {
    constexpr std::uint32_t kLowest = 0x80000000u;
    const EmfRecords redLeftHalf = {{39, 3, 0, 0x000000FF, 0}, {37, 3}, {37, 0x80000008}, {43, 0, 0, 40, 40}};
    const struct {
        std::string Name;
        EmfRecords Records;
    } cases[] = {
        // CreateFontIndirectW, then ExtTextOutW of "WW" at the middle (the text at byte 76 of the record).
        {"escapement", {{82, 1, 20, 0, kLowest, 0, 400, 0, 0},
                        {37, 1},
                        {84, 0, 0, 80, 40, 1, 0, 0, 40, 20, 2, 76, 0, 0, 0, 0, 0, 0, 0x00570057}}},
        // StretchDIBits of a 2-pixel, 24-bit bitmap whose height is the lowest int.
        {"bitmap height", {{81, 0, 0, 80, 40, 60, 0, 0, 0, 2, 1, 80, 40, 120, 8, 0, 0x00CC0020, 20, 20,
                            40, 2, kLowest, 1 | 24 << 16, 0, 0, 0, 0, 0, 0, 0x00FFFFFF, 0x00FFFFFF}}},
    };
    for (const auto& c : cases) {
        EmfRecords records = c.Records;
        records.insert(records.end(), redLeftHalf.begin(), redLeftHalf.end());
        ExpectProbes(PlayedEmf(records), {{20, 20, kRed}}, c.Name);
    }
}

// A geometric pen of ten units draws a thick line; a cosmetic one a thin line whatever its width.
TEST(MetaFilePlayer, ExtendedPensAreCosmeticOrGeometric) {
    for (const bool geometric : {false, true}) {
        const std::uint32_t style = geometric ? 0x10000 : 0;
        const QImage image =
            PlayedEmf({{95, 1, 0, 0, 0, 0, style, 10, 0, 0x000000FF, 0}, {37, 1}, {27, 0, 20}, {54, 80, 20}});
        EXPECT_EQ(image.pixel(40, 20), kRed) << geometric;
        EXPECT_EQ(image.pixel(40, 23) == kRed, geometric);
    }
}

} // namespace
} // namespace kq
