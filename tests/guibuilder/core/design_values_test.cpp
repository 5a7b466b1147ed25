/*
 * Drives a form through the designer and checks what reaches its flags, its property values and
 * its files. The fixture builds a form with one button, selects the form and records the property
 * ids that the designer reports as changed. Its tests set values on the selection and then look at
 * those ids, at the definition or at the bytes of a saved file, which they also read back into a
 * second form. The last test works without a designer and passes a form text through the reader
 * and the writer.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "guibuilder/core/design/design_values.h"
#include "guibuilder/core/design/form_designer.h"
#include "guibuilder/core/forms/form_definition.h"
#include "guibuilder/core/forms/gui_binary_form.h"
#include "tests/guibuilder/gui_form_fixture.h"
#include "tests/guibuilder/gui_script_fixture.h"

namespace kq::gui {
namespace {

// Long enough to be accepted, unlike the seven characters tried first, and distinctive enough that
// a search through file bytes does not find it by chance.
const std::string kSecret = "Tr0ub4dor&3";

// A new form class with one button, open in the designer with the form selected.
class DesignedClassTest : public GuiScriptTest {
protected:
    void SetUp() override {
        GuiScriptTest::SetUp();
        form = NewFormDefinition();
        editor = std::make_unique<TFormEditor>(*form);
        editor->Form().SetUniqueName("Guarded");
        // The press and release at one point place a control of the palette's kind, here the
        // button later found as Button1.
        editor->PaletteKind = kKindButton;
        editor->MouseDown({20, 20}, kDesignLeft);
        editor->MouseUp({20, 20}, 0);
        // Placing the button selected it. The password and Binary belong to the form, so the form
        // has to be selected again.
        editor->Select(editor->Form(), true);
        // Attached last, so that the steps of the setup leave nothing in the record.
        editor->Observer.PropertiesChanged = [this](const std::vector<int>& ids) { reported = ids; };
    }
    void TearDown() override {
        // The editor works on the form, so it has to go before the form is freed.
        editor.reset();
        FreeFormInfo(form);
        GuiScriptTest::TearDown();
    }
    void Save(const std::string& name) {
        // An ASSERT leaves only this helper. The calling test goes on after a failed save and then
        // fails on the file's contents.
        ASSERT_TRUE(inspector->SaveFormClass(*form, sandbox->PathOf(name), true));
    }
    // Whether any file of the sandbox holds Text.
    bool AnyFileHolds(const std::string& text) const {
        // Searches subfolders too, so a copy left beside the saved file would count. Contents
        // takes a path relative to the sandbox folder, hence the conversion.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox->Folder))
            if (entry.is_regular_file() &&
                sandbox->Contents(entry.path().lexically_relative(sandbox->Folder).string()).find(text) !=
                    std::string::npos)
                return true;
        return false;
    }

    TFormInfo* form = nullptr;
    std::unique_ptr<TFormEditor> editor;
    // The ids of the latest report only; each report replaces the one before.
    std::vector<int> reported;
};

TEST_F(DesignedClassTest, APasswordProtectsTheClassAndIsNeverWrittenInClear) {
    // Seven characters are refused and set no flag, yet the designer still reports both
    // properties, so that the shown values are fetched again.
    editor->SetSelectionValue(kPropPassword, TVariant::OfText("seven77")); // too short: nothing
    EXPECT_EQ(form->Flags & (kFormBinary | kFormProtected), 0);
    EXPECT_EQ(reported, (std::vector<int>{kPropPassword, kPropBinary}));
    editor->SetSelectionValue(kPropPassword, TVariant::OfText(kSecret));
    EXPECT_EQ(form->Password, kSecret);
    // One accepted password sets all four flags. Binary comes with it because a protected class is
    // not kept as text.
    EXPECT_EQ(form->Flags & (kFormBinary | kFormProtected | kFormUnlocked | kFormPasswordGiven),
              kFormBinary | kFormProtected | kFormUnlocked | kFormPasswordGiven);
    EXPECT_EQ(DesignValue(*form, *form, kPropBinary).Int, 1);
    editor->SetSelectionValue(kPropBinary, TVariant::Of(0)); // refused while protected
    EXPECT_NE(form->Flags & kFormBinary, 0);
    // Nothing a file is written from holds the password: not the packed values, not the text form.
    EXPECT_EQ(form->Values.find(kSecret), std::string::npos);
    EXPECT_EQ(WriteFormText(*form).find(kSecret), std::string::npos);

    Save("guarded.gui");
    const std::string bytes = sandbox->Contents("guarded.gui");
    ASSERT_TRUE(HasBinarySignature(bytes));
    // Byte 31 of the file holds the length of the password; a file without protection has 0 there.
    EXPECT_EQ(static_cast<std::size_t>(bytes[31]), kSecret.size());
    EXPECT_FALSE(AnyFileHolds(kSecret));

    TReadForms read(bytes);
    ASSERT_EQ(read.Count, 1);
    TFormInfo& reloaded = read.Form();
    EXPECT_EQ(reloaded.Name, "Guarded");
    EXPECT_EQ(reloaded.Password, kSecret);
    // The mask leaves out the unlocked and password-given flags, which this check makes no
    // statement about for a form just read.
    EXPECT_EQ(reloaded.Flags & (kFormBinary | kFormProtected), kFormBinary | kFormProtected);
    ASSERT_NE(FindControl(reloaded, "Button1"), nullptr);
    // The password is held in the form's own field. The value that a file has for the property
    // stays empty even though that field is filled.
    EXPECT_EQ(FileValue(reloaded, reloaded, reloaded.Kind->IndexOfProperty(kPropPassword)).Text, "");
}

TEST_F(DesignedClassTest, BinaryChoosesTheFileFormWhileNoPasswordIsSet) {
    editor->SetSelectionValue(kPropBinary, TVariant::Of(1));
    // Without a password in play, only the property itself is reported.
    EXPECT_EQ(reported, std::vector<int>{kPropBinary});
    Save("binary.gui");
    const std::string bytes = sandbox->Contents("binary.gui");
    ASSERT_TRUE(HasBinarySignature(bytes));
    EXPECT_EQ(bytes[31], '\0'); // not protected
    TReadForms read(bytes);
    ASSERT_EQ(read.Count, 1);
    EXPECT_EQ(read.Form().Flags & (kFormBinary | kFormProtected), kFormBinary);
    EXPECT_EQ(DesignValue(read.Form(), read.Form(), kPropBinary).Int, 1);

    // The same request that is refused for a protected form works here, because no password is
    // set.
    editor->SetSelectionValue(kPropBinary, TVariant::Of(0));
    Save("text.gui");
    const std::string text = sandbox->Contents("text.gui");
    // A search backwards from position 0 can match only at the very start, which makes this a test
    // for the prefix.
    EXPECT_EQ(text.rfind("KQControl(EditForm:", 0), 0u) << text;
    EXPECT_EQ(text.find("Binary"), std::string::npos); // the default is left out
}

TEST_F(DesignedClassTest, DesignRulesHoldThroughTheDesigner) {
    TFormInfo& target = *form;
    // Places a control and returns its entry. This relies on the designer selecting what it has
    // just placed.
    auto place = [this](int kind, TDesignPoint point) -> TControlInfo& {
        editor->PaletteKind = kind;
        editor->MouseDown(point, kDesignLeft);
        editor->MouseUp(point, 0);
        return editor->Primary()->Entry;
    };
    TControlInfo& table = place(kKindTable, {100, 100});
    TControlInfo& track = place(kKindTrackbar, {100, 20});
    // The rows run in order on the same two controls, so later rows build on earlier ones. The
    // track bar stands at 7 when its maximum becomes 5, which pulls it down to 5; the minimum of 6
    // then lifts it to 6. In another order the expected values would not hold.
    const struct {
        TControlInfo& Entry;
        int Id;
        std::int32_t Given;
        int Read; // the property that keeps to the rule
        std::int32_t Kept;
    } cases[] = {
        {table, kPropFixedCols, 10, kPropFixedCols, 4},
        {table, kPropFixedCols, -3, kPropFixedCols, 0},
        {table, kPropFixedRows, 3, kPropFixedRows, 3},
        {table, kPropFixedRows, 9, kPropFixedRows, 4},
        // A track bar's position stays within its range, which takes it along.
        {track, kPropTrackPosition, 50, kPropTrackPosition, 10},
        {track, kPropTrackPosition, -1, kPropTrackPosition, 0},
        {track, kPropTrackPosition, 7, kPropTrackPosition, 7},
        {track, kPropMax, 5, kPropTrackPosition, 5},
        {track, kPropMin, 6, kPropTrackPosition, 6},
    };
    for (const auto& c : cases) {
        // SetSelectionValue acts on the selection, so each row first selects the control it is
        // about.
        editor->Select(editor->Form().Of(c.Entry), true);
        editor->SetSelectionValue(c.Id, TVariant::Of(c.Given));
        EXPECT_EQ(DesignValue(target, c.Entry, c.Read).Int, c.Kept)
            << c.Entry.Name << " " << c.Id << " " << c.Given;
    }
    editor->PaletteKind = kKindPanel;
    editor->MouseDown({200, 40}, kDesignLeft);
    editor->MouseUp({200, 40}, 0);
    // A bevel width below the allowed range is raised to 1 and not refused.
    editor->SetSelectionValue(kPropBevelWidth, TVariant::Of(-2));
    EXPECT_EQ(editor->Primary()->IntValue(kPropBevelWidth), 1);
    editor->SetSelectionValue(kPropAlign, TVariant::Of(1));
    // Aligning a control also changes its anchors and its bounds, so all of these have to be
    // reported for their shown values to follow.
    EXPECT_EQ(reported,
              (std::vector<int>{kPropAlign, kPropAnchors, kPropLeft, kPropHeight, kPropTop, kPropWidth}));
}

TEST(GuiTextFormPictures, AnInMemoryImageWithoutBytesKeepsItsFileName) {
    TReadForms first(
        "KQControl(EditForm: Name = str('F'), Caption = str(''), ShowHint = False, Visible = False,"
        " Controls(KQControl(Image: Name = str('Logo'), Left = 8, Top = 8,"
        " Image = str('pictures/logo.bmp'), InMemory = True)))");
    ASSERT_EQ(first.Count, 1) << first.Result.ErrorLine;
    const TControlInfo& logo = *FindControl(first.Form(), "Logo");
    // The precondition of the test: the picture's bytes were not loaded, although the image is
    // marked as in memory. The writer then has to keep the file name, since an empty stream in its
    // place would lose the picture.
    ASSERT_TRUE(logo.StreamData.empty());
    const std::string written = WriteFormText(first.Form());
    EXPECT_NE(written.find("Image = str('pictures/logo.bmp')"), std::string::npos) << written;
    EXPECT_EQ(written.find("Stream("), std::string::npos) << written;
    TReadForms second(written);
    ASSERT_EQ(second.Count, 1) << written;
    const TControlInfo& again = *FindControl(second.Form(), "Logo");
    EXPECT_EQ(StoredValue(&second.Form(), again, again.Kind->IndexOfProperty(kPropImage)).Text,
              "pictures/logo.bmp");
    // The in-memory mark has to survive as well, not just the name.
    EXPECT_NE(StoredValue(&second.Form(), again, again.Kind->IndexOfProperty(kPropInMemory)).Int, 0);
}

} // namespace
} // namespace kq::gui
