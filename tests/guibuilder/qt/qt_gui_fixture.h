#pragma once
// The script fixture with the GUI builder's Qt instances, on the off-screen platform.

#include "guibuilder/qt/instances/qt_instances.h"
#include "tests/guibuilder/gui_script_fixture.h"
#include "tests/offscreen_application.h"

namespace kq::gui {

class QtGuiTest : public GuiScriptTest {
protected:
    void SetUp() override {
        OffscreenApplication();
        GuiScriptTest::SetUp();
        auto services = std::make_unique<TGuiBuilderCoreServices>(std::make_unique<TQtInstanceFactory>());
        inspector = &services->Inspector();
        windowless_ = InstallGuiBuilderServices(std::move(services));
    }

private:
    std::unique_ptr<GuiBuilderServices> windowless_; // the base fixture's, which Run still reaches
};

} // namespace kq::gui
