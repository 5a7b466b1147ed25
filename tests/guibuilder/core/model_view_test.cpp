#include <gtest/gtest.h>

#include "guibuilder/core/functions/guibuilder_core_services.h"
#include "guibuilder/core/instances/windowless_instances.h"
#include "kernel/base/program_folder.h"
#include "tests/builtins/model_tree_fixture.h"

namespace kq::gui {
namespace {

// The program's application script beside the program, with the GUI builder of a windowless run.
class ModelViewTest : public ModelTreeScriptTest {
protected:
    void SetUp() override {
        ModelTreeScriptTest::SetUp();
        previous_ = InstallGuiBuilderServices(
            std::make_unique<TGuiBuilderCoreServices>(std::make_unique<TWindowlessInstanceFactory>()));
        interpreter.ExecuteFile(ProgramFolder() + "kq.app", "");
        TakeErrors();
    }
    void TearDown() override {
        InstallGuiBuilderServices(std::move(previous_));
        ModelTreeScriptTest::TearDown();
    }

private:
    std::unique_ptr<GuiBuilderServices> previous_;
};

TEST_F(ModelViewTest, DisplayOpensTheModelViewFormOnTheAtom) {
    for (const char* display : {"Display2D", "Display3D"}) {
        Run("GuiDestroyAll");
        Queue->EditRare().GuiControls.clear();
        Run(std::string(display) + "(" + Ref(Queue) + ")");
        EXPECT_TRUE(TakeErrors().empty()) << display;
        EXPECT_EQ(Run("GuiInstances").Number, 1) << display;
        EXPECT_EQ(Queue->Rare().GuiControls.size(), 1u) << display;
        Run("GuiControl([View])");
        EXPECT_EQ(Run("GuiGet([DisplayAtom])").Number, Handle(Queue)) << display;
        // A second view of another atom is a second window.
        Run(std::string(display) + "(" + Ref(Sink) + ")");
        EXPECT_EQ(Run("GuiInstances").Number, 2) << display;
    }
}

// A view window opened beside another of its kind stands cascaded, not exactly over it; one opened
// again keeps its place. A view window closed is gone, not hidden: its view no longer counts.
TEST_F(ModelViewTest, ViewWindowsStandCascadedAndGoWhenClosed) {
    const auto place = [this](const std::string& instance) {
        return std::pair<long double, long double>{
            Run("GuiInstance([" + instance + "], GuiControl(0, GuiGet([Left])))").Number,
            Run("GuiInstance([" + instance + "], GuiControl(0, GuiGet([Top])))").Number};
    };
    for (const std::string kind : {"2D", "3D"}) {
        Run("GuiDestroyAll");
        Run("Display" + kind + "(" + Ref(Queue) + ")");
        Run("Display" + kind + "(" + Ref(Sink) + ")");
        Run("Display" + kind + "(" + Ref(Queue) + ")");
        EXPECT_TRUE(TakeErrors().empty()) << kind;
        const auto first = place("Queue " + kind + " view"), second = place("Sink " + kind + " view");
        EXPECT_EQ(second.first, first.first + 30) << kind;
        EXPECT_EQ(second.second, first.second + 30) << kind;
        Run("GuiHide([Queue " + kind + " view])"); // as closing its window hides it
        EXPECT_EQ(Run("GuiInstances").Number, 1) << kind;
    }
}

} // namespace
} // namespace kq::gui
