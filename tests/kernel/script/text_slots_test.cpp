#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/script/text_slots.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace {

using TextSlotsTest = InterpreterTest;

// A text in a slot takes the slot's place after compiling, so a "]" in it cannot end the constant.
TEST_F(TextSlotsTest, TheValuesTakeTheSlotsPlacesAfterCompiling) {
    std::string result;
    const std::vector<std::string> values = {"a]b", "c"};
    ExecuteWithTextSlots("Concat(" + TextSlot(0) + "," + TextSlot(1) + ")", result, values);
    EXPECT_EQ(result, "a]bc");
    EXPECT_TRUE(TakeErrors().empty());
}

// A report about the statement quotes the texts, not the slots that stand for them.
TEST_F(TextSlotsTest, ReportsQuoteTheTextsWhereTheSlotsStand) {
    std::string result;
    const std::vector<std::string> values = {"My view", "x"};
    ExecuteWithTextSlots("NoSuchView(0, " + TextSlot(0) + ", " + TextSlot(1) + ")", result, values);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Unknown function or variable \"NoSuchView\" in statement: "
                                                     "NoSuchView(0,[My view],[x])"});
    ExecuteWithTextSlots("Concat(" + TextSlot(0) + ")", result, values);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Function \"Concat\" called with 1 parameter, expected 2 "
                                                     "minimum, 255 maximum in statement: Concat([My view])"});
    // Outside such a run the statement is quoted as it stands.
    EXPECT_EQ(interpreter.CompileText("NoSuchView(" + TextSlot(0) + ")"), nullptr);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Unknown function or variable \"NoSuchView\" in statement: "
                                                     "NoSuchView(" + TextSlot(0) + ")"});
}

TEST(ShowTextSlotsTest, EverySlotWithAValueIsWrittenAsItsText) {
    const std::vector<std::string> values = {"zero", "one"};
    EXPECT_EQ(ShowTextSlots("f(" + TextSlot(1) + "," + TextSlot(0) + "," + TextSlot(2) + ")", values),
              "f([one],[zero]," + TextSlot(2) + ")");
    EXPECT_EQ(ShowTextSlots("plain", values), "plain");
}

} // namespace
} // namespace kq
