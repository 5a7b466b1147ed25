// The lines of the instances of a class: their names or "(no name)" (test instances are listed by
// the Form Inspector window's tests); the instances of copies of the class count as its own.

#include <gtest/gtest.h>

#include "tests/guibuilder/gui_script_fixture.h"

namespace kq::gui {
namespace {

TEST_F(GuiScriptTest, InstancesOfAClassAreListedByName) {
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
    CreateOrders("main");
    TFormInfo* orders = inspector->FindFormClass("Orders");
    ASSERT_NE(orders, nullptr);
    inspector->CreateInstance(orders, nullptr, nullptr, 0);
    TFormInfo* copy = CopyFormInfo(*orders);
    inspector->CreateInstance(copy, nullptr, nullptr, 0)->Name = "copied";
    EXPECT_EQ(inspector->ListInstancesOf(orders), (std::vector<std::string>{"main", "(no name)", "copied"}));
    EXPECT_EQ(inspector->ListInstancesOf(copy), std::vector<std::string>{"copied"});
}

} // namespace
} // namespace kq::gui

