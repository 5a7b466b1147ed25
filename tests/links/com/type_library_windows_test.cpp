// The References window and the object browser on the interface files installed for the tests
// and the services of the private session bus. Each window is saved as a picture in the build
// folder for a person to look at.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTextEdit>

#include "kernel/services/settings_services.h"
#include "links/com/object_browser.h"
#include "links/com/references_window.h"
#include "tests/links/com/com_test_main.h"

namespace kq::links {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Opens the References window and the object browser and compares their lists and texts with the
// test interfaces and the services on the bus. The two windows meet in the settings: ticked
// libraries are stored under the References key, and a later window or browser reads them from
// there. A test therefore makes its choices first and creates the browser afterwards. The fixture
// swaps the process-wide settings for the length of a test and puts the previous ones back.
std::vector<std::string> Texts(const QListWidget& list) {
    std::vector<std::string> texts;
    // Keeps the row order, so comparisons with ElementsAre check the order of the list as well.
    for (int row = 0; row < list.count(); ++row) texts.push_back(list.item(row)->text().toStdString());
    return texts;
}

QListWidgetItem* Find(QListWidget& list, const std::string& text) {
    // The whole text has to match, version included. Without a match the result is null; an item
    // found still belongs to the list and ends with its window.
    const QList<QListWidgetItem*> found = list.findItems(QString::fromStdString(text), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

void Shoot(QWidget& window, const char* name) {
    // Made here because the pictures may be the first thing written to the build folder.
    QDir().mkpath(QStringLiteral(KQ_SHOTS_DIR));
    window.grab().save(QStringLiteral(KQ_SHOTS_DIR "/") + QLatin1String(name));
}

class TypeLibraryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Takes the previous services out and holds on to them. The tests below count the stored
        // libraries exactly, so choices from elsewhere must not show.
        previous_ = InstallSettingsServices(nullptr);
    }
    void TearDown() override { InstallSettingsServices(std::move(previous_)); }

    // Opens the References window, ticks the libraries named and closes it.
    void Choose(std::initializer_list<const char*> texts) {
        auto* window = new TReferencesWindow;
        window->show();
        for (const char* text : texts) {
            QListWidgetItem* item = Find(window->Libraries(), text);
            ASSERT_NE(item, nullptr) << text;
            item->setCheckState(Qt::Checked);
        }
        // Deleted before returning, so that the choices are in the settings when the caller reads
        // them or opens another window.
        delete window;
    }

private:
    std::unique_ptr<SettingsServices> previous_;
};

TEST_F(TypeLibraryWindowTest, ListsFilesAndRunningServices) {
    TReferencesWindow window;
    window.show();
    const std::vector<std::string> texts = Texts(window.Libraries());
    EXPECT_THAT(texts, Contains("net.korvantile.test.Sheet (1.0)"));
    EXPECT_THAT(texts, Contains("org.freedesktop.DBus (1.0)")) << "the bus itself is a running service";
    // The order is that of std::string, by character code, so capitals come before small letters.
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
    // A row is already current when the window opens, which is why the location is filled without
    // a click.
    EXPECT_EQ(window.Libraries().currentRow(), 0);
    EXPECT_FALSE(window.Location().text().isEmpty());
    window.Libraries().setCurrentItem(Find(window.Libraries(), "net.korvantile.test.Sheet (1.0)"));
    EXPECT_THAT(window.Location().text().toStdString(), HasSubstr("net.korvantile.test.Sheet.xml"));
    window.resize(800, 331);
    // The location text depends on the width available, so the pending resize and layout events
    // have to run before it is read.
    QCoreApplication::processEvents();
    EXPECT_THAT(window.Location().text().toStdString(), HasSubstr("/dbus-1/interfaces/")) << "room for the path";
    window.resize(200, 331);
    QCoreApplication::processEvents();
    // In a narrow window the front of the path gives way to "..." and the file name stays
    // readable.
    EXPECT_THAT(window.Location().text().toStdString(), HasSubstr(".../net.korvantile.test.Sheet.xml"));
    window.resize(347, 331);
    Find(window.Libraries(), "net.korvantile.test.Sheet (1.0)")->setCheckState(Qt::Checked);
    Shoot(window, "references.png");
}

TEST_F(TypeLibraryWindowTest, TickedLibrariesAreKeptAndTickedAgain) {
    Choose({"net.korvantile.test.Sheet (1.0)", "org.freedesktop.DBus (1.0)"});
    // The key is the library name without the version that the list shows after it; the version is
    // a value of its own below the key.
    EXPECT_THAT(Settings().SubkeyNames(kReferencesKey), ElementsAre("net.korvantile.test.Sheet", "org.freedesktop.DBus"));
    // A running service has no file, so its name behind "bus:" is stored where a library from a
    // file has its path.
    EXPECT_EQ(Settings().ReadText("\\References\\org.freedesktop.DBus", "FileName").Value, "bus:org.freedesktop.DBus");
    EXPECT_EQ(Settings().ReadText("\\References\\net.korvantile.test.Sheet", "Version").Value, "1.0");
    TReferencesWindow window;
    window.show();
    for (int row = 0; row < window.Libraries().count(); ++row) {
        const QListWidgetItem* item = window.Libraries().item(row);
        // The blank after the name matters: without it a service whose name merely starts with
        // org.freedesktop.DBus would count as chosen too.
        const bool chosen = item->text().startsWith(QStringLiteral("net.korvantile.test.Sheet ")) ||
                            item->text().startsWith(QStringLiteral("org.freedesktop.DBus "));
        // Compares in both directions, so a row ticked without having been chosen fails as well.
        EXPECT_EQ(item->checkState() == Qt::Checked, chosen) << item->text().toStdString();
    }
    Find(window.Libraries(), "org.freedesktop.DBus (1.0)")->setCheckState(Qt::Unchecked);
    window.close();
}

TEST_F(TypeLibraryWindowTest, TheBrowserListsClassesAndMembers) {
    Choose({"net.korvantile.test.Sheet (1.0)", "org.freedesktop.DBus (1.0)"});
    // Written straight to the settings, since the window could not offer a library whose file does
    // not exist.
    Settings().WriteText("\\References\\net.korvantile.gone", "FileName", "/nowhere/net.korvantile.gone.xml");
    Settings().WriteText("\\References\\net.korvantile.gone", "Version", "1.0");
    TObjectBrowser browser;
    browser.show();
    ASSERT_EQ(browser.References().count(), 2) << "a library no longer found is not offered";
    EXPECT_EQ(browser.References().itemText(0).toStdString(), "net.korvantile.test.Sheet");
    EXPECT_EQ(browser.References().itemText(1).toStdString(), "org.freedesktop.DBus");
    EXPECT_THAT(Texts(browser.Classes()), ElementsAre("net.korvantile.test.Items", "net.korvantile.test.Sheet"))
        << "a class with and without a leading underscore is listed once";

    browser.Classes().setCurrentItem(Find(browser.Classes(), "net.korvantile.test.Sheet"));
    // Selecting a row from code is not a click, so the handler that fills the members is called by
    // hand; MemberClicked below is used the same way.
    browser.ClassClicked();
    // The members come in alphabetical order, unlike the numbers at the start of their
    // descriptions: Visible is 1 and Cells is 7.
    EXPECT_THAT(Texts(browser.Members()), ElementsAre("Application", "Caption", "Cells", "Changed", "Count", "F",
                                                      "Items", "Matrix", "Name", "Range", "Upper", "Visible"));
    browser.Members().setCurrentItem(Find(browser.Members(), "Cells"));
    browser.MemberClicked();
    // A member with a description gets it on a second line, set in by one blank. The rows below
    // have none and stay on one line.
    EXPECT_EQ(browser.Info().toPlainText().toStdString(),
              "7: Function Cells(Row As Long, Column As Long): String\n The text of one cell");
    // The rows cover the forms of a description: a property, one that holds an object, a function,
    // a function whose type has no plain name here and a member without a result, which is called
    // a procedure.
    const std::pair<const char*, const char*> members[] = {
        {"Visible", "1: Property Visible: Boolean"},
        {"Items", "5: Property Items: IDispatch"},
        {"F", "9: Function F(A As Variant, B As Variant): String"},
        {"Matrix", "11: Function Matrix: use VT_ARRAY in VARIANT"},
        {"Changed", "12: Procedure Changed(Cell As String)"},
    };
    for (const auto& [name, text] : members) {
        browser.Members().setCurrentItem(Find(browser.Members(), name));
        browser.MemberClicked();
        EXPECT_EQ(browser.Info().toPlainText().toStdString(), text);
    }
    browser.Members().setCurrentItem(Find(browser.Members(), "Cells"));
    browser.MemberClicked();
    Shoot(browser, "object_browser.png");

    // Changing the library refills the classes by itself; no handler has to be called.
    browser.References().setCurrentIndex(1);
    EXPECT_THAT(Texts(browser.Classes()), Contains("org.freedesktop.DBus"));
    EXPECT_THAT(Texts(browser.Classes()), Not(Contains("org.freedesktop.DBus.Introspectable")));
    browser.Classes().setCurrentItem(Find(browser.Classes(), "org.freedesktop.DBus"));
    browser.ClassClicked();
    EXPECT_THAT(Texts(browser.Members()), Contains("ListNames"));
    // The description of Cells must not remain once the members of another class are shown.
    EXPECT_TRUE(browser.Info().toPlainText().isEmpty());
    Shoot(browser, "object_browser_bus.png");
}

// The left and bottom panels keep their sizes under the window's key, each panel a key of its own.
TEST_F(TypeLibraryWindowTest, TheBrowserKeepsThePlacementOfItsPanels) {
    const std::string left = "\\Forms\\formClasses\\pnLeft", bottom = "\\Forms\\formClasses\\pnBottom";
    // Stored before the browser exists, because it is expected to open with these sizes.
    Settings().WriteInteger(left, "Width", 150);
    Settings().WriteInteger(bottom, "Height", 120);
    {
        TObjectBrowser browser;
        browser.show();
        // The class list lies directly on the left panel, so its parent's width is the panel's
        // width.
        EXPECT_EQ(browser.Classes().parentWidget()->width(), 150);
        EXPECT_EQ(browser.Info().height(), 120);
        // Closed and destroyed inside the block, so that the settings are read only after the
        // window is gone.
        browser.close();
    }
    // Only one value per panel was stored beforehand, so finding all four shows that the browser
    // wrote the placement itself.
    for (const char* name : {"Left", "Top", "Width", "Height"}) {
        EXPECT_EQ(Settings().ReadInteger(left, name).Status, TSettingStatus::Found) << name;
        EXPECT_EQ(Settings().ReadInteger(bottom, name).Status, TSettingStatus::Found) << name;
    }
    EXPECT_EQ(Settings().ReadInteger(left, "Width").Value, 150);
    EXPECT_EQ(Settings().ReadInteger(bottom, "Height").Value, 120);
}

// Run by the test kq_com_references_empty_machine: no interface files and no session bus.
TEST_F(TypeLibraryWindowTest, AnEmptyMachineShowsAnEmptyList) {
    // Skips unless the variable is set, since on an ordinary machine the lists are not empty.
    // GTEST_SKIP returns from the test, so no window is opened.
    if (std::getenv("KQ_COM_EMPTY_MACHINE") == nullptr) GTEST_SKIP() << "needs a machine without libraries";
    TReferencesWindow window;
    window.show();
    EXPECT_EQ(window.Libraries().count(), 0);
    // With no rows there is no current library, and the window has to open without one.
    EXPECT_TRUE(window.Location().text().isEmpty());
    TObjectBrowser browser;
    browser.show();
    EXPECT_EQ(browser.References().count(), 0);
    EXPECT_EQ(browser.Classes().count(), 0);
}

} // namespace
} // namespace kq::links
