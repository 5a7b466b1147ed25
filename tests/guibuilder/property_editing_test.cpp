/*
 * Follows a property edit from the property table through an editor callback into the controls.
 * Each form test puts lambdas into the record behind PropertyEditors(), calls EditProperty with a
 * property and a list of controls, and reads the values back. A lambda plays the user: an optional
 * with a value confirms the edit, an empty one cancels it. The record outlives a single test, so
 * the fixture resets it. The last test needs no form and checks only the lookups by type number.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "guibuilder/core/instance.h"
#include "guibuilder/core/property_editing.h"
#include "tests/guibuilder/every_kind_form.h"
#include "tests/guibuilder/gui_script_fixture.h"

namespace kq::gui {
namespace {

class PropertyEditingTest : public EveryKindTest<GuiScriptTest> {
protected:
    void TearDown() override {
        // The callback that captures a test's local string by reference must not stay installed
        // once that test has ended.
        PropertyEditors() = {};
        GuiScriptTest::TearDown();
    }
};

TEST_F(PropertyEditingTest, EditorsGetTheFirstValueAndWriteEveryControlThatHasTheProperty) {
    std::string seen;
    PropertyEditors().List = [&seen](const std::string& text) {
        seen = text;
        return std::optional<std::string>("a\r\nb\r\n");
    };
    // Only the list box gets a text, so seen being "old" shows that the editor was given the value
    // of the first control in the list.
    Control("ListBox1")->SetValue(kPropItems, TVariant::OfText("old"));
    const TPropertyInfo& items = *Vocabulary().Property(kPropItems);
    // The edit has no Items: only the list box and the combo box change.
    EXPECT_TRUE(EditProperty(items, {Control("ListBox1"), Control("Edit1"), Control("ComboBox1")}));
    EXPECT_EQ(seen, "old");
    EXPECT_EQ(Control("ListBox1")->Value(kPropItems).Text, "a\r\nb"); // one final line break less
    EXPECT_EQ(Control("ComboBox1")->Value(kPropItems).Text, "a\r\nb");
    EXPECT_FALSE(Control("Edit1")->Value(kPropItems).Assigned());
    EXPECT_FALSE(EditProperty(items, {}));
}

TEST_F(PropertyEditingTest, CancelledEditorsChangeNothing) {
    const struct {
        int PropertyId;
        const char* Control;
    } cases[] = {
        {kPropColor, "Colorpicker1"}, {89, "ScriptEdit1"}, {105, "Visualization3D1"}, {95, "StatusBar1"}};
    PropertyEditors().Colour = [](std::int32_t) { return std::optional<std::int32_t>(); };
    PropertyEditors().ScriptCode = [](const std::string&) { return std::optional<std::string>(); };
    PropertyEditors().Vertex = [](const std::string&) { return std::optional<std::string>(); };
    PropertyEditors().StatusPanels = [](const std::string&, TLiveControl&) {
        return std::optional<std::string>();
    };
    for (const auto& c : cases) {
        TLiveControl* control = Control(c.Control);
        const TPropertyInfo& property = *Vocabulary().Property(c.PropertyId);
        // The value is read through GetProperty before and after, so the cases need not know what
        // each control starts with.
        const TVariant before = GetProperty(*control, property);
        EXPECT_FALSE(EditProperty(property, {control})) << c.Control;
        EXPECT_EQ(GetProperty(*control, property), before) << c.Control;
    }
}

TEST_F(PropertyEditingTest, ConfirmedColourAndVertexEditsGoThroughTheSetters) {
    PropertyEditors().Colour = [](std::int32_t) { return std::optional<std::int32_t>(0x00FF00); };
    // The answer is split into two literals because a hex escape takes in every hex digit that
    // follows: "\x013" would be one character, not \x01 and then 3.
    PropertyEditors().Vertex = [](const std::string&) {
        return std::optional<std::string>("1\x01x\x01"
                                          "3");
    };
    EXPECT_TRUE(EditProperty(*Vocabulary().Property(kPropColor), {Control("Colorpicker1")}));
    EXPECT_EQ(Control("Colorpicker1")->IntValue(kPropColor), 0x00FF00);
    EXPECT_TRUE(EditProperty(*Vocabulary().Property(105), {Control("Visualization3D1")}));
    // The editor answered 1, x, 3, and the middle field reads back as 0: the text went through the
    // setter and was not stored as typed.
    EXPECT_EQ(Control("Visualization3D1")->Value(105).Text, "1\x01"
                                                            "0\x01"
                                                            "3");
}

TEST(PropertyEditorTypes, DisplayTextsByType) {
    const struct {
        int TypeId;
        const char* Text;
    } cases[] = {
        {3, "(List)"},   {20, "(Color)"}, {22, "(Q7 Script)"}, {24, "(Menu Items)"}, {26, "(Menu Items)"},
        {27, "(Nodes)"}, {28, "(List)"},  {31, "(Panels)"},    {33, "(Vertex3D)"},   {4, ""},
        {1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(EditorDisplayText(c.TypeId), c.Text) << c.TypeId;
    // Having an editor and having a display text are separate: type 4 has an editor although its
    // text above is empty, while type 1 has neither.
    EXPECT_TRUE(HasEditor(4));
    EXPECT_FALSE(HasEditor(1));
}

} // namespace
} // namespace kq::gui
