/*
 * Repeats the shared save and reload check of model resources, as text and as binary, with Qt's
 * picture reader and the device's sound library in place. Both are installed before the base
 * fixture is set up and replaced after it is torn down, so its whole life runs with them.
 */
#include "tests/builtins/resource_round_trip.h"

#include "kernel/documents/resource_lists.h"
#include "platform/openal_sound.h"
#include "platform/picture_previews.h"

namespace kq {
namespace {

// The program's outer libraries: pictures read by Qt, sounds played through OpenAL (its null
// output under the tests).
class ProgramResourceRoundTripTest : public ResourceRoundTripTest {
protected:
    void SetUp() override {
        InstallPreviewReader(ReadPreviewPicture);
        InstallSoundLibrary(DeviceSoundLibrary());
        ResourceRoundTripTest::SetUp();
    }
    void TearDown() override {
        ResourceRoundTripTest::TearDown();
        InstallPreviewReader(nullptr);
        InstallSoundLibrary(SilentSoundLibrary());
    }
};

TEST_F(ProgramResourceRoundTripTest, ModelResourcesKeepTheirIdsAndGetPreviews) {
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        SaveAndReload(binary);
        const R2DIcon* crate = Views().Icons2D().Get(1);
        ASSERT_NE(crate, nullptr);
        // The height follows from the width limit of 100: the icon's picture is four times as wide
        // as it is high.
        EXPECT_EQ(crate->Preview.Width, 100);
        EXPECT_EQ(crate->Preview.Height, 25);
        EXPECT_EQ(Views().Textures().Get(1)->Preview.Width, 64);
        ExpectSameResources();
    }
}

} // namespace
} // namespace kq
