/*
 * Edits properties of windowless controls through replaceable editor callbacks and checks what
 * reaches the controls. A test installs a callback in the table PropertyEditors returns, then
 * calls EditProperty with a property and the selected controls. The callback is shown the first
 * control's value and returns a new one, or nothing when cancelled; the result is written to the
 * controls that have the property. That table outlives a single test, so it has to be cleared
 * after each.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "guibuilder/core/instances/instance.h"
#include "guibuilder/core/design/property_editing.h"
#include "guibuilder/core/kinds/prop_values.h"
#include "tests/guibuilder/every_kind_form.h"
#include "tests/guibuilder/gui_script_fixture.h"

namespace kq::gui {
namespace {

class PropertyEditingTest : public EveryKindTest<GuiScriptTest> {
protected:
    // Some callbacks capture locals of their test by reference, so they must be gone before
    // another test could call them.
    void TearDown() override {
        PropertyEditors() = {};
        GuiScriptTest::TearDown();
    }
};

// The callback records the text it is shown, which proves that the first control supplies the
// value, and returns two lines for both lists. An empty selection answers false.
TEST_F(PropertyEditingTest, EditorsGetTheFirstValueAndWriteEveryControlThatHasTheProperty) {
    std::string seen;
    PropertyEditors().List = [&seen](const std::string& text) {
        seen = text;
        return std::optional<std::string>("a\r\nb\r\n");
    };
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
    } cases[] = {{105, "Visualization3D1"}, {95, "StatusBar1"}};
    // An empty optional stands for a cancelled dialog. For these two editors EditProperty then
    // answers false and writes nothing.
    PropertyEditors().Vertex = [](const std::string&) { return std::optional<std::string>(); };
    PropertyEditors().StatusPanels = [](const std::string&) { return std::optional<std::string>(); };
    for (const auto& c : cases) {
        TLiveControl* control = Control(c.Control);
        const TPropertyInfo& property = *Vocabulary().Property(c.PropertyId);
        const TVariant before = GetProperty(*control, property);
        EXPECT_FALSE(EditProperty(property, {control})) << c.Control;
        EXPECT_EQ(GetProperty(*control, property), before) << c.Control;
    }
}

// A vertex editor cannot show a component outside the single range, and the setter refuses one:
// either way nothing changes and nothing escapes.
TEST_F(PropertyEditingTest, VertexTextsOutOfRangeChangeNothing) {
    const TPropertyInfo& property = *Vocabulary().Property(kPropCameraPosition);
    // Building a PropVertex3D raises for 1e39, as an editor would when filling its fields.
    // EditValue has to catch that and answer as if cancelled.
    PropertyEditors().Vertex = [](const std::string& text) {
        return std::optional<std::string>(PropVertex3D(text).Text());
    };
    // The literal is split because a hex escape takes in all hex digits that follow it: without
    // the break, the 1 and e after \x01 would become part of the escape.
    EXPECT_EQ(EditValue(property, TVariant::OfText("1\x01" "1e39\x01" "0"), ""), std::nullopt);
    // This time the editor succeeds and the setter refuses. A lone component is read as Z, and
    // 1e39 exceeds the single range.
    PropertyEditors().Vertex = [](const std::string&) { return std::optional<std::string>("1e39"); };
    TLiveControl* control = Control("Visualization3D1");
    const TVariant before = GetProperty(*control, property);
    EXPECT_FALSE(EditProperty(property, {control}));
    EXPECT_EQ(GetProperty(*control, property), before);
}

// The colour dialog and the script editor, cancelled, still write the value they were shown: every
// selected control then has the first one's.
TEST_F(PropertyEditingTest, CancelledColourAndScriptEditsWriteTheShownValue) {
    PropertyEditors().Colour = [](std::int32_t) { return std::optional<std::int32_t>(); };
    PropertyEditors().ScriptCode = [](const std::string&) { return std::optional<std::string>(); };
    const struct {
        const char* Kind;
        const char* First;
        int PropertyId;
        TVariant Shown, Other;
    } cases[] = {{"Colorpicker", "Colorpicker1", kPropColor, TVariant::Of(0x0000FF), TVariant::Of(0x00FF00)},
                 {"ScriptEdit", "ScriptEdit1", kPropCode, TVariant::OfText("a := 1"), TVariant::OfText("b")}};
    for (const auto& c : cases) {
        Run("GuiControl(0)");
        const std::string second = Run(std::string("GuiAdd([") + c.Kind + "], [Second])").Text;
        const TPropertyInfo& property = *Vocabulary().Property(c.PropertyId);
        // The two controls start with different values, so the second one matching Shown
        // afterwards proves a write took place. EditProperty answers true here although the
        // callback returned nothing.
        SetProperty(*Control(c.First), property, c.Shown);
        SetProperty(*Control(second), property, c.Other);
        EXPECT_TRUE(EditProperty(property, {Control(c.First), Control(second)})) << c.Kind;
        EXPECT_EQ(GetProperty(*Control(second), property), c.Shown) << c.Kind;
        EXPECT_EQ(GetProperty(*Control(c.First), property), c.Shown) << c.Kind;
    }
}

// The panels editor gets the panels of the first selected status bar and writes what it gives.
TEST_F(PropertyEditingTest, ThePanelsEditorEditsTheFirstStatusBarsPanels) {
    std::string seen;
    // Breaks follow \x01 where the next field begins with a hex digit letter, as bevel and
    // alignment do; text, width and objectend need none. All four fields are given in the order
    // the panels are written, so the text read back can equal this one exactly.
    const std::string edited = "\x01objectstart\x01text:Two\x01width:80\x01"
                               "bevel:2\x01"
                               "alignment:1\x01objectend";
    PropertyEditors().StatusPanels = [&](const std::string& text) {
        seen = text;
        return std::optional<std::string>(edited);
    };
    const TPropertyInfo& panels = *Vocabulary().Property(kPropStatusPanels);
    const std::string before = GetProperty(*Control("StatusBar1"), panels).Text;
    EXPECT_TRUE(EditProperty(panels, {Control("StatusBar1")}));
    EXPECT_EQ(seen, before);
    EXPECT_EQ(GetProperty(*Control("StatusBar1"), panels).Text, edited);
}

// Unlike the cancelled edits above, these callbacks return values, and both must arrive in the
// controls. The x in the vertex is no number, but that does not refuse the text; only a component
// out of range does.
TEST_F(PropertyEditingTest, ConfirmedColourAndVertexEditsGoThroughTheSetters) {
    PropertyEditors().Colour = [](std::int32_t) { return std::optional<std::int32_t>(0x00FF00); };
    PropertyEditors().Vertex = [](const std::string&) {
        return std::optional<std::string>("1\x01x\x01"
                                          "3");
    };
    EXPECT_TRUE(EditProperty(*Vocabulary().Property(kPropColor), {Control("Colorpicker1")}));
    EXPECT_EQ(Control("Colorpicker1")->IntValue(kPropColor), 0x00FF00);
    EXPECT_TRUE(EditProperty(*Vocabulary().Property(105), {Control("Visualization3D1")}));
    EXPECT_EQ(Control("Visualization3D1")->Value(105).Text, "1\x01"
                                                            "x\x01"
                                                            "3"); // kept as given, read as (1, 0, 3)
}

TEST(PropertyEditorTypes, DisplayTextsByType) {
    // Types 4 and 1 both have an empty display text, yet type 4 has an editor. An empty text
    // therefore does not mean that a property cannot be edited; HasEditor has to be asked.
    const struct {
        int TypeId;
        const char* Text;
    } cases[] = {
        {3, "(List)"},   {20, "(Color)"}, {22, "(Q7 Script)"}, {24, "(Menu Items)"}, {26, "(Menu Items)"},
        {27, "(Nodes)"}, {28, "(List)"},  {31, "(Panels)"},    {33, "(Vertex3D)"},   {4, ""},
        {1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(EditorDisplayText(c.TypeId), c.Text) << c.TypeId;
    EXPECT_TRUE(HasEditor(4));
    EXPECT_FALSE(HasEditor(1));
}

} // namespace
} // namespace kq::gui
