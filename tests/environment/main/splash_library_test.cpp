// The splash library's host: each entry is called when its call comes, the splash library stays
// loaded from the splash to its closing, and a missing library or entry leaves everything quiet.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QApplication>
#include <QMessageBox>
#include <QSplashScreen>
#include <QTimer>
#include <QVariant>

#include <string>

#include "environment/main/splash_library.h"
#include "environment/main/title_bars.h"

namespace kq {
namespace {

// The recorder stays loaded while a test runs, so that its record outlives the host's unloading.
class SplashLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder_ = dlopen(KQ_SPLASH_RECORDER, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(Recorder_, nullptr) << dlerror();
        reinterpret_cast<void (*)()>(dlsym(Recorder_, "ClearSplashCalls"))();
    }
    void TearDown() override {
        if (Recorder_ != nullptr) dlclose(Recorder_);
    }
    std::string Calls() const {
        return reinterpret_cast<const char* (*)()>(dlsym(Recorder_, "RecordedSplashCalls"))();
    }
    void* Recorder_ = nullptr;
};

TEST_F(SplashLibraryTest, EachCallReachesItsEntry) {
    TSplashLibrary library(KQ_SPLASH_RECORDER);
    library.CloseSplash();
    EXPECT_EQ(Calls(), "") << "no splash to close";
    library.ShowStandardSplash();
    EXPECT_TRUE(library.HoldsSplash());
    library.CloseSplash();
    EXPECT_FALSE(library.HoldsSplash());
    library.ShowApplicationSplash();
    library.CloseSplash();
    library.ShowAbout();
    EXPECT_FALSE(library.HoldsSplash()) << "the about box unloads its library again";
    EXPECT_EQ(Calls(), "DoShowStandardSplash DoCloseSplash DoShowApplicationSplash DoCloseSplash DoShowAbout ");
}

TEST_F(SplashLibraryTest, MissingLibraryOrEntriesDoNothing) {
    for (const char* file : {"/nonexistent/libkqIntro.so", KQ_SPLASH_WITHOUT_ENTRIES}) {
        TSplashLibrary library(file);
        library.ShowStandardSplash();
        library.ShowApplicationSplash();
        library.CloseSplash();
        library.ShowAbout();
        EXPECT_FALSE(library.HoldsSplash()) << file;
    }
    EXPECT_EQ(Calls(), "");
}

bool SplashShown() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QSplashScreen*>(widget) != nullptr && widget->isVisible()) return true;
    return false;
}

// The program's own library: its splash comes and goes, and its about box, named with the application
// title that the program declared, waits until it is closed.
TEST(SplashLibraryOfTheProgram, ShowsSplashAndAbout) {
    const QVariant declared = qApp->property(kApplicationTitleProperty);
    qApp->setProperty(kApplicationTitleProperty, QStringLiteral("My application"));
    TSplashLibrary library(KQ_SPLASH_LIBRARY);
    library.ShowStandardSplash();
    ASSERT_TRUE(library.HoldsSplash());
    EXPECT_TRUE(SplashShown());
    library.CloseSplash();
    EXPECT_FALSE(SplashShown());
    QString aboutTitle, aboutText;
    QTimer::singleShot(0, [&aboutTitle, &aboutText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        aboutTitle = box->windowTitle();
        aboutText = box->text();
        box->accept();
    });
    library.ShowAbout();
    EXPECT_EQ(aboutTitle, QStringLiteral("My application"));
    EXPECT_TRUE(aboutText.startsWith(QStringLiteral("My application\n"))) << aboutText.toStdString();
    qApp->setProperty(kApplicationTitleProperty, declared);
}

} // namespace
} // namespace kq
