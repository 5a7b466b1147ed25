/*
 * Checks the active screen and its save stack, the degree tables, the reference counts of screens
 * and the pixel buffer, all without a graphics context. The active screen and the stack are
 * global, so the screen tests share them and their fixture empties both after each test. Stub
 * screens count how often they are made current, which tells a screen that was restored from one
 * that merely stayed active. The buffer tests cover row padding, filling and the state left behind
 * by a refused size.
 */
#include "views/gl/anim_globals.h"

#include <gtest/gtest.h>

#include <cmath>

#include "views/pictures/dib.h"
#include "views/gl/engine_errors.h"

namespace kq {
namespace {

// A screen that only keeps the current flag and counts MakeCurrent calls; the drawing operations
// are not part of what is tested here.
template <class Base>
class TFlagScreen : public Base {
public:
    // The flag is set after SetActiveScreen, so it ends up true whatever that call does to the
    // flags of the screens.
    void MakeCurrent() override {
        ++MadeCurrent;
        SetActiveScreen(this);
        this->IsCurrent = true;
    }
    // Dropping the flag neither changes the active screen nor raises the count.
    void SetCurrent(bool current) override {
        if (current)
            MakeCurrent();
        else
            this->IsCurrent = false;
    }
    int MadeCurrent = 0;
};

class TTestScreen : public TFlagScreen<IScreen> {
public:
    void Flush() override {}
    std::unique_ptr<TBitmap> GetBitmap() override { return nullptr; }
    void PushMatrix() override {}
    void PopMatrix() override {}
    void SetBackgroundColor(const Vector3f&) override {}
    void SetPixelProjection() override {}
    void SetSceneProjection() override {}
    void Translate(float, float, float) override {}
    void Rotate(float, float, float, float) override {}
    void Scale(float, float, float) override {}
};

class ActiveScreen : public ::testing::Test {
protected:
    // The stack is emptied without restoring, so no screen is made current on the way. Both
    // screens are then forgotten, because they die with the fixture while the global state lives
    // on.
    void TearDown() override {
        while (ActiveScreenDepth() > 0)
            PopActiveScreen(false);
        ForgetScreen(&A);
        ForgetScreen(&B);
    }
    TTestScreen A, B;
};

TEST_F(ActiveScreen, MakingAScreenCurrentTakesTheFlagFromTheOther) {
    A.MakeCurrent();
    B.MakeCurrent();
    EXPECT_EQ(GetActiveScreen(), &B);
    EXPECT_FALSE(A.IsCurrent);
    EXPECT_TRUE(B.IsCurrent);
    // The stub is a plain screen, so there is no active 3D screen to report.
    EXPECT_EQ(GetActiveScreen3D(), nullptr);
}

TEST_F(ActiveScreen, PopWithRestoreMakesTheSavedScreenCurrentAgain) {
    A.MakeCurrent();
    PushActiveScreen();
    B.MakeCurrent();
    PopActiveScreen(true);
    EXPECT_EQ(GetActiveScreen(), &A);
    // Once by the test and once by the restoring pop. The pop without restoring further down
    // leaves the count at 2.
    EXPECT_EQ(A.MadeCurrent, 2);
    PushActiveScreen();
    PopActiveScreen(false);
    EXPECT_EQ(A.MadeCurrent, 2);
}

TEST_F(ActiveScreen, PopAfterAPushWithoutScreenLeavesNone) {
    // Saves the fact that no screen was active; restoring that clears A instead of keeping it.
    PushActiveScreen();
    A.MakeCurrent();
    PopActiveScreen(true);
    EXPECT_EQ(GetActiveScreen(), nullptr);
    EXPECT_EQ(A.MadeCurrent, 1);
}

TEST_F(ActiveScreen, AForgottenScreenIsNotRestored) {
    A.MakeCurrent();
    PushActiveScreen();
    // Forgetting must also reach the entry saved on the stack, or the pop would make A current a
    // second time.
    ForgetScreen(&A);
    EXPECT_FALSE(A.IsCurrent);
    PopActiveScreen(true);
    EXPECT_EQ(GetActiveScreen(), nullptr);
    EXPECT_EQ(A.MadeCurrent, 1);
}

TEST_F(ActiveScreen, TheStackGrowsBeyondAByte) {
    A.MakeCurrent();
    // 300 exceeds 255: a depth kept in one byte would wrap to 44.
    for (int i = 0; i < 300; ++i)
        PushActiveScreen();
    EXPECT_EQ(ActiveScreenDepth(), 300u);
    for (int i = 0; i < 300; ++i)
        PopActiveScreen(false);
    EXPECT_EQ(ActiveScreenDepth(), 0u);
    PopActiveScreen(true); // nothing to pop
    EXPECT_EQ(GetActiveScreen(), &A);
}

TEST(DegreeTables, HoldWholeDegreesFromMinus360To720) {
    EXPECT_NEAR(gSinTable[-90], -1, 1e-7);
    EXPECT_FLOAT_EQ(gCosTable[720], 1);
    EXPECT_FLOAT_EQ(gSinTable[0], 0);
    EXPECT_NEAR(gSinTable[30], 0.5f, 1e-7);
    EXPECT_NEAR(gCosTable[-360], 1, 1e-7);
    // Compared exactly, without a tolerance: entries a full turn apart (450 = 90 + 360) hold the
    // same value.
    EXPECT_EQ(gSinTable[450], gSinTable[90]);
}

TEST(AnimObject, ReferencesAreCountedAndAnOverReleaseRaises) {
    auto* screen = new TTestScreen;
    EXPECT_EQ(screen->AddRef(), screen);
    EXPECT_EQ(screen->RefCount, 2);
    screen->Release();
    EXPECT_EQ(screen->RefCount, 1);
    screen->RefCount = 0; // a holder released what it never held
    try {
        screen->Release();
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "One release too many.");
    }
    EXPECT_EQ(screen->RefCount, -1);
    // Back to the one reference the test holds, so the last Release counts down to 0 and does not
    // raise.
    screen->RefCount = 1;
    screen->Release();
}

TEST(PixelBuffer, RowsArePaddedAndFilled) {
    struct Case {
        std::int32_t Width, Height;
        std::uint8_t Bits;
        std::int32_t ImageSize;
    };
    // Rows are padded to four bytes: 5 pixels of 8 bits take 8 bytes, times 2 rows is 16; 3 pixels
    // of 24 bits take 9 bytes, padded to 12.
    for (const Case& c : {Case{1, 1, 8, 4}, Case{5, 2, 8, 16}, Case{3, 3, 32, 36}, Case{3, 1, 24, 12}}) {
        TDIB dib;
        dib.Setup({c.Width, c.Height, 0xFF000000u, c.Bits});
        EXPECT_EQ(dib.ImageSize, c.ImageSize) << c.Width << "x" << c.Height;
        EXPECT_EQ(dib.Width, c.Width);
        // Reads the last four bytes of the image, which include the padding where there is any, so
        // the fill must cover that too.
        EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(dib.Bits)[c.ImageSize / 4 - 1], 0xFF000000u);
    }
}

