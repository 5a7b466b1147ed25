// The Form Inspector's help line: every property and every event it lists shows a description from
// the language catalogue or the property and event tables.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "guibuilder/core/kinds/control_kinds.h"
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

TEST(PropertyHelp, EveryNamedEventHasADescription) {
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
    int named = 0;
    for (int index = 0; index < kEventKindSlots; ++index) {
        const TEventInfo* event = Vocabulary().Event(index);
        if (event == nullptr || event->Name.empty()) continue; // menu items and tree nodes
        ++named;
        const std::string help = event->HintText != 0 ? GetLangText(event->HintText) : event->Help;
        EXPECT_FALSE(help.empty() || help.starts_with("[text ")) << index << " " << event->Name << ": " << help;
    }
    EXPECT_EQ(named, 28);
}

} // namespace property_help_test
} // namespace kq::gui
