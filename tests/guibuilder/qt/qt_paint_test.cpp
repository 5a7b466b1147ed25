#include <QCoreApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>

#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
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

// ProcessMessages on Qt's event loop, as in the program.
class TEventLoopEnvironment : public HeadlessEnvironmentServices {
public:
    void ProcessMessages() override { QCoreApplication::processEvents(); }
};

// Commands that let the events in, one of which removes the panel they draw on (its widget goes from
// the event loop), draw on to the end without touching what is gone.
TEST_F(QtPaintTest, CommandsWhoseEventsRemoveTheirPanelDrawOnSafely) {
    auto previous = InstallEnvironmentServices(std::make_unique<TEventLoopEnvironment>());
    Run("GuiControl([Panel1])");
    QTimer::singleShot(0, [this] { Run("GuiDelete([Panel1])"); }); // a click waiting in the queue
    EXPECT_EQ(Run("GuiPaint(Do(ProcessMessages, ProcessMessages, diArcLine(50, 50, 20, 0, 360, 255, 3), 7))").Number,
              7);
    EXPECT_EQ(Run("GuiError").Number, 0);
    EXPECT_EQ(GuiBuilder().DrawContext().Canvas, nullptr);
    EXPECT_EQ(inspector->Current()->ControlCount(), 1) << "the panel went";
    InstallEnvironmentServices(std::move(previous));
}

// Commands that resize their panel and paint on it again, with GuiPaint itself, draw on one picture:
// what both drew shows, the picture taking the new size at the next drawing.
TEST_F(QtPaintTest, NestedDrawingsOnAResizedPanelShareOnePicture) {
    Run("GuiControl([Panel1])");
    EXPECT_EQ(Run("GuiPaint(Do(GuiBounds(0, 0, 50, 50), GuiPaint(diArcLine(25, 25, 10, 0, 360, 255, 3)), "
                  "diArcLine(25, 25, 20, 0, 360, 65280, 3), 8))")
                  .Number,
              8);
    EXPECT_EQ(Run("GuiError").Number, 0);
    const QImage panel = Shown(1);
    ASSERT_EQ(panel.size(), QSize(50, 50));
    EXPECT_EQ(panel.pixelColor(25, 15), QColor(255, 0, 0)) << "the inner drawing";
    EXPECT_EQ(panel.pixelColor(25, 5), QColor(0, 255, 0)) << "the outer drawing";
}

} // namespace
} // namespace kq::gui
