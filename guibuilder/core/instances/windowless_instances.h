#pragma once
// Instance windows of a run without a display: the window is a record of whether it would show.
// A modal show is answered at once by its default, as a cancelled window (modal result 2).

#include "guibuilder/core/functions/form_inspector.h"

namespace kq::gui {

class TWindowlessInstanceWindow : public TInstanceWindow {
public:
    explicit TWindowlessInstanceWindow(TInstance& instance) : Instance_(instance) {}
    bool Visible() const override { return Instance_.Control(0).IntValue(kPropVisible) != 0; }
    bool ShowingModally() const override { return false; }
    void ShowNonModal() override {
        Instance_.Control(0).SetValue(kPropVisible, TVariant::Of(1));
        Instance_.Inspector.RunHook(Instance_, 0, kEventShow);
    }
    int ShowModal() override { return kModalCancel; }
    void Hide() override {
        if (!Visible()) return;
        Instance_.Control(0).SetValue(kPropVisible, TVariant::Of(0));
        Instance_.Inspector.RunHook(Instance_, 0, kEventHide);
    }
    void BringToFront() override {}
    int ModalResult() const override { return ModalResult_; }
    void SetModalResult(int result) override { ModalResult_ = result; }

private:
    TInstance& Instance_;
    int ModalResult_ = 0;
};

class TWindowlessInstanceFactory : public TInstanceWindowFactory {
public:
    std::unique_ptr<TInstanceWindow> CreateWindow(TInstance& instance) override {
        return std::make_unique<TWindowlessInstanceWindow>(instance);
    }
};

} // namespace kq::gui
