/*
 * Checks how property types convert between script text, stored bytes and values, then how a
 * control kind orders its properties and how a form definition names its controls and copies
 * itself. Some types come from entries of the vocabulary; others are built in place with a small
 * name table so that a case can reach wide numbers or a second byte. Types that refer to other
 * controls get a form read from kSampleForm as their first argument, while the constant, set and
 * text types are called with null there. Conversions report through a return value, an error text
 * and an output value, and the cases check how these three agree.
 */
#include <gtest/gtest.h>

#include <strings.h>

#include "guibuilder/core/kinds/control_kinds.h"
#include "guibuilder/core/forms/form_definition.h"
#include "tests/guibuilder/gui_form_fixture.h"

namespace kq::gui {
namespace {

// The cast is unchecked, so BevelOuter must stay a property of the panel kind and keep a constant
// type; the index found goes straight into Properties.
const TConstantType& Bevel() {
    const TControlClassInfo& panel = *Vocabulary().Kind(kKindPanel);
    return static_cast<const TConstantType&>(
        *panel.Properties[static_cast<std::size_t>(panel.IndexOfPropertyName("BevelOuter"))]->Type);
}

// Same lookup as Bevel, with the same condition: Anchors must exist on the button kind and be a
// set type.
const TSetType& Anchors() {
    const TControlClassInfo& kind = *Vocabulary().Kind(kKindButton);
    return static_cast<const TSetType&>(
        *kind.Properties[static_cast<std::size_t>(kind.IndexOfPropertyName("Anchors"))]->Type);
}

TEST(ConstantType, ConvertsNamesAndNumbers) {
    const TConstantType& bevel = Bevel();
    // Names are offered in alphabetical order, not by number: None is 0 and Raised is 2, yet
    // Lowered comes first.
    EXPECT_EQ(bevel.GetPossibleValues(nullptr, {}), (std::vector<std::string>{"Lowered", "None", "Raised"}));
    std::string error;
    TVariant value;
    // Names match without regard to case.
    EXPECT_TRUE(bevel.TextToValue(nullptr, "none", error, value));
    EXPECT_EQ(value.Int, 0);
    EXPECT_FALSE(bevel.TextToValue(nullptr, "Sunken", error, value));
    EXPECT_EQ(error, "'Sunken' is not a valid value.");
    EXPECT_EQ(value.Int, 0); // left at its last assignment
    EXPECT_EQ(bevel.ValueToText(nullptr, TVariant::Of(2)), "Raised");
    // A number without a name shows as empty text here, while the type built below with true as
    // its last argument shows the digits, as 7 does.
    EXPECT_EQ(bevel.ValueToText(nullptr, TVariant::Of(9)), "");
    TConstantType wide(99, {{0, "Off"}, {1, "On"}}, true);
    EXPECT_TRUE(wide.TextToValue(nullptr, "300", error, value));
    std::string bytes;
    wide.WriteBinaryValue(nullptr, value, bytes);
    // 300 is 256 + 44, so 44 is what remains in the byte.
    EXPECT_EQ(bytes, std::string(1, static_cast<char>(44))); // only the low byte is packed
    EXPECT_EQ(wide.ValueToText(nullptr, TVariant::Of(7)), "7");
}

TEST(ConstantType, ModalResultTakesNamesNumbersAndTheEmptyText) {
    // This type takes numbers beside its names. 12 has no name and so shows as its digits, while
    // the empty text is stored as 0 and shows under that number's name, None.
    const TPropertyTypeInfo& modal = *Vocabulary().Property(kPropModalResult)->Type;
    const struct {
        const char* Text;
        bool Taken;
        std::int32_t Value;
        const char* Shown;
    } cases[] = {{"Yes", true, 6, "Yes"}, {"12", true, 12, "12"}, {"", true, 0, "None"}, {"Maybe", false, 0, ""}};
    for (const auto& c : cases) {
        std::string error;
        TVariant value = TVariant::Of(0);
        EXPECT_EQ(modal.TextToValue(nullptr, c.Text, error, value), c.Taken) << c.Text;
        // A refused text leaves nothing to convert back, so its Value and Shown columns are not
        // used.
        if (!c.Taken) continue;
        EXPECT_EQ(value.Int, c.Value) << c.Text;
        EXPECT_EQ(modal.ValueToText(nullptr, value), c.Shown) << c.Text;
    }
}

// A number that a signed 32-bit value cannot hold is refused, not wrapped to another value.
TEST(ConstantType, WideNumbersStayInTheSignedRange) {
    TConstantType wide(99, {{0, "Off"}, {1, "On"}}, true);
    // Both ends of the range and their neighbours. Wrapping would turn 2147483648 into the
    // minimum, 4294967295 into -1 and -2147483649 into the maximum. The minimum is written as a
    // subtraction because 2147483648 alone does not fit an int literal.
    const struct {
        const char* Text;
        bool Taken;
        std::int32_t Value;
    } cases[] = {{"2147483647", true, 2147483647},     {"-2147483648", true, -2147483647 - 1},
                 {"2147483648", false, 0},             {"4294967295", false, 0},
                 {"-2147483649", false, 0}};
    for (const auto& c : cases) {
        std::string error;
        TVariant value = TVariant::Of(0);
        EXPECT_EQ(wide.TextToValue(nullptr, c.Text, error, value), c.Taken) << c.Text;
        // A refused number must leave the value at the 0 it started with, so this check holds for
        // both outcomes.
        EXPECT_EQ(value.Int, c.Value) << c.Text;
        EXPECT_EQ(error.empty(), c.Taken) << c.Text;
    }
}

TEST(SetType, TextsAndSizes) {
    const TSetType& anchors = Anchors();
    // Element n is bit n: 0b101 has bits 0 and 2 set, which are Left and Right, while Top is bit
    // 1.
    EXPECT_EQ(anchors.ValueToText(nullptr, TVariant::Of(0b101)), "(Left,Right)");
    EXPECT_EQ(anchors.ValueToText(nullptr, TVariant::Of(0)), "()");
    TSetType wide(98, {{0, "A"}, {8, "B"}});
    EXPECT_EQ(wide.ValueSize, 2); // element 8 needs the second byte
    // One byte left of a two-byte value: none, and nothing consumed.
    TByteReader reader{std::string_view("\x01", 1)};
    // Starting from 5 shows that a read that comes up short clears the value instead of leaving
    // the old one in place.
    TVariant value = TVariant::Of(5);
    wide.ReadBinaryValue(nullptr, nullptr, value, reader);
    EXPECT_FALSE(value.Assigned());
    EXPECT_EQ(reader.Position, 0u);
}

TEST(SetType, ParsesAbsoluteAndRelativeTexts) {
    // A plain list replaces the value, even when relative texts are allowed: (Top) turns 1 into
    // 0b0010. A list after an asterisk changes the value and needs Relative: +Top makes 0b0001
    // into 0b0011. The sign stands once, before the first name, and covers the whole list, so
    // -Left,Top removes both and a second sign is refused. Empty elements, duplicates, unknown
    // names and missing brackets are refused too.
    const struct {
        const char* Text;
        bool Relative;
        bool Accepted;
        std::int32_t Value; // starting from Left (1)
    } cases[] = {
        {"(Left, Top)", false, true, 0b0011},
        {"( Left ,Top )", false, true, 0b0011},
        {"()", false, true, 0},
        {"(Left,,Top)", false, false, 1},
        {"(Left,)", false, false, 1},
        {"(Left,Left)", false, false, 1},
        {"Left,Top", false, false, 1},
        {"(Wings)", false, false, 1},
        {"*(+Top)", true, true, 0b0011},
        {"*(-Left,Top)", true, true, 0},
        {"*(+Top,-Left)", true, false, 1},
        {"*(+Top)", false, false, 1},
        {"(Top)", true, true, 0b0010},
    };
    for (const auto& c : cases) {
        std::int32_t value = 1;
        EXPECT_EQ(Anchors().ParseSetText(c.Text, value, c.Relative), c.Accepted) << c.Text;
        if (c.Accepted) {
            EXPECT_EQ(value, c.Value) << c.Text;
        }
    }
}

TEST(ObjectType, ReferencesByIndex) {
    TReadForms read(kSampleForm);
    ASSERT_EQ(read.Count, 1);
    TFormInfo& form = read.Form();
    const TControlClassInfo& label = *Vocabulary().Kind(kKindLabel);
    const auto& type = static_cast<const TObjectType&>(
        *label.Properties[static_cast<std::size_t>(label.IndexOfPropertyName("FocusControl"))]->Type);
    std::string error;
    TVariant value;
    // The lookup ignores case, but the text given back carries the control's own spelling.
    ASSERT_TRUE(type.TextToValue(&form, "amount", error, value));
    EXPECT_EQ(type.ValueToText(&form, value), "Amount");
    EXPECT_FALSE(type.TextToValue(&form, "Tick", error, value)); // a timer is no window control
    // A stored index outside the form's range reads as 0 rather than failing: 6 is still accepted,
    // 7 and -3 are not.
    const struct {
        std::int32_t Index;
        std::int32_t Read;
    } indexes[] = {{0, 0}, {1, 1}, {6, 6}, {7, 0}, {-3, 0}};
    for (const auto& c : indexes) {
        std::string bytes;
        AppendInt32(bytes, c.Index);
        TByteReader reader{bytes};
        type.ReadBinaryValue(&form, nullptr, value, reader);
        EXPECT_EQ(value.Int, c.Read) << c.Index;
    }
}

// The drop-down offers the window controls that are not selected, however many are.
TEST(ObjectType, OffersNoSelectedControl) {
    TReadForms read(kSampleForm);
    ASSERT_EQ(read.Count, 1);
    const TFormInfo& form = read.Form();
    const TControlClassInfo& label = *Vocabulary().Kind(kKindLabel);
    const TPropertyTypeInfo& type =
        *label.Properties[static_cast<std::size_t>(label.IndexOfPropertyName("FocusControl"))]->Type;
    // Tick (non-visual, so first), Ok, Amount, Box, Hint
    auto entry = [&form](int index) { return PtrAt<TControlInfo>(form.AllControls, index); };
    using TNames = std::vector<std::string>;
    // Selecting the form or Hint takes nothing away, since neither is offered in the first place.
    // The last row selects out of list order: without Ok and Box only Amount remains.
    const struct {
        TEntries Selected;
        TNames Offered;
    } cases[] = {
        {{}, {"Ok", "Amount", "Box"}},
        {{&form}, {"Ok", "Amount", "Box"}},
        {{entry(4)}, {"Ok", "Amount", "Box"}},
        {{entry(2)}, {"Ok", "Box"}},
        {{entry(2), entry(3)}, {"Ok"}},
        {{entry(4), entry(1), entry(3)}, {"Amount"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(type.GetPossibleValues(&form, c.Selected), c.Offered) << c.Selected.size();
}

// A packed text: its length, then its bytes. A length beyond the bytes left reads as an empty text
// and consumes the length only.
TEST(TextType, PackedTextsAndTheirLengths) {
    const TPropertyTypeInfo& type = *Vocabulary().Property(kPropCaption)->Type;
    // The length is given apart from the bytes so that a case can make the two disagree.
    auto packed = [](std::int32_t length, const std::string& bytes) {
        std::string text;
        AppendInt32(text, length);
        return text + bytes;
    };
    // Position shows what was consumed: 4 bytes of length plus 3 of text make 7, leaving the d
    // unread. A negative length is treated like one that is too long, and two bytes cannot hold a
    // length at all, so the reader stays at 0.
    const struct {
        std::string Bytes;
        const char* Text;
        std::size_t Position;
    } cases[] = {
        {packed(3, "abcd"), "abc", 7},
        {packed(0, ""), "", 4},
        {packed(5, "abc"), "", 4},
        {packed(-1, "abc"), "", 4},
        {"ab", "", 0},
    };
    for (const auto& c : cases) {
        TByteReader reader{c.Bytes};
        TVariant value;
        type.ReadBinaryValue(nullptr, nullptr, value, reader);
        EXPECT_EQ(value.Text, c.Text) << c.Bytes.size();
        EXPECT_EQ(reader.Position, c.Position) << c.Bytes.size();
    }
}

// Every text type takes any text; the vertex type leaves malformed or out-of-range components to
// the setter, as a script's GuiSet does.
TEST(TextType, TakesEveryText) {
    for (const int id : {kPropCaption, kPropCameraPosition}) {
        const TPropertyTypeInfo& type = *Vocabulary().Property(id)->Type;
        // 1e39 is beyond the range of a 32-bit float. The last literal is split because a hex
        // escape takes in every hex digit that follows, so the 2 would otherwise become part of
        // \x01.
        for (const char* text : {"", "x", "1e39", "1\x01" "2\x01" "z"}) {
            // Success must also clear the error, so it starts out filled.
            std::string error = "left from before";
            TVariant value;
            EXPECT_TRUE(type.TextToValue(nullptr, text, error, value)) << id << " " << text;
            EXPECT_EQ(value.Text, text);
            EXPECT_EQ(error, "");
        }
    }
}

TEST(ControlKinds, DisplayOrderSortsByName) {
    const TControlClassInfo& button = *Vocabulary().Kind(kKindButton);
    // The empty text sorts before any name, so the first comparison passes.
    std::string previous;
    for (int position : button.DisplayOrder) {
        const std::string& name = button.Properties[static_cast<std::size_t>(position)]->Name;
        EXPECT_LE(strcasecmp(previous.c_str(), name.c_str()), 0) << name;
        previous = name;
    }
    // DisplayOrder holds positions into Properties and leaves that list in its own order, where
    // the name property stays first.
    EXPECT_EQ(button.Properties[0]->Id, kPropName);
}

TEST(FormDefinition, UniqueNames) {
    TReadForms read(kSampleForm);
    TFormInfo& form = read.Form();
    TControlInfo* button = FindControl(form, "Ok");
    // The cases run in turn on one button, each starting from the name the last one left. Changed
    // tells whether another name had to be chosen; trimming alone does not count. The second Fresh
    // is the button's own name and so no clash, amount collides with Amount regardless of case and
    // gets a 2, and Ok is free again because the button is called amount2 by then.
    const struct {
        const char* Given;
        const char* Name;
        bool Changed;
    } cases[] = {
        {"", "Button1", true},
        {"  Fresh ", "Fresh", false},
        {"\tFresh\r\n", "Fresh", false}, // tabs and line breaks are trimmed like blanks
        {"amount", "amount2", true},
        {"Ok", "Ok", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeUniqueName(*button, c.Given, &form.AllControls), c.Changed) << c.Given;
        EXPECT_EQ(button->Name, c.Name) << c.Given;
    }
}

TEST(FormDefinition, CopyKeepsOrderAndLinks) {
    TReadForms read(kSampleForm);
    TFormInfo& form = read.Form();
    // Set on the original to show that a copy does not take over the registered state.
    form.Flags |= kFormRegistered;
    TFormInfo* copy = CopyFormInfo(form);
    ASSERT_EQ(copy->AllControls.Count(), form.AllControls.Count());
    for (std::int32_t i = 0; i < form.AllControls.Count(); ++i)
        EXPECT_EQ(PtrAt<TControlInfo>(copy->AllControls, i)->Name,
                  PtrAt<TControlInfo>(form.AllControls, i)->Name);
    EXPECT_EQ(copy->Source, &form);
    EXPECT_EQ(copy->Flags & kFormRegistered, 0);
    const TControlInfo* tick = FindControl(*copy, "Tick");
    // The timer's link must lead to the copy's own Ok, not to the button of the original form.
    EXPECT_EQ(tick->Events[static_cast<std::size_t>(tick->Kind->IndexOfEvent(kEventTimer))].LinkControl,
              FindControl(*copy, "Ok"));
    TFormInfo* second = CopyFormInfo(*copy);
    EXPECT_EQ(second->Source, &form); // a copy of a copy points at the first
    // Adds by hand the reference that the release gives up; the release also sets the caller's
    // pointer to null.
    ++copy->RefCount;
    ReleaseFormInfo(copy); // the last reference frees it
    EXPECT_EQ(copy, nullptr);
    // Still valid after the first copy is gone, since its Source is the original form.
    FreeFormInfo(second);
    // The flag served this test only. The complement is computed as an int, hence the cast back to
    // 16 bits.
    form.Flags &= static_cast<std::uint16_t>(~kFormRegistered);
}

} // namespace
} // namespace kq::gui
