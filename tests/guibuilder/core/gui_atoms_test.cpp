/*
 * Checks how form instances are linked to atoms of a model: counted and looked up by atom, moved
 * to another atom, unlinked, and left behind when the atom is destroyed. The fixture installs
 * windowless services over the model and registers one class, Watch, whose AtomChange code adds 1
 * to a stored counter, so a test can see that the event ran. The tests drive everything by script
 * and check the answers, in places also the atom's own GuiControls list.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "guibuilder/core/functions/guibuilder_core_services.h"
#include "guibuilder/core/instances/windowless_instances.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/builtins/model_tree_fixture.h"

namespace kq::gui {
namespace {

// Instances linked to atoms of the small model.
class GuiAtomTest : public ModelTreeScriptTest {
protected:
    void SetUp() override {
        ModelTreeScriptTest::SetUp();
        previous_ = InstallGuiBuilderServices(
            std::make_unique<TGuiBuilderCoreServices>(std::make_unique<TWindowlessInstanceFactory>()));
        sandbox_ = std::make_unique<TFileSandbox>("kq_gui_atoms_");
        std::ofstream(sandbox_->PathOf("watch.gui"), std::ios::binary)
            << "KQControl(EditForm: Name = str('Watch'), Caption = str(''), ShowHint = False, Visible = False, Events(AtomChange = str('GuiStore([changes], "
               "GuiStore([changes]) + 1)')))";
        // A failed registration stops the test here, since each test creates a Watch instance.
        ASSERT_EQ(Run("GuiRegister(" + sandbox_->Q("watch.gui") + ")").Number, 1);
    }
    // Undoes SetUp in reverse: the earlier services go back while the sandbox and the model still
    // exist.
    void TearDown() override {
        InstallGuiBuilderServices(std::move(previous_));
        sandbox_.reset();
        ModelTreeScriptTest::TearDown();
    }

private:
    std::unique_ptr<GuiBuilderServices> previous_;
    std::unique_ptr<TFileSandbox> sandbox_;
};

TEST_F(GuiAtomTest, AtomGuisCountsAndNamesTheLinkedInstances) {
    EXPECT_EQ(Run("AtomGuis(" + Ref(Source) + ")").Number, 0);
    // Positions count from 1: with two instances linked, 2 gives the second one's handle and name,
    // and 3 gives 0.
    const auto none = Run("AtomGuis(" + Ref(Source) + ", 1)");
    EXPECT_EQ(none.Number, 0);
    EXPECT_EQ(none.Text, "");
    const long double first = Run("GuiCreate([Watch], [w1], 0, " + Ref(Source) + ")").Number;
    const long double second = Run("GuiCreate([Watch], [w2], 0, " + Ref(Source) + ")").Number;
    EXPECT_EQ(Run("AtomGuis(" + Ref(Source) + ")").Number, 2);
    const auto at2 = Run("AtomGuis(" + Ref(Source) + ", 2)");
    EXPECT_EQ(at2.Number, second);
    EXPECT_EQ(at2.Text, "w2");
    EXPECT_EQ(Run("AtomGuis(" + Ref(Source) + ", 1)").Number, first);
    EXPECT_EQ(Run("AtomGuis(" + Ref(Source) + ", 3)").Number, 0);
    Run("GuiAtom");
    EXPECT_EQ(Run("AtomGuis").Number, 2); // the last referenced atom
    EXPECT_EQ(Run("AtomGuis(" + Ref(Sink) + ")").Number, 0);
}

TEST_F(GuiAtomTest, LinksFollowTheAtom) {
    Run("GuiCreate([Watch], [w], 0, " + Ref(Source) + ")");
    EXPECT_EQ(Source->Rare().GuiControls.size(), 1u);
    EXPECT_EQ(Run("GuiAtom").Number, 1);
    EXPECT_EQ(Run("Name(a)").Text, "Source");
    // Zeroed first, so the 1 read below comes from the relink alone.
    Run("GuiStore([changes], 0)");
    EXPECT_EQ(Run("GuiAtom(" + Ref(Sink) + ")").Number, 0);
    EXPECT_EQ(Run("GuiStore([changes])").Number, 1); // the atom-change code ran
    EXPECT_TRUE(Source->Rare().GuiControls.empty());
    EXPECT_EQ(Sink->Rare().GuiControls.size(), 1u);
    EXPECT_EQ(Run("GuiAtom(0)").Number, 0); // a literal unlinks
    EXPECT_TRUE(Sink->Rare().GuiControls.empty());
    EXPECT_EQ(Run("GuiAtom").Number, 0);
}

TEST_F(GuiAtomTest, DisposedAtomsLeaveNoLink) {
    Run("GuiCreate([Watch], [w], 0, " + Ref(P1) + ")");
    // The instance outlives its atom: its link reads 0, and it can still be destroyed afterwards.
    ASSERT_TRUE(Sim->DestroyAtom(P1, false));
    EXPECT_EQ(Run("GuiAtom").Number, 0);
    Run("GuiDestroy");
    EXPECT_EQ(Run("GuiInstances").Number, 0);
}

// The owner's argument runs after the atom's: an atom it destroyed is given no more, as an atom
// argument that gives none.
TEST_F(GuiAtomTest, AnAtomThatTheOwnerArgumentDestroyedIsNotLinked) {
    // Clears the count, so the 1 below belongs to this GuiCreate, which still makes its instance,
    // only unlinked.
    Run("GuiError(0)");
    EXPECT_NE(Run("GuiCreate([Watch], [w], 0, " + Ref(P1) + ", Do(DestroyAtom(" + Ref(P1) + "), 0))").Number,
              0);
    EXPECT_EQ(Run("GuiError").Number, 1);
    EXPECT_EQ(Run("GuiAtom").Number, 0);
    EXPECT_EQ(Run("GuiInstances").Number, 1);
}

} // namespace
} // namespace kq::gui
