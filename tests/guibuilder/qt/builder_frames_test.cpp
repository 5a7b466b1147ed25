// The GUI builder's windows as a window manager frames them on an X server: their sizes and places
// with the frame, as xwininfo and the window manager's frame extents give them. These run under a
// virtual X server with a window manager (tests/journeys/with_window_manager.sh); elsewhere they are
// skipped.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>

#include "guibuilder/qt/design/qt_form_builder.h"
#include "guibuilder/qt/design/qt_inspector_grid.h"
#include "guibuilder/qt/editors/qt_builder_dialogs.h"
#include "tests/guibuilder/gui_form_fixture.h"
#include "tests/guibuilder/qt/qt_inspector_fixture.h"

namespace kq::gui {
namespace {

// What a tool says about Window on the X server; empty when it says nothing.
QString Report(const char* tool, const QStringList& arguments, const QWidget& window) {
    QProcess process;
    process.start(tool, QStringList(arguments) << "-id" << QString::number(window.winId()));
    if (!process.waitForFinished(5000)) return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The numbers that follow each of Names in Text (0 for a name not there).
QList<int> Numbers(const QString& text, const QStringList& names) {
    QList<int> numbers;
    for (const QString& name : names) {
        const QRegularExpressionMatch match = QRegularExpression(name + R"(\s*(-?\d+))").match(text);
        numbers << (match.hasMatch() ? match.captured(1).toInt() : 0);
    }
    return numbers;
}

// The window manager's frame around Window: the window's place and size on the screen (xwininfo)
// grown by the frame the window manager says it drew (_NET_FRAME_EXTENTS, through xprop); empty
// while the window manager has not framed it.
QRect FrameOnScreen(const QWidget& window) {
    const QList<int> client =
        Numbers(Report("xwininfo", {}, window),
                {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"});
    const QString extents = Report("xprop", {"_NET_FRAME_EXTENTS"}, window);
    const QRegularExpressionMatch frame =
        QRegularExpression(R"(= (\d+), (\d+), (\d+), (\d+))").match(extents);
    if (!frame.hasMatch()) return {};
    const int left = frame.captured(1).toInt(), right = frame.captured(2).toInt();
    const int top = frame.captured(3).toInt(), bottom = frame.captured(4).toInt();
    return {client[0] - left, client[1] - top, client[2] + left + right, client[3] + top + bottom};
}

// The frame once it has become what Wanted says (the window manager frames and places a window a
// little after it shows), or as it is after 15 s.
QRect FrameOnceItIs(const QWidget& window, const std::function<bool(const QRect&)>& wanted) {
    QRect frame;
    static_cast<void>(QTest::qWaitFor( // the caller checks the frame it gets
        [&] {
            frame = FrameOnScreen(window);
            return wanted(frame);
        },
        15000));
    return frame;
}

class BuilderWindowsOnADesktop : public InspectorFixture {
protected:
    void SetUp() override {
        InspectorFixture::SetUp();
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "runs under a virtual X server";
        builder = std::make_unique<TFormBuilder>(registry);
    }
    void TearDown() override {
        builder.reset();
        QApplication::processEvents();
        InspectorFixture::TearDown();
    }
    TFormInspectorWindow& Inspector() { return builder->Inspector(); }

    std::unique_ptr<TFormBuilder> builder;
};

// The Form Inspector is 268 x 461 with its frame, the height snapped to whole rows of the grid.
TEST_F(BuilderWindowsOnADesktop, TheInspectorIs268By461) {
    Inspector().show();
    const int halfRow = Inspector().GridModel.RowHeight / 2;
    const QRect frame = FrameOnceItIs(Inspector(), [halfRow](const QRect& frame) {
        return frame.width() == 268 && std::abs(frame.height() - 461) <= halfRow;
    });
    EXPECT_EQ(frame.width(), 268);
    EXPECT_LE(std::abs(frame.height() - 461), halfRow) << frame.height();
}

// "All EditForm classes...", opened from the inspector's menu, is 280 x 280 with its frame.
TEST_F(BuilderWindowsOnADesktop, TheListOfAllFormClassesIs280By280) {
    Inspector().show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Inspector().frameGeometry() != Inspector().geometry(); }));
    QRect frame;
    SetModalRunner([&frame](QDialog& dialog) {
        dialog.show();
        frame = FrameOnceItIs(dialog, [](const QRect& frame) { return frame.size() == QSize(280, 280); });
        dialog.hide();
        return int(QDialog::Rejected);
    });
    Inspector().AllEditForms();
    EXPECT_EQ(frame.size(), QSize(280, 280));
}

// The design window's frame stands at the form's Left and Top; where the window is moved to, the
// inspector shows as the form's Left and Top.
TEST_F(BuilderWindowsOnADesktop, TheDesignWindowStandsAtTheFormsLeftAndTop) {
    std::string text = kSampleForm;
    const std::string name = "Name = str('Form1')";
    text.replace(text.find(name), name.size(), name + ", Left = 300, Top = 200");
    Inspector().LoadFile(Write("placed.gui", text), kClashAsk);
    TFormInfo* form = Inspector().CurrentEditor();
    ASSERT_NE(form, nullptr);
    TQtFormDesigner& designer = *builder->DesignerOf(*form);
    const QRect placed =
        FrameOnceItIs(designer, [](const QRect& frame) { return frame.topLeft() == QPoint(300, 200); });
    EXPECT_EQ(placed.topLeft(), QPoint(300, 200));
    EXPECT_GT(placed.height(), designer.height()) << "framed by the window manager";

    // The modeller moves the window once it stands framed.
    ASSERT_TRUE(QTest::qWaitFor([&designer] { return designer.frameGeometry() != designer.geometry(); }));
    Inspector().Grid->SelectRow(Inspector().GridModel.IndexOfProperty(kPropLeft));
    designer.move(600, 400);
    const QRect moved =
        FrameOnceItIs(designer, [](const QRect& frame) { return frame.topLeft() == QPoint(600, 400); });
    EXPECT_EQ(moved.topLeft(), QPoint(600, 400));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Inspector().Grid->Edit->text() == "600"; }, 5000))
        << Inspector().Grid->Edit->text().toStdString();
    EXPECT_EQ(Inspector().GridModel.PropertyRow(Inspector().GridModel.IndexOfProperty(kPropTop))->Text,
              "400");
}

} // namespace
} // namespace kq::gui
