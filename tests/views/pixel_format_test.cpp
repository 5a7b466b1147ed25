/*
 * Checks the choice of a pixel format and of a display mode on made-up lists, so no graphics
 * driver takes part. TFakeDevice serves the formats, refuses the indexes a test names and logs
 * each attempt. EnumeratePixelFormats filters and ranks the candidates, and SelectPixelFormat then
 * tries them on the device until one is accepted. The tests compare format indexes, which count
 * from 1 in the order of the Formats list.
 */
#include "views/gl/pixel_format.h"

#include <gtest/gtest.h>

#include "views/gl/engine_errors.h"

namespace kq {
namespace {

constexpr std::uint32_t kWindowFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;

// Fields not passed in keep the defaults of the descriptor. The numbers are stored as bytes, so
// they must lie between 0 and 255.
TPixelFormatDescriptor Format(std::uint32_t flags, int color, int depth, int stencil = 0, int aux = 0) {
    TPixelFormatDescriptor d;
    d.dwFlags = flags;
    d.cColorBits = static_cast<std::uint8_t>(color);
    d.cDepthBits = static_cast<std::uint8_t>(depth);
    d.cStencilBits = static_cast<std::uint8_t>(stencil);
    d.cAuxBuffers = static_cast<std::uint8_t>(aux);
    return d;
}

// A device with a list of formats; the indexes in Refused fail SetPixelFormat.
class TFakeDevice : public TPixelFormatDevice {
public:
    std::vector<TPixelFormatDescriptor> Formats;
    std::vector<std::int32_t> Refused;
    std::vector<std::int32_t> Tried;

