// The OPC browser window connected to node-opcua's server through the OPC UA back end: a
// configuration with a group of changing and fixed items opens, the values move; items three folders
// down the server's tree are added through the add-item dialog as a person adds them. Pictures of the
// windows are saved in the test's build folder (off screen, and again on an X server).
#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusBar>
#include <QTreeWidget>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "links/opc/opc_browse.h"
#include "links/opc/opc_dialogs.h"
#include "tests/links/opcua/opcua_test_support.h"

namespace kq::links::opc {
namespace {

// A picture of Window as the platform shows it, saved as opcua_browser_<platform>_<name>.png: on
// an X server the screen's pixels where the window stands, off screen the window's own drawing.
void SaveShot(QWidget& window, const std::string& name) {
    SaveWindowShot(window, QString::fromStdString(std::string(KQ_SCREENSHOT_DIR) + "/opcua_browser_") +
                               QGuiApplication::platformName() + "_" + QString::fromStdString(name) + ".png");
}


TEST(OPCUABrowser, ShowsLiveValuesOfAnOPCUAServer) {
    const std::string endpoint = TestEndpoint();
    const std::filesystem::path file = std::filesystem::path(KQ_SCREENSHOT_DIR) / "opcua_browser.ini";
    std::ofstream(file) << "[Server]\nComputerName=\nProgID=" << endpoint
                        << "\nNoGroups=1\nNoPublicGroups=0\n[Group0]\nName=Plant\nActive=1\nUpdateRate=200\nLCID=0\n"
                           "TimeBias=0\nDeadBand=0\nConnectionType=0\nNoItems=4\n"
                           "[Item0]\nName=ns=1;s=Plant.Level\nActive=1\n[Item1]\nName=ns=1;s=Plant.Counter\nActive=1\n"
                           "[Item2]\nName=ns=1;s=Plant.Name\nActive=1\n[Item3]\nName=ns=1;s=Plant.Limits\nActive=1\n";
    TOPCBrowse browser(nullptr);
    browser.resize(900, 500);
    browser.OpenConfiguration(file.string(), "", endpoint);
    browser.show();
    ASSERT_TRUE(WaitFor([&] { return browser.lvGroups->topLevelItemCount() == 1; }));
    // The endpoint URL names its host: no computer name goes before it.
    EXPECT_EQ(browser.StatusText->text().toStdString(), "Connected to " + endpoint + ".");
    EXPECT_EQ(browser.windowTitle().toStdString(), "OPC Browser. Connected to " + endpoint + ".");
    browser.lvGroups->setCurrentItem(browser.lvGroups->topLevelItem(0));
    ASSERT_TRUE(WaitFor([&] { return browser.lvItems->topLevelItemCount() == 4; }));
    const auto level = [&] { return browser.lvItems->topLevelItem(0)->text(2); };
    ASSERT_TRUE(WaitFor([&] { return !level().isEmpty(); }));
    const QString first = level();
    SaveShot(browser, "1");
    ASSERT_TRUE(WaitFor([&] { return level() != first; }));
    SaveShot(browser, "2");
    browser.close();
}

// The browser's dialogs answered in turn: each is shown (so that it fills itself), worked by the next
// answerer and closed with the answerer's result; the messages are kept.
class TAnswers {
public:
    TAnswers() {
        OPCPrompts().Message = [this](QWidget*, const std::string& text, TOPCPrompts::TBoxType) {
            Messages.push_back(text);
        };
        OPCPrompts().Run = [this](QDialog& dialog) {
            if (Answerers.empty()) return false;
            const std::function<bool(QDialog&)> answer = Answerers.front();
            Answerers.pop_front();
            dialog.show();
            QCoreApplication::processEvents();
            const bool result = answer(dialog);
            dialog.hide();
            return result;
        };
    }
    ~TAnswers() { OPCPrompts() = DefaultOPCPrompts(); }
    std::deque<std::function<bool(QDialog&)>> Answerers;
    std::vector<std::string> Messages;
};

QTreeWidgetItem* ChildNamed(QTreeWidgetItem* node, const char* text) {
    for (int i = 0; node != nullptr && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text) return node->child(i);
    return nullptr;
}

// The same steps that add items of the simulation server: the tree shows the server's folders by
// their names, a leaf three folders down is taken, and a folder never opened brings its leaves.
TEST(OPCUABrowser, AddsItemsThreeFoldersDownTheTreeTheServerShows) {
    TAnswers answers;
    TOPCBrowse browser(nullptr);
    browser.resize(900, 500);
    browser.show();
    answers.Answerers.push_back([](QDialog& dialog) {
        dynamic_cast<TOPCConnectTo&>(dialog).edServiceName->setText(QString::fromStdString(TestEndpoint()));
        return true;
    });
    browser.ConnectTo();
    ASSERT_TRUE(browser.acAddGroup->isEnabled());
    answers.Answerers.push_back([](QDialog& dialog) {
        auto& group = dynamic_cast<TOPCAddGroup&>(dialog);
        group.edName->setText("Cells");
        group.cbUpdateRate->setEditText("200");
        group.ConfirmOK();
        return group.result() == QDialog::Accepted;
    });
    browser.AddGroup();
    ASSERT_EQ(browser.lvGroups->topLevelItemCount(), 1);
    browser.lvGroups->setCurrentItem(browser.lvGroups->topLevelItem(0));
    answers.Answerers.push_back([](QDialog& dialog) {
        auto& add = dynamic_cast<TOPCAddItem&>(dialog);
        QTreeWidgetItem* site = add.tvAllItems->findItems("Site", Qt::MatchExactly).value(0);
        QTreeWidgetItem* node = site;
        for (const char* name : {"Line1", "Cell"}) {
            node->setExpanded(true);
            node = ChildNamed(node, name);
            if (node == nullptr) return false;
        }
        node->setExpanded(true);
        add.tvAllItems->setCurrentItem(ChildNamed(node, "Site.Line1.Cell.Temperature"));
        add.AddSelected();
        add.tvAllItems->setCurrentItem(ChildNamed(site, "Line2"));
        add.AddSelected();
        SaveShot(add, "add_items");
        return true;
    });
    browser.AddItem();
    EXPECT_EQ(answers.Messages, std::vector<std::string>{});
    ASSERT_EQ(browser.lvItems->topLevelItemCount(), 2);
    EXPECT_EQ(browser.lvItems->topLevelItem(0)->text(0), "ns=1;i=5001");
    EXPECT_EQ(browser.lvItems->topLevelItem(1)->text(0), "ns=1;i=5003");
    ASSERT_TRUE(WaitFor([&] { return browser.lvItems->topLevelItem(1)->text(2) == "23"; }));
    EXPECT_EQ(browser.lvItems->topLevelItem(0)->text(2), "21.5");
    SaveShot(browser, "items");
    browser.close();
}

} // namespace
} // namespace kq::links::opc
