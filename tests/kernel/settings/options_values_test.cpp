/*
 * Preferences are turned into the texts of an options form and back: OptionsValuesOf makes the
 * strings, a test changes some of them, and ApplyOptionsValues parses them into a TPreferences or
 * throws EOptionValue with the message to show. The fixture holds one matching pair of both, made
 * from the defaults. Fields are checked in a fixed order and the first failure decides the
 * message, so a test that wants one field's message must keep the other checked fields valid.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kernel/base/lang_texts.h"
#include "kernel/base/program_folder.h"
#include "kernel/settings/options_values.h"

namespace kq {
namespace {

class OptionsValuesTest : public ::testing::Test {
protected:
    // The texts are derived from the preferences, so the order matters: defaults first, then their
    // texts.
    OptionsValuesTest() {
        SetDefaultPreferences(Prefs);
        Values = OptionsValuesOf(Prefs);
    }

    // The message of the check that refuses Values; empty when every field passes.
    std::string Refusal() {
        // Applying to a copy leaves Prefs as it was even when the values are accepted.
        TPreferences copy = Prefs;
        try {
            ApplyOptionsValues(Values, copy);
        } catch (const EOptionValue& error) {
            // ArcQuality is compared as a sample of the whole structure: a field that fails must
            // not leave the others half applied.
            EXPECT_EQ(copy.ArcQuality, Prefs.ArcQuality) << "a refused input changes nothing";
            return error.what();
        }
        return {};
    }

    TPreferences Prefs;
    TOptionsValues Values;
};

struct TFieldCase {
    // Returns a reference into the values it is given, so one loop can overwrite any string
    // member, array elements such as CameraPosition[1] included.
    std::function<std::string&(TOptionsValues&)> Field;
    const char* Text;
    const char* Message;
};

TEST_F(OptionsValuesTest, EachFieldGivesItsMessage) {
    using V = TOptionsValues;
    // Integer messages name the nearest refused value: 101 is refused and 100 passes. For
    // CameraFOV and FogDistance the message names the limit itself, and 180 and 0 are still
    // accepted. A number too large for an integer, such as 99999999999, gets the same message as
    // text that is no integer, and a decimal comma makes 1,5 no number.
    const TFieldCase cases[] = {
        {[](V& v) -> std::string& { return v.ArcQuality; }, "150", "2D Arc Quality must be an integer value less than 101."},
        {[](V& v) -> std::string& { return v.ArcQuality; }, "0", "2D Arc Quality must be an integer value higher than 0."},
        {[](V& v) -> std::string& { return v.ArcQuality; }, "8.5", "2D Arc Quality must be an integer value."},
        {[](V& v) -> std::string& { return v.MaxFPS; }, "0", "2D Max FPS must be an integer value higher than 0."},
        {[](V& v) -> std::string& { return v.MaxFPS; }, "99999999999", "2D Max FPS must be an integer value."},
        {[](V& v) -> std::string& { return v.WindowWidth; }, "wide", "2D Window width must be an integer value"},
        {[](V& v) -> std::string& { return v.StartScale; }, "-0.5", "2D Scale must be a floating point value higher than 0.000."},
        {[](V& v) -> std::string& { return v.FontMemory; }, "127", "Font video memory usage must be an integer value higher than 127."},
        {[](V& v) -> std::string& { return v.SelectionTransparency; }, "101", "Selection rectangle transparency must be an integer value less than 101."},
        {[](V& v) -> std::string& { return v.KeyboardSpeed; }, "0", "3D Keyboard speed must be an integer value higher than 0."},
        {[](V& v) -> std::string& { return v.FogDistance; }, "-1", "Fog distance must be a floating point value higher than 0.000."},
        {[](V& v) -> std::string& { return v.FogDistance; }, "1,5", "Fog distance must be a floating point value."},
        {[](V& v) -> std::string& { return v.CameraPosition[1]; }, "", "Camera y position must be a floating point value."},
        {[](V& v) -> std::string& { return v.CameraFOV; }, "0.5", "Camera Field Of View must be a floating point value higher than 1.000."},
        {[](V& v) -> std::string& { return v.CameraFOV; }, "180.5", "Camera Field Of View must be a floating point value less than 180.000."},
    };
    for (const TFieldCase& c : cases) {
        // Fresh texts for each case, because a field left bad by the case before could be the one
        // reported.
        Values = OptionsValuesOf(Prefs);
        c.Field(Values) = c.Text;
        EXPECT_EQ(Refusal(), c.Message) << c.Text;
    }
}

TEST_F(OptionsValuesTest, TheFirstFailingFieldInOrderIsReported) {
    // All three fields are bad and are set here in the reverse of the order in which they are
    // checked, so the order of assignment cannot explain the result.
    Values.CameraFOV = "0";
    Values.MaxFPS = "0";
    Values.WindowWidth = "x";
    EXPECT_EQ(Refusal(), "2D Window width must be an integer value");
    // Blanks around a number are accepted. The check now gets as far as MaxFPS, while CameraFOV,
    // also still bad, waits behind it.
    Values.WindowWidth = " 640 ";
    EXPECT_EQ(Refusal(), "2D Max FPS must be an integer value higher than 0.");
}

TEST_F(OptionsValuesTest, BoundsAndPointDecimalsPass) {
    // ArcQuality 100, MaxFPS 1, CameraFOV 180 and FogDistance 0 sit exactly on their limits.
    Values.ArcQuality = "100";
    Values.MaxFPS = "1";
    Values.CameraFOV = "180";
    Values.FogDistance = "0";
    Values.CameraFarPlane = "2500.25";
    Values.SelectionTransparency = "0";
    ApplyOptionsValues(Values, Prefs);
    EXPECT_EQ(Prefs.ArcQuality, 100);
    EXPECT_EQ(Prefs.MaxFPS, 1);
    EXPECT_FLOAT_EQ(Prefs.CameraFOV, 180.0f);
    EXPECT_FLOAT_EQ(Prefs.CameraFarPlane, 2500.25f);
    EXPECT_FLOAT_EQ(Prefs.SelectRectTransparency, 0.0f);
}

TEST_F(OptionsValuesTest, ValuesShownComeBackUnchanged) {
    // ApplyOptionsValues writes into Prefs, so the comparison needs a copy taken beforehand.
    const TPreferences before = Prefs;
    EXPECT_EQ(Values.CameraFOV, "67.500");
    // Some fields show a scaled number: a MoveSpeed of 0.1 appears as 10 and a transparency of 0.9
    // as 90. Applying has to divide by the same factor, or each visit to the form would change the
    // preference.
    EXPECT_EQ(Values.KeyboardSpeed, "50");
    EXPECT_EQ(Values.MoveSpeed, "10");
    EXPECT_EQ(Values.SelectionTransparency, "90");
    ApplyOptionsValues(Values, Prefs);
    EXPECT_FLOAT_EQ(Prefs.KeyboardSpeed, before.KeyboardSpeed);
    EXPECT_FLOAT_EQ(Prefs.MoveSpeed, before.MoveSpeed);
    EXPECT_FLOAT_EQ(Prefs.SelectRectTransparency, before.SelectRectTransparency);
    EXPECT_FLOAT_EQ(Prefs.CameraFOV, before.CameraFOV);
    EXPECT_EQ(Prefs.WindowWidth, before.WindowWidth);
    EXPECT_EQ(Prefs.Controls3D[5].Secondary, before.Controls3D[5].Secondary);
}

TEST_F(OptionsValuesTest, MessageNestingThatIsNoNumberKeepsTheLimit) {
    Prefs.MessageNesting = 40;
    Values.MessageNesting = "many";
    ApplyOptionsValues(Values, Prefs);
    EXPECT_EQ(Prefs.MessageNesting, 40);
    // A fraction is rounded to the nearest whole number here, whereas ArcQuality refuses 8.5.
    Values.MessageNesting = "12.6";
    ApplyOptionsValues(Values, Prefs);
    EXPECT_EQ(Prefs.MessageNesting, 13);
}

// The start view's X and Y have no check: a number is taken, any other text keeps the stored point.
TEST_F(OptionsValuesTest, TheStartViewTakesANumberAndKeepsItsPointOtherwise) {
    const struct {
        const char* Text;
        float Expected;
    } cases[] = {{"3.5", 3.5f}, {" -1.25 ", -1.25f}, {"far", 7.0f}, {"", 7.0f}, {"1,5", 7.0f}};
    for (const auto& c : cases) {
        // Set again for each case, as a number taken by the case before would otherwise be
        // mistaken for the kept point.
        Prefs.StartX = Prefs.StartY = 7.0f;
        Values.StartX = Values.StartY = c.Text;
        EXPECT_EQ(Refusal(), "") << c.Text;
        ApplyOptionsValues(Values, Prefs);
        EXPECT_FLOAT_EQ(Prefs.StartX, c.Expected) << c.Text;
        EXPECT_FLOAT_EQ(Prefs.StartY, c.Expected) << c.Text;
    }
}

TEST_F(OptionsValuesTest, TheProgramsOwnWorkFolderIsNamedByItsLanguageText) {
    const struct {
        std::string Folder;
        std::string Label;
    } cases[] = {
        {ProgramFolder() + "work/", GetLangText(3768)},
        {ProgramFolder() + "WORK/", GetLangText(3768)},
        {ProgramFolder() + "work/models/", ProgramFolder() + "work/models/"},
        {"/home/modeller/", "/home/modeller/"},
    };
    for (const auto& c : cases) {
        Values.WorkFolder = c.Folder;
        ApplyOptionsValues(Values, Prefs);
        EXPECT_EQ(Prefs.WorkDirectory, c.Folder);
        EXPECT_EQ(Prefs.WorkDirectoryLabel, c.Label) << c.Folder;
    }
}

} // namespace
} // namespace kq
