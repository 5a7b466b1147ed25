// The OPC browser window connected to node-opcua's server through the OPC UA back end: a
// configuration with a group of changing and fixed items opens, the values move; pictures of the
// window are saved in the test's build folder (off screen, and again on an X server).
#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusBar>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "links/opc/opc_browse.h"
#include "tests/links/opcua/opcua_test_support.h"

namespace kq::links::opc {
namespace {

// A picture of Window as the platform shows it, saved as opcua_browser_<platform>_<number>.png: on
// an X server the screen's pixels where the window stands, off screen the window's own drawing.
void SaveShot(QWidget& window, int number) {
    SaveWindowShot(window, QString::fromStdString(std::string(KQ_SCREENSHOT_DIR) + "/opcua_browser_") +
                               QGuiApplication::platformName() + "_" + QString::number(number) + ".png");
}


TEST(OPCUABrowser, ShowsLiveValuesOfAnOPCUAServer) {
    const std::string endpoint = "opc.tcp://127.0.0.1:" + std::to_string(KQ_OPCUA_PORT);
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
    EXPECT_EQ(browser.statusBar()->currentMessage().toStdString(), "Connected to " + endpoint + ".");
    EXPECT_EQ(browser.windowTitle().toStdString(), "OPC Browser. Connected to " + endpoint + ".");
    browser.lvGroups->setCurrentItem(browser.lvGroups->topLevelItem(0));
    ASSERT_TRUE(WaitFor([&] { return browser.lvItems->topLevelItemCount() == 4; }));
    const auto level = [&] { return browser.lvItems->topLevelItem(0)->text(2); };
    ASSERT_TRUE(WaitFor([&] { return !level().isEmpty(); }));
    const QString first = level();
    SaveShot(browser, 1);
    ASSERT_TRUE(WaitFor([&] { return level() != first; }));
    SaveShot(browser, 2);
    browser.close();
}

} // namespace
} // namespace kq::links::opc
