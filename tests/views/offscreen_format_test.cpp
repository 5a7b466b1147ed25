/*
 * Checks how acceptable pixel format attributes become a series of concrete requests. MakeAttrib
 * pairs an attribute with its values in order of preference; ChooseARBPixelFormats turns a set of
 * these into flat lists of attribute and value, closed by 0, and hands them to a chooser until one
 * returns formats. A recording chooser plays the device, so the order of the requests can be
 * compared. ChooseFramebufferFormats is tested directly with such lists.
 */
#include "views/gl/offscreen_buffer.h"

#include <gtest/gtest.h>

namespace kq {
namespace {

// Records every request and accepts the one that equals Accepted.
struct TRecordingChooser {
    std::vector<std::vector<std::int32_t>> Requests;
    std::vector<std::int32_t> Accepted;
    TARBPixelformats operator()(const std::vector<std::int32_t>& list) {
        Requests.push_back(list);
        // The comparison is exact, including the order of the pairs and the closing 0. An empty
        // result means refusal and makes the search go on.
        return list == Accepted ? TARBPixelformats{7, 3} : TARBPixelformats{};
    }
};

TARBPfdAttribs BufferLikeRequests() {
    const std::int32_t one[] = {1}, red[] = {8, 6, 5}, green[] = {8, 6, 5}, blue[] = {8, 6, 5},
                       alpha[] = {0, 8}, depth[] = {24, 16}, color[] = {24, 16}, full[] = {kFullAcceleration};
    // The first argument marks a request as required; the last three are optional and can be
    // dropped. The fourth is the last index into the values, so 2 takes three of them.
    return {MakeAttrib(true, kSupportOpenGL, one, 0, 0),  MakeAttrib(true, kRedBits, red, 2, 1),
            MakeAttrib(true, kGreenBits, green, 2, 1),    MakeAttrib(true, kBlueBits, blue, 2, 1),
            MakeAttrib(true, kAlphaBits, alpha, 1, 0),    MakeAttrib(true, kDepthBits, depth, 1, 1),
            MakeAttrib(false, kColorBits, color, 1, 2),   MakeAttrib(false, kDoubleBuffer, nullptr, -1, 0),
            MakeAttrib(false, kAcceleration, full, 0, 0)};
}

// The values of Red, Green, Blue, Alpha, Depth and ColorBits in one request (-1 when left out).
std::vector<std::int32_t> Sizes(const std::vector<std::int32_t>& list) {
    std::vector<std::int32_t> sizes;
    for (std::int32_t attribute : {kRedBits, kGreenBits, kBlueBits, kAlphaBits, kDepthBits, kColorBits}) {
        // Marks an attribute that was left out, which differs from a requested 0 such as the first
        // alpha value.
        std::int32_t value = -1;
        // Steps over pairs; the bound keeps the closing 0 from being read as an attribute.
        for (std::size_t i = 0; i + 1 < list.size(); i += 2)
            if (list[i] == attribute)
                value = list[i + 1];
        sizes.push_back(value);
    }
    return sizes;
}

TEST(OffscreenFormats, RelaxesTheCheapestRequestFirst) {
    TRecordingChooser chooser;
    // No request equals this list, so the search runs to its end and records all its steps. The
    // chooser goes in through std::ref, as a copy would keep the records to itself.
    chooser.Accepted = {-2};
    EXPECT_TRUE(ChooseARBPixelFormats(std::ref(chooser), BufferLikeRequests()).empty());
    // One value changes at a time. The first round moves each size on by one choice, the second
    // takes red, green and blue to 5: the starting request plus 6 + 3 steps make ten.
    const std::vector<std::vector<std::int32_t>> expected = {
        {8, 8, 8, 0, 24, 24}, {6, 8, 8, 0, 24, 24}, {6, 6, 8, 0, 24, 24}, {6, 6, 6, 0, 24, 24},
        {6, 6, 6, 8, 24, 24}, {6, 6, 6, 8, 16, 24}, {6, 6, 6, 8, 16, 16}, {5, 6, 6, 8, 16, 16},
        {5, 5, 6, 8, 16, 16}, {5, 5, 5, 8, 16, 16}};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Sizes(chooser.Requests[i]), expected[i]) << "request " << i;
    // Each of the four passes (3, 2, 1, 0 optional requests) walks the same ten steps.
    EXPECT_EQ(chooser.Requests.size(), 4 * expected.size());
    // Request 10 opens the second pass with one optional pair less, hence two numbers fewer.
    // Request 30 opens the last pass, where ColorBits is gone as well.
    EXPECT_EQ(chooser.Requests[10].size(), chooser.Requests[0].size() - 2);
    EXPECT_EQ(Sizes(chooser.Requests[30]).back(), -1);
    EXPECT_EQ(chooser.Requests[0].back(), 0);
}

TEST(OffscreenFormats, StopsAtTheFirstRequestTheDeviceAnswers) {
    TRecordingChooser chooser;
    TARBPfdAttribs requests = BufferLikeRequests();
    // The third request of the walk: red goes from 8 to 6, then green, while blue is still 8.
    // Nothing may be asked after it.
    chooser.Accepted = {kSupportOpenGL, 1, kRedBits, 6, kGreenBits, 6, kBlueBits, 8, kAlphaBits, 0,
                        kDepthBits, 24, kColorBits, 24, kDoubleBuffer, 0, kAcceleration, kFullAcceleration, 0};
    EXPECT_EQ(ChooseARBPixelFormats(std::ref(chooser), requests), (TARBPixelformats{7, 3}));
    EXPECT_EQ(chooser.Requests.size(), 3u);
}

TEST(OffscreenFormats, MakeAttribTakesValuesUpToTheLastIndex) {
    const std::int32_t values[] = {4, 5, 6};
    EXPECT_EQ(MakeAttrib(true, kRedBits, values, 1, 1).Values, (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(MakeAttrib(false, kDoubleBuffer, nullptr, -1, 0).Values, (std::vector<std::int32_t>{0}));
}

TEST(OffscreenFormats, FramebufferFormatsTreatSizesAsMinimums) {
    struct Case {
        std::vector<std::int32_t> Request;
        TARBPixelformats Expected;
    };
    // Format 6 meets both of the first two size requests, while double buffering or 32 colour bits
    // match nothing. Acceleration and the pbuffer flag exclude none of the six.
    for (const Case& c : {Case{{kRedBits, 8, kAlphaBits, 0, kDepthBits, 24, 0}, {4, 6}},
                          Case{{kRedBits, 5, kDepthBits, 16, kAlphaBits, 8, 0}, {5, 6}},
                          Case{{kDoubleBuffer, 1, 0}, {}}, Case{{kColorBits, 32, 0}, {}},
                          Case{{kAcceleration, kFullAcceleration, kDrawToPBuffer, 1, 0}, {1, 2, 3, 4, 5, 6}}})
        EXPECT_EQ(ChooseFramebufferFormats(c.Request), c.Expected);
}

} // namespace
} // namespace kq
