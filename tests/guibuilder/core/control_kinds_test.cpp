// The kind, property and event tables: files store values by position in these tables, so an
// order slip or a wrong default corrupts data.

#include <gtest/gtest.h>

#include <string>

#include "guibuilder/core/kinds/control_kinds.h"
#include "guibuilder/core/forms/form_definition.h"
#include "guibuilder/core/forms/gui_binary_form.h"
#include "guibuilder/core/forms/gui_text_form.h"
#include "guibuilder/core/functions/guibuilder_core_services.h"
#include "guibuilder/core/instances/windowless_instances.h"
#include "kernel/settings/preferences.h"
#include "tests/guibuilder/gui_form_fixture.h"

namespace kq::gui {
namespace {

// Builds the comparable form of a kind's event list: the names joined by commas in list order,
// with "*" behind the default event. An event without a name appears as "#" and its Index, so the
// main menu gives "#27". A kind without events gives an empty string, and one whose list has no
// default gives no star, as for ScriptEdit.
std::string EventNames(const TControlClassInfo& kind) {
    std::string names;
    for (std::size_t i = 0; i < kind.Events.size(); ++i) {
        if (i != 0) names += ",";
        names +=
            kind.Events[i]->Name.empty() ? "#" + std::to_string(kind.Events[i]->Index) : kind.Events[i]->Name;
        // DefaultEvent is a position in this kind's own list, not an event's Index. For the form
        // the star falls on Init because Init stands at position 5 of its list. The cast keeps the
        // comparison signed, so a negative DefaultEvent matches no event.
        if (static_cast<int>(i) == kind.DefaultEvent) names += "*";
    }
    return names;
}

// Pins the whole kind table row by row. A kind inserted or moved shifts the slots behind it, and
// then every later row fails on its name, which points to the first slot that slipped.
TEST(ControlKinds, EveryKindHasItsNameImageAndEvents) {
    const struct {
        int Slot;
        const char* Name;
        // Not the same as the slot: the form and SinglePage have -1, and since SinglePage takes no
        // image, the kinds from slot 14 on have an image one below their slot, as StaletText shows
        // with slot 14 and image 13.
        int Image;
        // Catches a property added to or dropped from a kind's list even where the spot checks of
        // the next test do not look.
        std::size_t PropertyCount;
        const char* Events; // "*" marks the default event, "#n" an unnamed kind
    } cases[] = {
        {0, "EditForm", -1, 27, "Apply,AtomChange,Click,Destroy,Hide,Init*,Show,Update"},
        {1, "Button", 1, 24, "Click*,Enter,Exit"},
        {2, "CheckBox", 2, 20, "Apply,Change*,Enter,Exit,Init,Update"},
        {3, "ComboBox", 3, 23, "Apply,Change*,DropDown,Enter,Exit,Init,KeyDown,KeyPress,KeyUp,Update"},
        {4, "Edit", 4, 20, "Apply,Change*,Enter,Exit,Init,KeyDown,KeyPress,KeyUp,Update"},
        {5, "Image", 5, 19, "Click*"},
        {6, "Label", 6, 19, ""},
        {7, "ListBox", 7, 23, "Apply,Change*,Enter,Exit,Init,KeyDown,KeyPress,KeyUp,Update"},
        {8, "Memo", 8, 23, "Apply,Change*,Enter,Exit,Init,KeyDown,KeyPress,KeyUp,Update"},
        {9, "MultiPage", 9, 21, "Apply,Change*,Enter,Exit,Init,Update"},
        {10, "Panel", 10, 25, "Click*,Enter,Exit,MouseDown,MouseMove,MouseUp,Paint,Resize"},
        {11, "RadioButton", 11, 21, "Apply,Change*,Enter,Exit,Init,Update"},
        {12, "RadioGroup", 12, 25, "Apply,Change*,Enter,Exit,Init,Update"},
        {13, "SinglePage", -1, 12, "Enter,Exit,MouseDown,MouseMove,MouseUp"},
        {14, "StaticText", 13, 21, ""},
        {15, "Table", 14, 32,
         "Apply,Enter,Exit,Init,KeyDown,KeyPress,KeyUp,MouseDown,MouseMove,MouseUp,SelectCell*,Update"},
        {16, "Timer", 15, 4, "Timer*"},
        {17, "Tabs", 16, 21, "Apply,Change*,Enter,Exit,Init,MouseDown,MouseMove,MouseUp,Update"},
        {18, "Colorpicker", 17, 15, "Change*"},
        {19, "ScriptEdit", 18, 16, "Change"},
        {20, "SyntaxComboBox", 19, 24,
         "Apply,Change*,DropDown,Enter,Exit,Init,KeyDown,KeyPress,KeyUp,Update"},
        {21, "Visualization2D", 20, 40,
         "RightClick,Enter,Exit,MouseDown,MouseMove,MouseUp,Viewpointchange,Refresh,AtomClick,AtomDrop"},
        {22, "Icon", 21, 10, "Change"},
        {23, "CodeEditor", 22, 17, ""},
        {24, "SmartEdit", 23, 7, ""},
        {25, "MainMenu", 24, 4, "#27"},
        {26, "TreeView", 25, 19, "#28,NodeChange"},
        {27, "StatusBar", 26, 12, "Resize"},
        {28, "PopupMenu", 27, 5, "#27"},
        {29, "Visualization3D", 28, 26, "AtomClick"},
        {30, "Trackbar", 29, 15, "Change"},
        {31, "Progressbar", 30, 16, ""},
    };
    for (const auto& c : cases) {
        const TControlClassInfo* kind = Vocabulary().Kind(c.Slot);
        // Ends the test when a slot is empty, since the lines below dereference the kind.
        ASSERT_NE(kind, nullptr) << c.Slot;
        EXPECT_EQ(kind->Name, c.Name);
        EXPECT_EQ(kind->ImageIndex, c.Image) << c.Name;
        EXPECT_EQ(kind->Properties.size(), c.PropertyCount) << c.Name;
        // Name has to stand at position 0 of each kind's list. ControlText further down relies on
        // this when it writes the name itself and starts its loop at 1.
        EXPECT_EQ(kind->Properties.front()->Id, kPropName) << c.Name;
        EXPECT_EQ(EventNames(*kind), c.Events) << c.Name;
        // Compares pointers: the lookup by name has to return the very entry that the slot holds,
        // not an equal copy.
        EXPECT_EQ(Vocabulary().KindByName(c.Name), kind);
    }
}

// Spot checks of list order and defaults where a slip would shift or change stored values.
TEST(ControlKinds, PropertiesStandInOrderWithTheirDefaults) {
    // Position counts from 0 within the kind's own list, with Name at 0, and the default belongs
    // to that same position. An empty TVariant stands for a property without a default, which
    // differs from a default of 0 or of an empty text. The vertex texts are joined from pieces
    // because a C++ \x escape takes in all hex digits that follow it: written in one piece, "\x01"
    // and a following "0" would become a single escape.
    const struct {
        int Slot;
        int Position;
        int Id;
        TVariant Default;
    } cases[] = {
        {kKindButton, 1, 4, TVariant::Of(3)},   // Anchors [Left, Top]
        {kKindButton, 4, kPropCaption, {}},     // no default
        {kKindButton, 11, 38, TVariant::Of(0)}, // size limits after Left
        {kKindButton, 14, 41, TVariant::Of(0)},
        {kKindButton, 17, kPropTabOrder, TVariant::Of(32767)},
        {kKindComboBox, 7, 120, TVariant::Of(-1)},   // the 1-based ItemIndex
        {kKindRadioGroup, 11, 34, TVariant::Of(-1)}, // the radio group's own ItemIndex
        {kKindSinglePage, 7, 45, TVariant::Of(2147483647)},
        {kKindTable, 21, 44, TVariant::Of(31)}, // Options
        {kKindTimer, 1, kPropActive, TVariant::Of(1)},
        {kKindTimer, 2, kPropInterval, TVariant::Of(1000)},
        {kKindColorPicker, 4, kPropColor, TVariant::Of(16777215)},
        {kKindVisualization2D, 1, 71, TVariant::OfText("15")},
        {kKindVisualization2D, 3, 64, TVariant::Of(12632256)},
        {kKindVisualization2D, 22, 81, TVariant::Of(0)},
        {kKindVisualization3D, 2, 69,
         TVariant::OfText("Position (%cx, %cy, %cz)|Yaw %ca Pitch %cb Roll %cc")},
        {kKindVisualization3D, 8, 105, TVariant::OfText(std::string("0\x01-5\x01") + "0")},
        {kKindVisualization3D, 9, 106, TVariant::OfText(std::string("0\x01") + "270\x01" + "0")},
        {kKindVisualization3D, 12, 82, TVariant::Of(0)},
        {kKindStatusBar, 1, kPropAlign, TVariant::Of(2)}, // Bottom
        {kKindMainMenu, 3, 112, TVariant::OfText("")},
    };
    for (const auto& c : cases) {
        const TControlClassInfo& kind = *Vocabulary().Kind(c.Slot);
        // Guards the index on the next line. A list that became too short ends the test here
        // instead of reading past its end.
        ASSERT_LT(static_cast<std::size_t>(c.Position), kind.Properties.size()) << kind.Name;
        EXPECT_EQ(kind.Properties[static_cast<std::size_t>(c.Position)]->Id, c.Id)
            << kind.Name << " " << c.Position;
        // DefaultOf takes a position, not a property id. For the timer, position 2 gives 1000, the
        // default of the interval.
        EXPECT_EQ(kind.DefaultOf(c.Position), c.Default) << kind.Name << " " << c.Position;
    }
}

// Turns each default into text and back and expects the same value. A default that changed on this
// way would differ after a form was saved as text and read again.
TEST(ControlKinds, EveryDefaultSurvivesItsTextForm) {
    for (int slot = 0; slot < kControlKindSlots; ++slot) {
        const TControlClassInfo& kind = *Vocabulary().Kind(slot);
        for (std::size_t i = 0; i < kind.Properties.size(); ++i) {
            // Defaults runs parallel to Properties, so one index serves both lists.
            const TVariant& value = kind.Defaults[i];
            // A property without a default has no value to convert.
            if (!value.Assigned()) continue;
            const TPropertyTypeInfo& type = *kind.Properties[i]->Type;
            // Both conversions get null as their first argument, so a default has to convert from
            // its value and its type alone.
            const std::string text = type.ValueToText(nullptr, value);
            std::string error;
            TVariant back;
            // Stops at the first text that cannot be read, as there would be no value to compare.
            // A mere difference in the value, below, lets the loop go on to the other properties.
            ASSERT_TRUE(type.TextToValue(nullptr, text, error, back))
                << kind.Name << "." << kind.Properties[i]->Name;
            EXPECT_EQ(back, value) << kind.Name << "." << kind.Properties[i]->Name << " " << text;
        }
    }
}

// Nesting is asked from two sides: AcceptsChild asks the parent about a child's slot, PlaceableIn
// asks the child about a parent's slot. Both have to agree for a pair that is allowed, as
// MultiPage and SinglePage show.
TEST(ControlKinds, NestingFollowsTheKinds) {
    auto accepts = [](int parent, int child) { return Vocabulary().Kind(parent)->AcceptsChild(child); };
    auto placeable = [](int kind, int parent) { return Vocabulary().Kind(kind)->PlaceableIn(parent); };
    // These four take ordinary controls but no form, so a form cannot end up inside another one.
    for (int container : {kKindForm, kKindPanel, kKindTabs, kKindSinglePage}) {
        EXPECT_TRUE(accepts(container, kKindButton)) << container;
        EXPECT_FALSE(accepts(container, kKindForm)) << container;
    }
    // A MultiPage holds pages and not buttons directly; a button goes onto one of its pages.
    EXPECT_TRUE(accepts(kKindMultiPage, kKindSinglePage));
    EXPECT_FALSE(accepts(kKindMultiPage, kKindButton));
    // A radio group and a tree view show several entries but still hold no child controls, so they
    // count as leaves here.
    for (int leaf : {kKindButton, kKindStatusBar, kKindRadioGroup, kKindTreeView})
        EXPECT_FALSE(accepts(leaf, kKindLabel)) << leaf;
    EXPECT_TRUE(placeable(kKindSinglePage, kKindMultiPage));
    EXPECT_FALSE(placeable(kKindSinglePage, kKindPanel));
    // A parent of -1 means no parent at all. Of the kinds asked here only the form can stand that
    // way; a page and a button need a container.
    EXPECT_FALSE(placeable(kKindSinglePage, -1));
    EXPECT_TRUE(placeable(kKindButton, kKindForm));
    EXPECT_FALSE(placeable(kKindButton, -1));
    EXPECT_TRUE(placeable(kKindForm, -1));
}

// Walks all slots of the property table. With 86 as the one gap and 126 entries counted, the table
// spans the ids 0 to 126.
TEST(ControlProperties, TableHoldsEveryIdButTheUnusedOne) {
    int count = 0;
    for (int id = 0; id < kPropertySlots; ++id) {
        const TPropertyInfo* property = Vocabulary().Property(id);
        if (property == nullptr) {
            // Any empty slot other than 86 fails here, and the loop goes on, so several gaps are
            // reported in one run.
            EXPECT_EQ(id, 86);
            continue;
        }
        ++count;
        // An entry has to carry the number of the slot it stands in, because the lookup goes by
        // position and would otherwise hand out a different property.
        EXPECT_EQ(property->Id, id);
        EXPECT_NE(property->Type, nullptr) << property->Name;
        // A help text is a language text or an English text, never both.
        EXPECT_FALSE(property->HintText != 0 && !property->Help.empty()) << property->Name;
    }
    // The loop alone would also pass for a table cut short at its end; the count rules that out.
    EXPECT_EQ(count, 126);
}

// Properties are told apart by id and not by name: 11 and 12 are both called BorderStyle but have
// the types 12 and 13, and EngineID exists as 81 for the 2D view and as 82 for the 3D view. A
// lookup by name therefore makes sense only within one kind.
TEST(ControlProperties, IdsCarryTheirNameTypeCategoriesAndFlags) {
    const struct {
        int Id;
        const char* Name;
        int Type;
        // A bit mask that is compared whole, so an extra bit fails just as a missing one does.
        // Enabled, for example, has 0x228, which is 0x200, 0x20 and 0x08 together.
        std::uint16_t Categories;
        std::uint8_t Flags;
        std::uint8_t Access;
    } cases[] = {
        {0, "Active", 0, 0x48, 3, 0},        {2, "ActivePage", 1, 0x200, 1, 0},
        {8, "BevelWidth", 1, 0x02, 3, 0},    {11, "BorderStyle", 12, 0x02, 3, 0},
        {12, "BorderStyle", 13, 0x02, 3, 0}, {23, "Enabled", 0, 0x228, 3, 0},
        {30, "Image", 4, 0x200, 11, 0},      {35, "Items", 3, 0x08, 1, 1},
        {37, "Lines", 3, 0x208, 1, 1},       {44, "Options", 15, 0x64, 3, 0},
        {55, "Text", 2, 0x208, 3, 0},        {59, "WordWrap", 0, 0x228, 1, 0},
        {60, "DisplayAtom", 1, 0, 3, 0},     {61, "Color", 20, 0x208, 1, 0},
        {81, "EngineID", 1, 0, 3, 0},        {82, "EngineID", 1, 0, 3, 0},
        {94, "Style", 29, 0x220, 3, 0},      {105, "CameraPosition", 33, 0x220, 3, 0},
        {112, "ICode", 2, 0, 0, 0},          {115, "Cells", 2, 0, 0, 4},
        {116, "Children", 2, 0, 4, 5},       {118, "ColWidths", 1, 0, 0, 2},
        {120, "ItemIndex", 1, 0, 0, 0},      {121, "Parent", 1, 0, 4, 6},
        {123, "Rows", 2, 0, 0, 3},           {124, "Class", 2, 0, 0, 6},
        {125, "ResultCode", 2, 0, 3, 0},     {126, "Selected", 2, 0, 3, 0},
    };
    for (const auto& c : cases) {
        const TPropertyInfo& property = *Vocabulary().Property(c.Id);
        EXPECT_EQ(property.Name, c.Name) << c.Id;
        EXPECT_EQ(property.Type->Id, c.Type) << c.Name;
        EXPECT_EQ(property.Categories, c.Categories) << c.Name;
        EXPECT_EQ(property.Flags, c.Flags) << c.Name;
        EXPECT_EQ(property.Access, c.Access) << c.Name;
    }
}

// Checks both directions between stored numbers and shown names. An enumeration shows one name for
// its number. A set shows the names of its bits in parentheses, lowest bit first: 9 is 1 + 8 and
// gives "(Left,Bottom)", 7 is 1 + 2 + 4 and gives three names, and 16384 is the single bit 14.
TEST(ControlProperties, EnumerationsShowTheirNames) {
    const struct {
        int Id;
        std::int32_t Value;
        const char* Text;
    } cases[] = {
        {3, 5, "Client"},
        {6, 1, "Lowered"},
        {42, 10, "YesToAll"},
        {47, 7, "ParentCenter"},
        {27, 3, "StayOnTop"},
        {12, 2, "Sunken"},
        {70, 2, "Direct"},
        {88, 1, "SelectVisible"},
        {94, 2, "DropDownList"},
        {98, 2, "Center"},
        {101, 1, "Target"},
        {4, 9, "(Left,Bottom)"},
        {10, 7, "(SystemMenu,Minimize,Maximize)"},
        {44, 16384, "(ThumbTracking)"},
    };
    for (const auto& c : cases) {
        const TPropertyTypeInfo& type = *Vocabulary().Property(c.Id)->Type;
        EXPECT_EQ(type.ValueToText(nullptr, TVariant::Of(c.Value)), c.Text) << c.Id;
        std::string error;
        TVariant back;
        EXPECT_TRUE(type.TextToValue(nullptr, c.Text, error, back)) << c.Text;
        // Compares the number only, which is what a file stores for these types.
        EXPECT_EQ(back.Int, c.Value) << c.Text;
    }
}

// The parameter list is one text with commas and no spaces, compared whole, so the order of the
// parameters is pinned along with their names. The menu item and tree node kinds have neither a
// name nor parameters nor categories; EventNames shows such kinds by their number.
TEST(EventKinds, KindsCarryTheirParametersAndCategories) {
    const struct {
        int Index;
        const char* Name;
        const char* Params;
        std::uint8_t Categories;
    } cases[] = {
        {kEventApply, "Apply", "Apply", 0x01},
        {kEventClick, "Click", "", 0x12},
        {kEventKeyDown, "KeyDown", "Key,ShiftDown,AltDown,CtrlDown", 0x08},
        {kEventKeyPress, "KeyPress", "Key", 0x08},
        {kEventMouseDown, "MouseDown", "Button,X,Y,LeftDown,MiddleDown,RightDown,ShiftDown,AltDown,CtrlDown",
         0x10},
        {kEventMouseMove, "MouseMove", "X,Y,LeftDown,MiddleDown,RightDown,ShiftDown,AltDown,CtrlDown", 0x10},
        {kEventSelectCell, "SelectCell", "Row,Column,CanSelect", 0x03},
        {kEventViewpointChange, "Viewpointchange", "", 0x03},
        {kEventNodeChange, "NodeChange", "", 0x02},
        {kEventMenuItem, "", "", 0},
        {kEventTreeNode, "", "", 0},
        {kEventRightClick, "RightClick", "", 0x12},
    };
    for (const auto& c : cases) {
        const TEventInfo& event = *Vocabulary().Event(c.Index);
        EXPECT_EQ(event.Name, c.Name) << c.Index;
        EXPECT_EQ(event.ParamList, c.Params) << c.Index;
        EXPECT_EQ(event.Categories, c.Categories) << c.Index;
    }
}

} // namespace
} // namespace kq::gui

