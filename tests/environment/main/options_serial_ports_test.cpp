// The options dialog's serial port page: the port table and the tower device, loaded from the settings
// and written back, with only the devices that differ from the defaults stored.

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "environment/main/options_dialog.h"
#include "kernel/settings/preferences_store.h"
#include "links/serial/port_devices.h"
#include "platform/qsettings_store.h"
#include "tests/environment/answering_environment.h"

namespace kq {
namespace {

// Has a settings file of its own, with devices in it before the dialog is built, and works the
// page without showing the dialog.
class OptionsSerialPortsTest : public AnsweringEnvironmentTest {
protected:
    void SetUp() override {
        AnsweringEnvironmentTest::SetUp();
        Store = std::make_unique<TQSettingsStore>(QDir(Folder.path()).filePath("settings.ini"));
        // Must come before the dialog is made, which fills its page from the store. Port 2 is one
        // of the ports listed in any case; port 12 is listed because it has its own device.
        links::SetPortDevice(*Store, 2, "/dev/ttyUSB0");
        links::SetPortDevice(*Store, 12, "/dev/ttyACM0");
        links::SetTowerDevice(*Store, "/dev/usb/tower1");
        ReadSettings(*Store, Prefs, Scheme);
        Dialog = std::make_unique<TformOptions>(Prefs, Scheme, *Store, [] { return FixedScreenModes(); });
    }

    // The rows of the table: port number and device.
    std::vector<std::pair<int, std::string>> Rows() const {
        std::vector<std::pair<int, std::string>> rows;
        QTableWidget* table = Dialog->SerialPorts();
        for (int row = 0; row < table->rowCount(); ++row)
            rows.emplace_back(table->item(row, 0)->text().toInt(), table->item(row, 1)->text().toStdString());
        return rows;
    }

    // Members are destroyed in reverse order, so the dialog goes first and the store and
    // preferences it works on outlive it.
    std::unique_ptr<TQSettingsStore> Store;
    TPreferences Prefs;
    TAppScheme Scheme;
    std::unique_ptr<TformOptions> Dialog;
};

TEST_F(OptionsSerialPortsTest, ThePageListsTheFirstPortsAndEveryPortWithItsOwnDevice) {
    ASSERT_NE(Dialog->PageOf("Serial ports"), nullptr);
    // By default port n is /dev/ttyS(n-1), so port 1 is ttyS0. Ports 1 to 8 have a row each; 9 to
    // 11 have no own device and are left out, which puts port 12 in row 8.
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "/dev/ttyS0"}, {2, "/dev/ttyUSB0"}, {3, "/dev/ttyS2"}, {4, "/dev/ttyS3"},   {5, "/dev/ttyS4"},
        {6, "/dev/ttyS5"}, {7, "/dev/ttyS6"},   {8, "/dev/ttyS7"}, {12, "/dev/ttyACM0"},
    };
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(Dialog->TowerDevice()->text(), "/dev/usb/tower1");
}

TEST_F(OptionsSerialPortsTest, OkStoresTheDevicesThatDifferFromTheDefaults) {
    QTableWidget* table = Dialog->SerialPorts();
    table->item(0, 1)->setText("/dev/serial/by-id/adapter");
    table->item(1, 1)->setText("");            // back to the default
    table->item(8, 1)->setText("/dev/ttyS11"); // the default of port 12
    Dialog->TowerDevice()->setText("/dev/usb/legousbtower0");
    Dialog->cmdOkClick();
    EXPECT_TRUE(Env->Errors.empty());

    TQSettingsStore stored(QDir(Folder.path()).filePath("settings.ini"));
    // Port 2 was emptied and port 12 got its default ttyS11, so both entries are gone and port 1
    // remains. The tower, set to its default too, leaves no value either.
    EXPECT_EQ(links::PortsWithOwnDevice(stored), std::vector<int>{1});
    EXPECT_EQ(links::PortDevice(stored, 1), "/dev/serial/by-id/adapter");
    EXPECT_EQ(links::PortDevice(stored, 2), "/dev/ttyS1");
    EXPECT_FALSE(stored.ReadValue(links::kTowerKey, links::kTowerDeviceName).has_value());
}

TEST_F(OptionsSerialPortsTest, DefaultsShowTheDefaultDevicesAndAddPortAppendsTheNext) {
    Env->Answers = {TAnswer::Yes};
    Dialog->cmdDefaultsClick();
    // Defaults resets the devices but keeps the row of port 12.
    EXPECT_EQ(Rows().size(), 9u);
    EXPECT_EQ(Rows()[1], (std::pair<int, std::string>{2, "/dev/ttyS1"}));
    EXPECT_EQ(Rows()[8], (std::pair<int, std::string>{12, "/dev/ttyS11"}));
    EXPECT_EQ(Dialog->TowerDevice()->text(), "/dev/usb/legousbtower0");

    // The first button on the page adds a port. It takes the number after the last row, 12 + 1 =
    // 13, and does not fill the gap at 9.
    Dialog->PageOf("Serial ports")->findChild<QPushButton*>()->click();
    EXPECT_EQ(Rows().back(), (std::pair<int, std::string>{13, "/dev/ttyS12"}));
}

} // namespace
} // namespace kq
