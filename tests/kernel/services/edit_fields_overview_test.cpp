/*
 * Checks the texts that describe edit field definitions and the name-sorted order in which they
 * are listed. DescribeEditField turns one definition into display strings, while EditFieldsByName
 * returns one-based positions and leaves the definitions where they are.
 */
#include "kernel/services/edit_fields_overview.h"

#include <gtest/gtest.h>

namespace kq {
namespace {

TEST(EditFieldsOverviewTest, NamesEveryTypeAndUnknownOnes) {
    const struct {
        int Type;
        // The codes 0 and 17 sit just outside the lowest and highest named codes tried here.
        const char* Name;
    } cases[] = {{1, "CheckBox"}, {8, "Syntax"}, {11, "ListBoxSyntax"}, {16, "Password"}, {0, "Unknown"}, {17, "Unknown"}};
    for (const auto& c : cases) EXPECT_EQ(EditFieldTypeName(c.Type), c.Name) << c.Type;
}

TEST(EditFieldsOverviewTest, DescribesADefinitionAndSortsByName) {
    std::vector<TEfi> definitions(2);
    definitions[0].Name = "speed";
    definitions[0].Caption = "Speed";
    definitions[0].Minimum = 0.5;
    definitions[0].Maximum = 100;
    definitions[0].Type = 6;
    definitions[0].Decimals = 2;
    definitions[0].Hint = "metres per second";
    definitions[1].Name = "colour";
    const TEditFieldDetails details = DescribeEditField(definitions[0]);
    EXPECT_EQ(details.Minimum, "0.5");
    // The number text uses the shorter exponent form for 100, while 0.5 stays a plain decimal.
    EXPECT_EQ(details.Maximum, "1E02");
    EXPECT_EQ(details.Type, "Value");
    EXPECT_EQ(details.Decimals, "2");
    EXPECT_EQ(details.Info, "metres per second");
    // "colour" is the second definition and sorts first, hence 2 before 1.
    EXPECT_EQ(EditFieldsByName(definitions), (std::vector<int>{2, 1}));
}

TEST(EditFieldsOverviewTest, SortsNamesWhateverTheirCase) {
    std::vector<TEfi> definitions(4);
    const char* names[] = {"Zeta", "beta", "Alpha", "alpha"};
    for (std::size_t i = 0; i < definitions.size(); ++i) definitions[i].Name = names[i];
    // A plain character comparison would put the capitals first and give 3, 1, 4, 2.
    EXPECT_EQ(EditFieldsByName(definitions), (std::vector<int>{3, 4, 2, 1})); // equal names keep their order
}

} // namespace
} // namespace kq