namespace kq::gui {
namespace {

// A value of Property for a definition text: a text or a number other than the default where the
// type allows, else the default.
std::string ValueText(const TControlClassInfo& kind, std::size_t position) {
    const TPropertyInfo& property = *kind.Properties[position];
    const TVariant& fallback = kind.Defaults[position];
    // A property without a default starts from 0, so that the number used below is defined.
    TVariant value = fallback.Assigned() ? fallback : TVariant::Of(0);
    // The property's name goes into the text, as in "v Caption", so two text values that changed
    // places would be noticed. Type 33 keeps its default, because its text needs a fixed inner
    // structure.
    if (property.Type->IsText() && property.Type->Id != 33) value = TVariant::OfText("v " + property.Name);
    // Flipping two bits gives a number that differs from the default whatever that is: 0 becomes
    // 6. Unlike an addition it cannot overflow, even from 2147483647.
    if (property.Type->Id == 1 || property.Type->Id == 20) value = TVariant::Of(value.Int ^ 6);
    const std::string text = property.Type->ValueToText(nullptr, value);
    // A text is wrapped in str('...') without escaping, which works as long as the value holds no
    // quote. A set already comes with its parentheses, so "(Left,Top)" only needs "set" before it.
    if (property.Type->IsText()) return "str('" + text + "')";
    return property.Type->IsSet() ? "set" + text : text;
}

// Writes the definition text of one control, with Children as the ready text of what it contains.
// The form is named "F" and any other control after its kind with a "1" behind it, such as
// "Button1"; the test below finds the controls by these names.
std::string ControlText(int slot, const std::string& children) {
    const TControlClassInfo& kind = *Vocabulary().Kind(slot);
    std::string text =
        "KQControl(" + kind.Name + ": Name = str('" + (slot == 0 ? "F" : kind.Name + "1") + "')";
    // Starts at 1 because the name at position 0 is already written.
    for (std::size_t i = 1; i < kind.Properties.size(); ++i) {
        const TPropertyInfo& property = *kind.Properties[i];
        // Left out are properties not stored together with a category, references to other
        // objects, and streams. They keep what the reader gives them, and the comparison in the
        // test below still covers those that a file stores.
        if (!property.StoredWithCategory() || property.Type->IsObjectReference() || property.IsStream() ||
            property.Type->Id == 33) // a vertex text holds separators that a str() cannot
            continue;
        text += ", " + property.Name + " = " + ValueText(kind, i);
    }
    return text + (children.empty() ? "" : ", Controls(" + children + ")") + ")";
}

// Sends one control of each kind through both file forms: a built text is read, written as text
// and read again, and the same form is also written as binary and read. The binary copy is then
// compared with the original property by property.
TEST(ControlKinds, AFormWithEveryKindSurvivesTextAndBinaryFiles) {
    std::string children;
    for (int slot = 1; slot < kControlKindSlots; ++slot) {
        // A page is placeable only in a MultiPage, so it is not added to the form but nested where
        // the MultiPage is written.
        if (slot == kKindSinglePage) continue;
        if (!children.empty()) children += ", ";
        children += ControlText(slot, slot == kKindMultiPage ? ControlText(kKindSinglePage, "") : "");
    }
    TReadForms read(ControlText(kKindForm, children));
    ASSERT_EQ(read.Count, 1) << "line " << read.Result.ErrorLine;
    TFormInfo& form = read.Form();
    // AllControls is flat and leaves out the form itself. The nested page counts too, which gives
    // one entry for each slot except the form's.
    EXPECT_EQ(form.AllControls.Count(), kControlKindSlots - 1);
    const std::string text = WriteFormText(form);
    TReadForms again(text);
    ASSERT_EQ(again.Count, 1);
    // The comparison is with the first written text and not with the built one, since the writer
    // follows its own layout. What matters is that writing, reading and writing again changes
    // nothing.
    EXPECT_EQ(WriteFormText(again.Form()), text);
    TReadForms binary(WriteFormBinary(form));
    ASSERT_EQ(binary.Count, 1);
    for (int slot = 1; slot < kControlKindSlots; ++slot) {
        const TControlClassInfo& kind = *Vocabulary().Kind(slot);
        // The controls are matched by name, so this loop does not depend on the order in which the
        // binary reader creates them.
        const TControlInfo* original = FindControl(form, kind.Name + "1");
        const TControlInfo* copy = FindControl(binary.Form(), kind.Name + "1");
        ASSERT_NE(original, nullptr) << kind.Name;
        ASSERT_NE(copy, nullptr) << kind.Name;
        for (std::size_t i = 0; i < kind.Properties.size(); ++i) {
            // A property that is not stored has no value in the file, so there is nothing to
            // compare.
            if (!kind.Properties[i]->Stored()) continue;
            const int position = static_cast<int>(i);
            // What a file holds: tab orders as places, the kind's default 32767 of the text read here
            // included.
            EXPECT_EQ(FileValue(binary.Form(), *copy, position), FileValue(form, *original, position))
                << kind.Name << "." << kind.Properties[i]->Name;
        }
    }
}

} // namespace
} // namespace kq::gui

