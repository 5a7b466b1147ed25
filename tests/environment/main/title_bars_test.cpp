// The application title as the windows of the program carry it: a message box shown without a
// caption of its own takes it, and the splash library finds it, whatever a script made of it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "environment/main/title_bars.h"
#include "tests/environment/window_script_fixture.h"

namespace kq {
namespace {

class TitleBarsTest : public WindowScriptTest {};

TEST_F(TitleBarsTest, ABoxWithoutCaptionAndTheSplashLibraryTakeTheApplicationTitle) {
    const std::string title = Env().ApplicationTitle();
    Run("Set(ApplicationTitle, [My application])");
    QString caption;
    QTimer::singleShot(0, [&caption] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        caption = box->windowTitle();
        box->accept();
    });
    QMessageBox::information(nullptr, QString(), QStringLiteral("Imported."));
    EXPECT_EQ(caption, QStringLiteral("My application"));
    EXPECT_EQ(qApp->property(kApplicationTitleProperty).toString(), QStringLiteral("My application"));
    Env().SetApplicationTitle(title);
}

} // namespace
} // namespace kq
