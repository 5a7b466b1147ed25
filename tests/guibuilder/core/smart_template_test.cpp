/*
 * Follows a smart value from text to parts and back. ParseSmartValue splits off the leading marker
 * with its name and template and leaves the code, TemplateRuns cuts a template at its tildes into
 * fixed and editable runs, and SmartValueText joins the name and the runs into a marker followed
 * by code.
 */
#include <gtest/gtest.h>

#include "guibuilder/core/kinds/smart_template.h"

namespace kq::gui {
namespace {

TEST(SmartTemplate, ParsesValues) {
    // Text without a marker becomes one editable parameter that spans the whole code.
    const struct {
        std::string Text;
        std::string Name, Template, Code;
    } cases[] = {
        {"x := 1", "~1", "~x := 1~", "x := 1"},
        {"{.Wait(~1)|wait ~5~ seconds.}Wait(5)", "Wait(~1)", "wait ~5~ seconds", "Wait(5)"},
        {"{.a|b", "a", "b", "{.a|b"}, // no end marker: the code stays whole
    };
    for (const auto& c : cases) {
        std::string code;
        const TSmartEntry entry = ParseSmartValue(c.Text, code);
        EXPECT_EQ(entry.Name, c.Name) << c.Text;
        EXPECT_EQ(entry.Template, c.Template) << c.Text;
        EXPECT_EQ(code, c.Code) << c.Text;
    }
}

TEST(SmartTemplate, RunsSwitchAtTildes) {
    EXPECT_EQ(TemplateRuns("wait ~5~ s"),
              (std::vector<TTemplateRun>{{"wait ", false}, {"5", true}, {" s", false}}));
    // Nothing lies between the two middle tildes, so the editable stretches on both sides join
    // into one run.
    EXPECT_EQ(TemplateRuns("~a~~b~"), (std::vector<TTemplateRun>{{"ab", true}}));
}

TEST(SmartTemplate, ValueTextOfAnUnchangedPlainValue) {
    std::string code;
    const TSmartEntry entry = ParseSmartValue("x := 1", code);
    EXPECT_EQ(SmartValueText(entry.Name, TemplateRuns(entry.Template + "  ")), "{.~1|~x := 1~ .}x := 1");
}

TEST(SmartTemplate, EditedParametersReplaceTheirPlaceholders) {
    std::vector<TTemplateRun> runs = TemplateRuns("wait ~5~ seconds  ");
    // Run 1 is the first editable one and therefore fills ~1.
    runs[1].Text = "12";
    EXPECT_EQ(SmartValueText("Wait(~1)", runs), "{.Wait(~1)|wait ~12~ seconds .}Wait(12)");
    // With ten parameters, ~10 is replaced before ~1.
    std::string templateText;
    for (int i = 1; i <= 10; ++i)
        templateText += "~p" + std::to_string(i) + "~,";
    const std::string value = SmartValueText("f(~1,~10)", TemplateRuns(templateText + "  "));
    EXPECT_EQ(value.substr(value.find(".}") + 2), "f(p1,p10)");
}

TEST(SmartTemplate, CommentsAreRemovedNestingCounted) {
    // The inner brace raises the depth to 2, so the comment ends after d; a closing brace without
    // an opening one stays.
    EXPECT_EQ(WithoutComments("a{b{c}d}e}f"), "ae}f");
    EXPECT_EQ(SmartValueText("{x}go(~1)", TemplateRuns("{y}~1~  ")), "{.go(~1)|~1~ .}go(1)");
}

} // namespace
} // namespace kq::gui
