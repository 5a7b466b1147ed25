// After a control's Init code, a windowed control that holds items shows them as Init left them;
// controls without a window of their own are not told.

#include <gtest/gtest.h>

#include "guibuilder/core/instances/windowless_instances.h"
#include "tests/guibuilder/gui_form_fixture.h"
#include "tests/guibuilder/gui_script_fixture.h"

namespace kq::gui {
namespace {

struct TCall {
    int Control;
    int PropertyId;
    bool operator==(const TCall&) const = default;
};

class TRecordingView : public TControlView {
public:
    TRecordingView(int control, std::vector<TCall>& calls) : Control_(control), Calls_(calls) {}
    void PropertyChanged(int propertyId, const TVariant&) override { Calls_.push_back({Control_, propertyId}); }

private:
    int Control_;
    std::vector<TCall>& Calls_;
};

// Windowless windows whose controls have recording views.
class TRecordingFactory : public TWindowlessInstanceFactory {
public:
    std::unique_ptr<TInstanceWindow> CreateWindow(TInstance& instance) override {
        for (int i = 0; i <= instance.ControlCount(); ++i) {
            Views.push_back(std::make_unique<TRecordingView>(i, Calls));
            instance.Control(i).View = Views.back().get();
        }
        Calls.clear();
        return TWindowlessInstanceFactory::CreateWindow(instance);
    }
    std::vector<std::unique_ptr<TRecordingView>> Views;
    std::vector<TCall> Calls;
};

class InitMessageTest : public GuiScriptTest {};

TEST_F(InitMessageTest, WindowedControlsWithItemsShowThemAfterInit) {
    auto factory = std::make_unique<TRecordingFactory>();
    TRecordingFactory& recording = *factory;
    auto services = std::make_unique<TGuiBuilderCoreServices>(std::move(factory));
    TFormInspector& registry = services->Inspector();
    auto previous = InstallGuiBuilderServices(std::move(services));
    TReadForms forms{"KQControl(EditForm:\r\n"
                     "  Name = str('F'), Caption = str(''), ShowHint = False, Visible = False,\r\n"
                     "  Controls(\r\n"
                     "    KQControl(Timer: Name = str('Tick')),\r\n"
                     "    KQControl(Label: Name = str('Note'), Caption = str(''), Left = 0, Top = 0),\r\n"
                     "    KQControl(Table: Name = str('Cells'), Left = 0, Top = 0, TabOrder = 0,\r\n"
                     "      Events(Init = str('GuiSet([ColCount], 3)')))))"};
    ASSERT_EQ(forms.Count, 1) << forms.Result.ErrorLine;
    TFormInfo& form = forms.Form();
    TInstance* instance = registry.CreateInstance(&form, nullptr, nullptr, 0);
    ASSERT_NE(instance, nullptr);
    const int table = PtrListIndexOf(form.AllControls, FindControl(form, "Cells")) + 1;
    constexpr int kColCount = 18, kCells = 115;
    // The table's Init sets its column count, then the table shows its cells; nothing else is told.
    EXPECT_EQ(recording.Calls, (std::vector<TCall>{{table, kColCount}, {table, kCells}}));
    registry.DestroyInstance(instance);
    forms.Result.Forms.clear(); // the instance released the definition
    InstallGuiBuilderServices(std::move(previous));
}

} // namespace
} // namespace kq::gui
