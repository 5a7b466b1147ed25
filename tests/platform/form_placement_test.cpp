#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kernel/services/headless_settings_services.h"
#include "kernel/services/service_registry.h"
#include "platform/form_placement.h"
#include "tests/offscreen_application.h"

namespace kq {
namespace {

// A window of fixed start-up geometry and its own settings, restored from values written by hand.
class FormPlacementTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OffscreenApplication(); }
    void SetUp() override { Previous_ = InstallSettingsServices(std::make_unique<HeadlessSettingsServices>()); }
    void TearDown() override { InstallSettingsServices(std::move(Previous_)); }

private:
    std::unique_ptr<SettingsServices> Previous_;
};

TEST_F(FormPlacementTest, EachBoundComesOnlyFromAValueThatIsStored) {
    struct TCase {
        std::vector<std::pair<const char*, int>> Stored;
        QRect Expected;
    };
    const TCase cases[] = {
        {{{"Left", 30}, {"Top", 40}, {"Width", 300}, {"Height", 200}}, {30, 40, 300, 200}},
        {{{"Top", 40}}, {10, 40, 250, 150}},
        {{{"Width", 300}}, {10, 20, 300, 150}},
        {{{"Height", 0}, {"Left", 5}}, {5, 20, 250, 150}}, // a size of 0 is none
        {{{"Width", -40}, {"Height", 90}}, {10, 20, 250, 90}}, // and so is one below 0
    };
    int number = 0;
    for (const TCase& c : cases) {
        const std::string formName = "formTest" + std::to_string(++number);
        for (const auto& [name, value] : c.Stored) Settings().WriteInteger("\\Forms\\" + formName, name, value);
        QWidget form;
        form.setGeometry(10, 20, 250, 150);
        RestoreFormPlacement(form, formName);
        EXPECT_EQ(form.geometry(), c.Expected) << formName;
    }
}

// A window whose layout gives it its size, as the tool windows have.
class TLaidOutWindow : public QWidget {
public:
    TLaidOutWindow() {
        auto* layout = new QVBoxLayout(this);
        auto* content = new QLabel("content");
        content->setMinimumSize(300, 120);
        layout->addWidget(content);
    }
};

TEST_F(FormPlacementTest, AWindowNeverSavedOpensCentredOnItsLaidOutSize) {
    TLaidOutWindow form;
    RestoreFormPlacement(form, "formNeverSaved");
    form.show();
    EXPECT_LT(form.width(), 640);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((form.frameGeometry().center() - centre).manhattanLength(), 2);
}

// Each reopened window stands where the last one was closed, frame and all, round after round.
TEST_F(FormPlacementTest, AWindowReopenedStandsWhereItWasClosed) {
    QRect closed;
    for (int round = 0; round < 3; ++round) {
        TLaidOutWindow form;
        RestoreFormPlacement(form, "formReopened");
        form.show();
        if (round == 0)
            form.setGeometry(101, 170, 320, 200);
        else
            EXPECT_EQ(QRect(form.pos(), form.size()), closed) << "round " << round;
        closed = QRect(form.pos(), form.size());
        SaveFormPlacement(form, "formReopened");
    }
}

// A maximized window keeps its bounds as they are, and opens maximized again once shown; closed
// without being shown it is saved maximized again.
TEST_F(FormPlacementTest, AMaximizedWindowIsSavedWithItsMaximizedBounds) {
    TLaidOutWindow form;
    form.setGeometry(50, 60, 320, 200);
    form.show();
    form.showMaximized();
    ASSERT_TRUE(form.isMaximized());
    SaveFormPlacement(form, "formMaximized");
    const std::string key = "\\Forms\\formMaximized";
    EXPECT_EQ(Settings().ReadInteger(key, "Width").Value, form.width());
    EXPECT_EQ(Settings().ReadInteger(key, "Height").Value, form.height());
    EXPECT_GT(form.width(), 320);
    {
        TLaidOutWindow unshown;
        RestoreFormPlacement(unshown, "formMaximized");
        SaveFormPlacement(unshown, "formMaximized");
        EXPECT_EQ(Settings().ReadInteger(key, "WindowState").Value, 2);
    }
    TLaidOutWindow reopened;
    RestoreFormPlacement(reopened, "formMaximized");
    reopened.show();
    QApplication::processEvents();
    EXPECT_TRUE(reopened.isMaximized());
}

// A window never shown in a session has no place of its own to keep: saving it leaves what the settings
// hold as it was, nothing where nothing was stored, so that it still opens centred on its laid-out
// size, or where it stood when it was last shown.
TEST_F(FormPlacementTest, AWindowNeverShownLeavesTheStoredPlacementAsItWas) {
    const std::vector<std::pair<const char*, int>> cases[] = {
        {},
        {{"Left", 101}, {"Top", 102}},
        {{"WindowState", 0}, {"Left", 101}, {"Top", 102}, {"Width", 320}, {"Height", 200}},
    };
    int number = 0;
    for (const auto& stored : cases) {
        const std::string formName = "formNeverShown" + std::to_string(++number);
        const std::string key = "\\Forms\\" + formName;
        for (const auto& [name, value] : stored)
            Settings().WriteInteger(key, name, value);
        {
            TLaidOutWindow form;
            RestoreFormPlacement(form, formName);
            SaveFormPlacement(form, formName);
        }
        for (const char* name : {"WindowState", "Left", "Top", "Width", "Height"}) {
            const auto kept = std::find_if(stored.begin(), stored.end(), [name](const auto& value) {
                return std::string(value.first) == name;
            });
            const std::optional<int> expected =
                kept != stored.end() ? std::optional<int>(kept->second) : std::nullopt;
            const TSettingValue<std::int32_t> read = Settings().ReadInteger(key, name);
            const std::optional<int> found =
                read.Status == TSettingStatus::Missing ? std::nullopt : std::optional<int>(read.Value);
            EXPECT_EQ(found, expected) << formName << " " << name;
        }
    }
}

TEST_F(FormPlacementTest, ASplittersPanelTakesItsStoredSizeAlongTheSplitter) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(new QLabel("left"));
    splitter->addWidget(new QLabel("right"));
    splitter->widget(0)->setObjectName("pnLeft");
    layout->addWidget(splitter);
    form.resize(400, 200);
    form.show();
    SavePanelPlacement(*splitter->widget(0), "formTest");
    EXPECT_EQ(Settings().ReadInteger("\\Forms\\formTest\\pnLeft", "Width").Value, splitter->widget(0)->width());
    Settings().WriteInteger("\\Forms\\formTest\\pnLeft", "Width", 120);
    RestorePanelPlacement(*splitter->widget(0), "formTest");
    EXPECT_EQ(splitter->sizes().value(0), 120);
}

} // namespace
} // namespace kq
