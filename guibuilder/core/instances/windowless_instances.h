#pragma once
// Instance windows of a run without a display: the window is a record of whether it would show.
// A modal show is answered at once by its default, as a cancelled window (modal result 2).

#include <deque>
#include <functional>
#include <memory>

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

// Posted tasks wait as they would for the event loop: a host without a loop of its own runs them
// with RunPosted where its loop would come back. Tasks still waiting when the factory goes are dropped.
class TWindowlessInstanceFactory : public TInstanceWindowFactory {
public:
    std::unique_ptr<TInstanceWindow> CreateWindow(TInstance& instance) override {
        return std::make_unique<TWindowlessInstanceWindow>(instance);
    }
    void Post(std::function<void()> task) override { Posted_.push_back(std::move(task)); }
    // Runs the waiting tasks in the order they were posted, and those they post in turn.
    void RunPosted() {
        while (!Posted_.empty()) {
            const std::function<void()> task = std::move(Posted_.front());
            Posted_.pop_front();
            task();
        }
    }

private:
    std::deque<std::function<void()>> Posted_;
};

} // namespace kq::gui
