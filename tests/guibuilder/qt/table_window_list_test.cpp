// A table control's Save into the table that the table window shows: the window shows the saved
// cells at the next frame, and leaving or closing it keeps them in the table.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "guibuilder/core/functions/grid_access.h"
#include "guibuilder/core/functions/guibuilder_core_services.h"
#include "guibuilder/core/instances/windowless_instances.h"
#include "kernel/simulation/simulator.h"
#include "tests/environment/table_window_check.h"
#include "tests/environment/window_script_fixture.h"
#include "tests/guibuilder/every_kind_form.h"
#include "tests/offscreen_application.h"

namespace kq::gui {
namespace {

// Installs windowless form services for each test and writes a form file with one table control
// into the test's folder.
class TableWindowListTest : public WindowScriptTest {
protected:
    void SetUp() override {
        OffscreenApplication();
        WindowScriptTest::SetUp();
        // Keeps the services that were installed before, so that TearDown can put them back ahead
        // of the base class's own cleanup.
        previous_ = InstallGuiBuilderServices(
            std::make_unique<TGuiBuilderCoreServices>(std::make_unique<TWindowlessInstanceFactory>()));
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before GuiRegister reads it.
        std::ofstream(Folder / "t.gui", std::ios::binary)
            << "KQControl(EditForm: Name = str('T'), Caption = str(''), ShowHint = False, Visible = False,"
               " Controls(" +
                   EveryKindControl(kKindTable, 0) + "))";
    }
    void TearDown() override {
        InstallGuiBuilderServices(std::move(previous_));
        WindowScriptTest::TearDown();
    }

private:
    std::unique_ptr<GuiBuilderServices> previous_;
};

TEST_F(TableWindowListTest, SavedCellsShowInTheWindowAndStayInTheTable) {
    Run("CreateModel");
    Run("SetTable(1, 1, Model)");
    Run("SetCell(1, 1, [before], Model)");
    // The window is opened before the save, so it starts out with the old cells.
    ASSERT_EQ(Run("EditTable(Model)"), 1);
    ASSERT_EQ(Run("GuiRegister([" + (Folder / "t.gui").string() + "])"), 1);
    Run("GuiCreate([T], [t], 0, Model)");
    Run("GuiControl([Table1])");
    auto& inspector = static_cast<TFormInspector&>(GuiBuilder().Inspector());
    // Writes to the control's grid; the model's table gets the text with the Save below, which
    // acts on the control selected by GuiControl.
    GridOf(inspector.Current()->Control(1))->Cell(2, 3) = "saved";
    ASSERT_EQ(Run("GuiList([Cells], [Save])"), 1);
    const TAtom& model = *gSimulator->Handler.ModelAtom;
    const std::string saved = AtomTableText(model);
    ASSERT_NE(saved.find("saved"), std::string::npos);
    // The window takes over the saved cells when a frame runs.
    RunOneFrame();
    EXPECT_EQ(WindowText(Env().TableEdit()), saved);
    // Closing must not write the cells the window held earlier back over the saved ones.
    Env().TableEdit().close();
    EXPECT_EQ(AtomTableText(model), saved);
}

} // namespace
} // namespace kq::gui