namespace kq::gui {
namespace {

// Restores the defaults of the two view kinds that a test changes.
class ViewDefaultsTest : public ::testing::Test {
protected:
    // Copies the defaults of both kinds before a test changes them, the 2D view first and the 3D
    // view second.
    void SetUp() override {
        for (int slot : {kKindVisualization2D, kKindVisualization3D})
            Saved_.push_back(Vocabulary().Kind(slot)->Defaults);
    }
    // The vocabulary is shared by all tests of the process. Without this step a changed default
    // would outlive the test, and the check that property 71 of the 2D view defaults to "15" would
    // pass or fail by the order of the tests.
    void TearDown() override {
        int n = 0;
        // Has to visit the kinds in the same order as SetUp, because the counter n is the only
        // link between a kind and its saved list.
        for (int slot : {kKindVisualization2D, kKindVisualization3D}) {
            const TControlClassInfo& kind = *Vocabulary().Kind(slot);
            for (std::size_t i = 0; i < kind.Properties.size(); ++i)
                Vocabulary().SetKindDefault(slot, kind.Properties[i]->Id,
                                            Saved_[static_cast<std::size_t>(n)][i]);
            ++n;
        }
    }
    // Finds a default by property id: the id is first turned into the position within the kind,
    // which DefaultOf expects.
    static TVariant DefaultOf(int slot, int propertyId) {
        const TControlClassInfo& kind = *Vocabulary().Kind(slot);
        return kind.DefaultOf(kind.IndexOfProperty(propertyId));
    }

private:
    // One list for each saved kind in the order of the loops, each holding its values by property
    // position.
    std::vector<std::vector<TVariant>> Saved_;
};

// Sets preferences, hands them to the two services calls and looks at the defaults that new views
// would start with. The values differ from the built-in defaults where those are pinned above, so
// a call that did nothing would be noticed.
TEST_F(ViewDefaultsTest, PreferencesBecomeTheDefaultsOfNewViews) {
    TGuiBuilderCoreServices services(std::make_unique<TWindowlessInstanceFactory>());
    TPreferences preferences;
    // A float cannot hold 0.1 exactly. The default is expected to show the digits of the stored
    // single, 0.100000001490116, and not a rounded "0.1".
    preferences.StartScale = 0.1f;
    preferences.GridSize = 2.5f;
    preferences.ShowGrid = true;
    // The colour parts run from 0 to 1 in the order red, green, blue, while the property holds red
    // in its lowest byte. Full red therefore becomes 0x0000FF, and the full blue below becomes
    // 0xFF0000.
    preferences.GridColor = {1, 0, 0};
    preferences.BackgroundColor2D = {0, 0, 1};
    // The three parts become one text with the character 1 between them, and whole numbers are
    // written without decimals: "1.5", "2" and "3".
    preferences.CameraPosition = {1.5f, 2, 3};
    preferences.CameraRotation = {0, -90, 0};
    // The flag becomes the value 1 of property 101, whose name for 1 is "Target".
    preferences.TargetCamera = true;
    // The property is a text, so 45 is expected as "45" and not as a number.
    preferences.CameraFOV = 45;
    preferences.BackgroundColor3D = {0, 1, 0};
    services.SetVisualization2DDefaults(preferences);
    services.SetVisualization3DDefaults(preferences);
    const struct {
        int Slot;
        int Id;
        TVariant Value;
    } cases[] = {
        {kKindVisualization2D, 71, TVariant::OfText("0.100000001490116")}, // the single's digits
        {kKindVisualization2D, 68, TVariant::OfText("2.5")},
        {kKindVisualization2D, 63, TVariant::Of(1)},
        {kKindVisualization2D, 64, TVariant::Of(0x0000FF)},
        {kKindVisualization2D, kPropBackgroundColor, TVariant::Of(0xFF0000)},
        {kKindVisualization3D, 105, TVariant::OfText(std::string("1.5\x01") + "2\x01" + "3")},
        {kKindVisualization3D, 106, TVariant::OfText(std::string("0\x01-90\x01") + "0")},
        {kKindVisualization3D, 101, TVariant::Of(1)},
        {kKindVisualization3D, 102, TVariant::OfText("45")},
        {kKindVisualization3D, kPropBackgroundColor, TVariant::Of(0x00FF00)},
    };
    // Goes by id rather than by position, so this test does not break when a kind's list is
    // reordered.
    for (const auto& c : cases)
        EXPECT_EQ(DefaultOf(c.Slot, c.Id), c.Value) << c.Slot << " " << c.Id;
}

} // namespace
} // namespace kq::gui
