#include <gtest/gtest.h>

#include "guibuilder/core/guibuilder_core_services.h"
#include "guibuilder/core/windowless_instances.h"
#include "kernel/program_folder.h"
#include "tests/builtins/model_tree_fixture.h"

namespace kq::gui {
namespace {

// The program's application script beside the program, with the GUI builder of a windowless run.
class ModelView3DTest : public ModelTreeScriptTest {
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

TEST_F(ModelView3DTest, Display3DOpensTheModelViewFormOnTheAtom) {
    Run("Display3D(" + Ref(Queue) + ")");
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(Run("GuiInstances").Number, 1);
    EXPECT_EQ(Queue->Rare().GuiControls.size(), 1u);
    Run("GuiControl([View])");
    EXPECT_EQ(Run("GuiGet([DisplayAtom])").Number, Handle(Queue));
    // A second view of another atom is a second window.
    Run("Display3D(" + Ref(Sink) + ")");
    EXPECT_EQ(Run("GuiInstances").Number, 2);
}

} // namespace
} // namespace kq::gui