    std::int32_t FormatCount() const override { return static_cast<std::int32_t>(Formats.size()); }
    // Indexes count from 1, so index 1 is Formats[0]; callers must stay within 1 to FormatCount().
    bool DescribeFormat(std::int32_t index, TPixelFormatDescriptor& d) const override {
        d = Formats[static_cast<std::size_t>(index) - 1];
        return true;
    }
    bool SetPixelFormat(std::int32_t index, const TPixelFormatDescriptor& d) override {
        // Logged before the refusal check, so that Tried also shows the attempts that failed, in
        // order.
        Tried.push_back(index);
        if (std::find(Refused.begin(), Refused.end(), index) != Refused.end())
            return false;
        // Reached only by an accepted format; a refusal leaves the former one current.
        Current = {index, d};
        return true;
    }
    TPixelFormatRecord CurrentPixelFormat() const override { return Current; }
    int ScreenBitsPerPixel() const override { return 32; }
    TPixelFormatRecord Current;
};

// Keeps the order of the candidates, which is what the ranking tests compare.
std::vector<std::int32_t> Indexes(const TPFDS& candidates) {
    std::vector<std::int32_t> indexes;
    for (const auto& c : candidates)
        indexes.push_back(c.Index);
    return indexes;
}

TEST(PixelFormats, ScoresAgainstTheIdealAndKeepsIndexOrderOnTies) {
    TFakeDevice device;
    device.Formats = {Format(kWindowFlags, 16, 16), Format(kWindowFlags, 32, 24), Format(kWindowFlags, 32, 16),
                      Format(kWindowFlags, 32, 16), Format(PFD_SUPPORT_OPENGL, 32, 16),
                      Format(kWindowFlags, 32, 8)};
    // Fields left at their defaults set no condition: the filter here asks only for the flags, the
    // minimum only for the depth.
    TPixelFormatDescriptor filter, minimum, ideal;
    filter.dwFlags = kWindowFlags;
    minimum.cDepthBits = 16;
    ideal.cColorBits = 32;
    ideal.cDepthBits = 16;
    TPixelFormatWeights weights;
    // With weights of 1 a score is the plain sum of the differences: format 2 gives |32 - 32| +
    // |24 - 16| = 8, format 1 gives |16 - 32| + 0 = 16.
    weights.ColorBits = 1;
    weights.DepthBits = 1;
    // 3 and 4 score 0, 2 scores 8, 1 scores 16; 5 lacks the window flags, 6 the depth.
    EXPECT_EQ(Indexes(EnumeratePixelFormats(device, filter, minimum, ideal, weights, true)),
              (std::vector<std::int32_t>{3, 4, 2, 1}));
}

TEST(PixelFormats, FilterFieldsMustMatchExactly) {
    TFakeDevice device;
    // The two formats differ in the stencil bits alone, so nothing else can drop the second.
    device.Formats = {Format(kWindowFlags, 24, 16, 8), Format(kWindowFlags, 24, 16, 0)};
    TPixelFormatDescriptor filter, none;
    filter.cStencilBits = 8;
    EXPECT_EQ(Indexes(EnumeratePixelFormats(device, filter, none, none, {}, true)), (std::vector<std::int32_t>{1}));
}

TEST(PixelFormats, GenericFormatsOnlyInTheSecondPassAndGenericAcceleratedNever) {
    TFakeDevice device;
    device.Formats = {Format(kWindowFlags | PFD_GENERIC_FORMAT, 32, 16), Format(kWindowFlags, 32, 16),
                      Format(kWindowFlags | PFD_GENERIC_ACCELERATED, 32, 16)};
    // Refusing the one format that is not generic forces the second pass, where 1 is accepted.
    // Format 3 never shows up in Tried.
    device.Refused = {2};
    TPixelFormatRecord cache;
    const TPixelFormatRecord chosen = SelectPixelFormat(device, cache);
    EXPECT_EQ(chosen.Index, 1);
    // The accepted format is written back to the cache, where a later selection can start from it.
    EXPECT_EQ(cache.Index, 1);
    EXPECT_EQ(device.Tried, (std::vector<std::int32_t>{2, 1}));
}

TEST(PixelFormats, SelectTriesTheCachedFormatFirst) {
    TFakeDevice device;
    device.Formats = {Format(kWindowFlags, 32, 16), Format(kWindowFlags, 32, 24)};
    // The cache names the second format, so the single attempt on 2 cannot come from the list
    // order.
    TPixelFormatRecord cache{2, device.Formats[1]};
    EXPECT_EQ(SelectPixelFormat(device, cache).Index, 2);
    EXPECT_EQ(device.Tried, (std::vector<std::int32_t>{2}));
}

TEST(PixelFormats, SelectPrefersFewAuxiliaryBuffersAndNoStencil) {
    TFakeDevice device;
    device.Formats = {Format(kWindowFlags, 32, 16, 0, 1), Format(kWindowFlags, 32, 16, 8),
                      Format(kWindowFlags, 32, 24)};
    TPixelFormatRecord cache;
    // The lowest score wins although its index is the last, so the order on ties cannot explain
    // the result.
    EXPECT_EQ(SelectPixelFormat(device, cache).Index, 3); // scores 16, 16 and 8
}

TEST(PixelFormats, SelectFailsWhenNoFormatIsAccepted) {
    TFakeDevice device;
    device.Formats = {Format(kWindowFlags, 32, 16), Format(kWindowFlags, 8, 16)};
    // The device would accept format 2, so the failure also shows that its 8 colour bits keep it
    // from being tried.
    device.Refused = {1};
    TPixelFormatRecord cache;
    try {
        SelectPixelFormat(device, cache);
        FAIL();
    } catch (const EOGLGlobals& e) {
        EXPECT_STREQ(e.what(), "Could not find suitable OpenGL pixel format.");
    }
}

TEST(PixelFormats, DescriptorTextNamesFlagsAndLayerType) {
    TPixelFormatDescriptor d = Format(kWindowFlags | PFD_SWAP_COPY, 32, 24);
    d.iLayerType = PFD_UNDERLAY_PLANE;
    const std::string text = PixelFormatDescriptorToText(d);
    // Each line ends in a line feed followed by a carriage return, so the text up to the first
    // '\r' is the whole first line.
    EXPECT_EQ(text.substr(0, text.find('\r') + 1),
              "dwFlags: PFD_DRAW_TO_WINDOW PFD_SUPPORT_OPENGL PFD_DOUBLEBUFFER PFD_SWAP_COPY ;\n\r");
    EXPECT_NE(text.find("cColorBits: 32;\n\r"), std::string::npos);
    EXPECT_NE(text.find("iLayerType: PFD_UNDERLAY_PLANE;\n\r"), std::string::npos);
    // The last 18 characters are the full closing line: 16 visible ones and the two line end
    // characters.
    EXPECT_EQ(text.substr(text.size() - 18), "dwDamageMask: 0;\n\r");
}

// A frequency of 0 asks for the highest one. Modes 2 and 4 tie at 75 and the later is returned;
// mode 5 has 85 but only 16 bits, so asking for 85 at 32 bits finds nothing and gives 0.
TEST(DisplayModes, FindsAnExactFrequencyOrTheHighest) {
    const std::vector<TDisplayMode> modes = {
        {1, 800, 600, 32, 60}, {2, 1024, 768, 32, 75}, {3, 1024, 768, 32, 60}, {4, 1024, 768, 32, 75},
        {5, 1024, 768, 16, 85}};
    struct Case {
        int Width, Height, Bits, Frequency, Expected;
    };
    for (const Case& c : {Case{1024, 768, 32, 60, 3}, Case{1024, 768, 32, 0, 4}, Case{1024, 768, 32, 85, 0},
                          Case{640, 480, 32, 0, 0}})
        EXPECT_EQ(FindDisplayMode(modes, c.Width, c.Height, c.Bits, c.Frequency).Size, c.Expected)
            << c.Width << "x" << c.Height << "@" << c.Frequency;
}

} // namespace
} // namespace kq
