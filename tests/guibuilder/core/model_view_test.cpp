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

} // namespace
} // namespace kq::gui
