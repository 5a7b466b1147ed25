/*
 * Changes a form by script while its window exists and checks that the Qt widgets follow: buttons
 * come and go with their controls, and tool tips with the form's ShowHint. In these scripts
 * GuiControl(0, ...) addresses the form itself.
 */
#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include "tests/guibuilder/qt/qt_gui_fixture.h"

namespace kq::gui {
namespace {

using QtStructureTest = QtGuiTest;

// Finds a button by its caption among those that carry the kqControl property, and gives nullptr
// if there is none.
QPushButton* Button(TInstance& instance, const QString& text) {
    for (QPushButton* button : InstanceWidget(instance)->findChildren<QPushButton*>())
        if (button->text() == text && button->property("kqControl").isValid()) return button;
    return nullptr;
}

TEST_F(QtStructureTest, TheWindowFollowsAddedAndDeletedControls) {
    CreateOrders();
    Run("GuiShow");
    TInstance& instance = *inspector->Current();
    EXPECT_EQ(Run("GuiControl(0, GuiAdd([Button], [Extra]))").Text, "Extra");
    QPushButton* extra = Button(instance, "Extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(extra->isVisible());
    // A button that deletes itself from its own click.
    Run("GuiControl([Ok], GuiEvent([Click], [GuiDelete([Ok])]))");
    Run("GuiControl([Ok], GuiSet([Caption], [Go]))");
    QPushButton* ok = Button(instance, "Go");
    ASSERT_NE(ok, nullptr);
    ok->click();
    // A widget must outlive its own click handler, so its deletion may be posted for later; no
    // event loop runs here, so such deletions are carried out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Button(instance, "Go"), nullptr);
    EXPECT_EQ(Run("GuiControl([Ok])").Number, 0);
    ASSERT_NE(Button(instance, "Extra"), nullptr);
    EXPECT_TRUE(Button(instance, "Extra")->isVisible());
    EXPECT_EQ(Run("GuiError").Number, 1); // the failed lookup of Ok
}

TEST_F(QtStructureTest, HintsShowWhileTheFormsShowHintIsOn) {
    CreateOrders(); // ShowHint False
    Run("GuiControl([Ok], GuiSet([Hint], [Press me]))");
    QPushButton* ok = InstanceWidget(*inspector->Current())->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->toolTip(), "");
    Run("GuiControl(0, GuiSet([ShowHint], [True]))");
    // The same widget is updated in place, and the hint set while ShowHint was off appears without
    // being set again.
    EXPECT_EQ(ok->toolTip(), "Press me");
    Run("GuiControl(0, GuiSet([ShowHint], [False]))");
    EXPECT_EQ(ok->toolTip(), "");
}

} // namespace
} // namespace kq::gui
