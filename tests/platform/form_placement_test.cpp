#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include <memory>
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
