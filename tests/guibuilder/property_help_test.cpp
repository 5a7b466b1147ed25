// The Form Inspector's help line: every property it lists shows a description from the language
// catalogue or the property table.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "guibuilder/core/control_kinds.h"
#include "kernel/base/lang_texts.h"

namespace kq::gui {
namespace property_help_test {

std::string HelpOf(const TPropertyInfo& property) {
    return property.HintText != 0 ? GetLangText(property.HintText) : property.Help;
}

TEST(PropertyHelp, EveryListedPropertyHasADescription) {
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
    // The property table gives these two no help at all.
    const std::set<std::string> withoutHelp = {"BevelWidth", "String"};
    int listed = 0;
    for (int id = 0; id < kPropertySlots; ++id) {
        const TPropertyInfo* property = Vocabulary().Property(id);
        if (property == nullptr || !property->StoredWithCategory()) continue;
        ++listed;
        const std::string help = HelpOf(*property);
        if (withoutHelp.contains(property->Name)) {
            EXPECT_TRUE(help.empty()) << property->Name;
            continue;
        }
        EXPECT_FALSE(help.empty() || help.starts_with("[text ")) << id << " " << property->Name << ": " << help;
    }
    EXPECT_EQ(listed, 108);
}

} // namespace property_help_test
} // namespace kq::gui