TEST(PixelBuffer, AZeroSizeRaisesAndKeepsTheBuffer) {
    TDIB dib;
    dib.Setup({4, 4, 0, 8});
    const std::uint8_t* bits = dib.Bits;
    try {
        dib.SetSize(0, 10);
        ADD_FAILURE();
    } catch (const EDIBSECTION& e) {
        EXPECT_STREQ(e.what(), "Cannot create DIB with Width or Height 0.");
    }
    // The same pointer as before: a zero size is refused before the old buffer is given up.
    EXPECT_EQ(dib.Bits, bits);
    EXPECT_EQ(dib.Width, 4);
}

TEST(PixelBuffer, ImpossibleSizesRaiseAndLeaveItUsable) {
    TDIB dib;
    dib.Setup({4, 4, 0, 32});
    EXPECT_THROW(dib.SetSize(-3, 4), EDIBSECTION);
    try {
        // At 32 bits a pixel this asks for 40,000,000,000 bytes, more than a 32-bit size can hold.
        dib.SetSize(100000, 100000);
        ADD_FAILURE();
    } catch (const EDIBSECTION& e) {
        // Finding the text at position 0 tests for a prefix, so the message may go on after it.
        EXPECT_EQ(std::string(e.what()).rfind("Could not create DIB section. Width 100000 Height 100000.", 0), 0u)
            << e.what();
    }
    // Unlike a zero size, this failure leaves no buffer, but a later valid size creates and fills
    // a new one.
    EXPECT_EQ(dib.Bits, nullptr);
    dib.FillValue = 7;
    dib.SetSize(2, 2);
    EXPECT_EQ(dib.Bits[0], 7);
}

} // namespace
} // namespace kq
