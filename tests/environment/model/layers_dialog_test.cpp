/*
 * Exercises the layers window TLayerForm against the real layer table, with the environment
 * services replaced by an AnsweringQtEnvironment that records the messages shown. The fixture
 * leaves one layer, Main, in the table before each test. A test then drives the form through its
 * methods or through simulated clicks and keys, and checks the row widgets, the table reached
 * through Views().Layers(), and the last entry of Env->Shown.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "environment/model/layers_dialog.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "tests/environment/answering_qt_environment.h"

namespace kq {
namespace {

class LayersDialogTest : public ::testing::Test {
protected:
    // The raw pointer is taken before the move, which leaves the local unique_ptr null. Clearing
    // the table drops layers it already holds, so Main is layer 1 and sits in row 0, as the tests
    // below assume.
    void SetUp() override {
        auto environment = std::make_unique<AnsweringQtEnvironment>();
        Env = environment.get();
        saved_ = InstallEnvironmentServices(std::move(environment));
        Table().Clear();
        Table().RegisterLayer("Main", kLayerVisible | kLayerSystem, 1);
    }
    // Puts the earlier services back; Env must not be used after this.
    void TearDown() override { InstallEnvironmentServices(std::move(saved_)); }
    static TLayerTable& Table() { return Views().Layers(); }

    // Not owning: the installed services own the object.
    AnsweringQtEnvironment* Env = nullptr;

private:
    std::unique_ptr<EnvironmentServices> saved_;
};

TEST_F(LayersDialogTest, OneRowPerLayerWithItsIdSwitchesAndName) {
    TLayerForm form;
    form.RefreshLayers();
    ASSERT_EQ(form.Rows().size(), 1u);
    const TLayerFrame& row = form.Rows()[0];
    EXPECT_EQ(row.lbID->text(), "ID: 1");
    // Main appears in parentheses, while an added layer's name appears bare, as "NewLayer1" does
    // in the Del test.
    EXPECT_EQ(row.edLayerName->text(), "(Main)");
    EXPECT_EQ(row.Visibility->text(), "visible");
    EXPECT_EQ(row.Lock->text(), "unlocked");
    EXPECT_EQ(row.Panel->frameShadow(), QFrame::Sunken) << "the current layer is drawn lowered";
}

TEST_F(LayersDialogTest, TheWindowHasTheSystemMenuAndTheMinimiseButtonOnly) {
    TLayerForm form;
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    // Equal minimum and maximum fix the width at 300 pixels.
    EXPECT_EQ(form.minimumWidth(), 300);
    EXPECT_EQ(form.maximumWidth(), 300);
}

TEST_F(LayersDialogTest, TheRowMenuRemovesWithDel) {
    TLayerForm form;
    const QList<QAction*> items = form.PopupMenu().actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "&Remove");
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(items[1]->text(), "&Set as current layer");
}

// Del pressed on a row clicked last removes its layer while the menu is closed; in a name edit it
// deletes a character.
TEST_F(LayersDialogTest, DelOnAClickedRowRemovesItsLayer) {
    TLayerForm form;
    form.show();
    // A widget gets keyboard focus only in the active window, and the hasFocus check below depends
    // on that.
    QApplication::setActiveWindow(&form);
    form.AddLayer();
    const TLayerFrame& added = form.Rows()[1];
    // Home puts the caret before the N, so Del in the field turns "NewLayer1" into "ewLayer1" and
    // layer 2 stays.
    QTest::keyClick(added.edLayerName, Qt::Key_Home);
    QTest::keyClick(added.edLayerName, Qt::Key_Delete);
    EXPECT_EQ(added.edLayerName->text(), "ewLayer1");
    EXPECT_NE(Table().FindLayer(2), nullptr);
    QTest::mouseClick(added.lbID, Qt::LeftButton);
    ASSERT_TRUE(added.Panel->hasFocus());
    // The reference to the row is not used after this key, since the row's layer is then removed.
    QTest::keyClick(added.Panel, Qt::Key_Delete);
    EXPECT_EQ(Env->Shown.back(), "Are you sure you want to delete this layer and all the atoms on it?");
    EXPECT_EQ(Table().FindLayer(2), nullptr);
    QApplication::setActiveWindow(nullptr);
}

// The window opens high enough for several rows (the chooser too), and a name field shows a whole
// "NewLayer12" beside the two switches, which are pictures.
TEST_F(LayersDialogTest, TheWindowShowsSeveralRowsWithTheirNamesWhole) {
    for (int i = 2; i <= 12; ++i) Table().RegisterLayer("NewLayer" + std::to_string(i), kLayerVisible, 0);
    TLayerForm form;
    form.show();
    // Lets pending layout work finish before geometry is read.
    QApplication::processEvents();
    ASSERT_EQ(form.Rows().size(), 12u);
    // The distance between the tops of two neighbouring rows, so any spacing between them counts
    // too.
    const int rowHeight = form.Rows()[1].Panel->geometry().top() - form.Rows()[0].Panel->geometry().top();
    EXPECT_GE(form.Rows()[0].Panel->parentWidget()->parentWidget()->height(), 8 * rowHeight);
    EXPECT_EQ(form.width(), 300);
    // Main takes row 0, so layer i is in row i - 1 and row 11 holds "NewLayer12", the longest
    // name.
    const QLineEdit& name = *form.Rows()[11].edLayerName;
    EXPECT_GE(name.width(), name.fontMetrics().horizontalAdvance("NewLayer12") + 12);
    EXPECT_FALSE(form.Rows()[0].Visibility->icon().isNull());
}

TEST_F(LayersDialogTest, AddRemoveAndCurrentLayer) {
    TLayerForm form;
    form.RefreshLayers();
    form.AddLayer();
    form.AddLayer();
    ASSERT_NE(Table().FindLayerByName("NewLayer1"), nullptr);
    ASSERT_NE(Table().FindLayerByName("NewLayer2"), nullptr);
    // Names count from 1 but ids follow Main's 1, so NewLayer1 has id 2 and NewLayer2 id 3.
    EXPECT_EQ(Table().FindLayerByName("NewLayer1")->Id, 2);
    EXPECT_EQ(Table().FindLayerByName("NewLayer2")->Id, 3);
    // The selected new layer becomes current, then is removed: layer 1 is current again.
    form.SetCurrentLayer();
    EXPECT_EQ(Table().CurrentLayer, 3);
    form.RemoveLayer();
    EXPECT_EQ(Table().FindLayer(3), nullptr);
    EXPECT_EQ(Table().CurrentLayer, 1);
    // Main cannot go.
    form.SelectRow(0);
    form.RemoveLayer();
    EXPECT_NE(Table().FindLayer(1), nullptr);
    EXPECT_EQ(Env->Shown.back(), "Cannot remove system leyer.");
}

TEST_F(LayersDialogTest, SwitchesChangeTheFlagsAtOnceAndTheChooserNeedsARow) {
    TLayerForm form;
    form.RefreshLayers();
    // Main starts visible and unlocked, so one click clears kLayerVisible and one on Lock sets
    // kLayerLocked. Neither click selects the row: Confirm and RemoveLayer still find no
    // selection.
    form.Rows()[0].Visibility->click();
    EXPECT_EQ(Table().FindLayer(1)->Flags & kLayerVisible, 0);
    form.Rows()[0].Lock->click();
    EXPECT_NE(Table().FindLayer(1)->Flags & kLayerLocked, 0);
    form.Confirm();
    EXPECT_EQ(Env->Shown.back(), "You have not selected a layer.");
    // 0 is QDialog::Rejected: the refused Confirm has not accepted the dialog.
    EXPECT_EQ(form.result(), 0);
    form.RemoveLayer();
    EXPECT_EQ(Env->Shown.back(), "You must select a layer first!");
}

} // namespace
} // namespace kq
