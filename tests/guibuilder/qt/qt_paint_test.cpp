#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/guibuilder/every_kind_form.h"
#include "tests/guibuilder/qt/qt_gui_fixture.h"

namespace kq::gui {
namespace {

// A shown form with two panels side by side.
class QtPaintTest : public QtGuiTest {
protected:
    void SetUp() override {
        QtGuiTest::SetUp();
        const std::string panels = EveryKindControl(kKindPanel, 0, ", Width = 100, Height = 100") + "," +
                                   EveryKindControl(kKindPanel, 1, ", Width = 100, Height = 100");
        std::string form = "KQControl(EditForm: Name = str('P'), Caption = str(''), ShowHint = False,"
                           " Visible = False, Width = 300, Height = 200, Controls(" + panels + "))";
        // The second panel keeps the first one's name but one more.
        form.replace(form.rfind("str('Panel1')"), 13, "str('Panel2')");
        std::ofstream(sandbox->PathOf("p.gui"), std::ios::binary) << form;
        ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("p.gui") + ")").Number, 1);
        ASSERT_NE(Run("GuiCreate([P], [p])").Number, 0);
        Run("GuiShow");
    }
    QImage Shown(int control) {
        for (QWidget* widget : InstanceWidget(*inspector->Current())->findChildren<QWidget*>())
            if (widget->property("kqControl").toInt() == control) return widget->grab().toImage();
        return {};
    }
};

TEST_F(QtPaintTest, DrawingCommandsPaintOnThePanel) {
    Run("GuiControl([Panel1])");
    // A red circle of radius 20 around (50, 50), pen width 3.
    const auto result = Run("GuiPaint(diArcLine(50, 50, 20, 0, 360, 255, 3))");
    EXPECT_EQ(result.Number, 0);
    EXPECT_EQ(Run("GuiError").Number, 0);
    const QImage panel = Shown(1);
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(panel.pixelColor(50, 30), QColor(255, 0, 0));
    EXPECT_EQ(panel.pixelColor(70, 50), QColor(255, 0, 0));
    EXPECT_NE(panel.pixelColor(50, 50), QColor(255, 0, 0));
    // The drawing target is gone again afterwards.
    EXPECT_EQ(GuiBuilder().DrawContext().Canvas, nullptr);

    // The second panel gets a copy of the first.
    EXPECT_NE(Shown(2).pixelColor(50, 30), QColor(255, 0, 0));
    Run("GuiControl([Panel2])");
    EXPECT_EQ(Run("GuiPaint([p], [Panel1])").Number, 0);
    EXPECT_EQ(Shown(2).pixelColor(50, 30), QColor(255, 0, 0));
    EXPECT_EQ(Run("GuiError").Number, 0);
    if (const char* shot = std::getenv("KQ_GUI_SCREENSHOT"))
        InstanceWidget(*inspector->Current())->grab().save(shot);
}

TEST_F(QtPaintTest, OnlyPanelsHaveACanvas) {
    Run("GuiControl(0)");
    EXPECT_EQ(Run("GuiPaint(1)").Number, 0);
    Run("GuiControl([Panel1])");
    EXPECT_EQ(Run("GuiPaint([p], 0)").Number, 0);
    EXPECT_EQ(Run("GuiPaint([nobody], 1)").Number, 0);
    EXPECT_EQ(Run("GuiError").Number, 3);
}

} // namespace
} // namespace kq::gui
