/*
 * Checks that the three GuiHelp names work as assignment targets and as readers. A script's Set or
 * := writes into the help texts held by GuiBuilder(), and the bare name reads them back as text.
 * Each test runs with its own builder services, and the earlier ones return afterwards.
 */
#include "builtins/gui_targets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/services/guibuilder_services.h"
#include "kernel/services/service_registry.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

class GuiTargetsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Installing hands back the services that were active; they are held here so that TearDown
        // can put them back and later tests do not see this test's texts.
        previous_ = InstallGuiBuilderServices(nullptr);
    }
    void TearDown() override {
        InstallGuiBuilderServices(std::move(previous_));
        ScriptTest::TearDown();
    }

private:
    std::unique_ptr<GuiBuilderServices> previous_;
};

TEST_F(GuiTargetsTest, SetStoresTheHelpTextsThatTheReadersReturn) {
    // Each row pairs a script with a pointer to the member it should write, so one loop covers the
    // three fields.
    const struct {
        std::string Script;
        std::string TGuiHelpTexts::*Field;
        std::string Expected;
    } cases[] = {
        {"Set(GuiHelpInstanceName, [Form1])", &TGuiHelpTexts::InstanceName, "Form1"},
        {"Set(GuiHelpControlName, [Button2])", &TGuiHelpTexts::ControlName, "Button2"},
        {"GuiHelpControlType := 7", &TGuiHelpTexts::ControlType, ""}, // a number has no text
    };
    for (const auto& c : cases) {
        // The field starts with a known text, so an empty result after assigning 7 proves that the
        // target was written and not skipped.
        GuiBuilder().HelpTexts().*c.Field = "before";
        Run(c.Script);
        EXPECT_EQ(GuiBuilder().HelpTexts().*c.Field, c.Expected) << c.Script;
        EXPECT_TRUE(TakeErrors().empty()) << c.Script;
    }
}

TEST_F(GuiTargetsTest, TheReadersGiveBackWhatSetStored) {
    for (const char* target : {"GuiHelpInstanceName", "GuiHelpControlName", "GuiHelpControlType"}) {
        const std::string name = target;
        Run("Set(" + name + ", [value of " + name + "])");
        const TScriptResult read = Run(name);
        EXPECT_EQ(read.Text, "value of " + name);
        EXPECT_EQ(read.Number, 0) << name;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
} // namespace kq
