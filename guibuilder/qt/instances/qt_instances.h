#pragma once
// Live instances on the screen: each instance's form becomes a Qt window and its controls Qt
// widgets that show the control models and report the user's input back as events.

#include <functional>
#include <memory>

#include "guibuilder/core/functions/form_inspector.h"

class QObject;
class QWidget;

namespace kq::gui {

class TQtInstanceFactory : public TInstanceWindowFactory {
public:
    // With Windows false the instances get windowless records (a run without a display), while
    // their posted tasks still wait for Qt's event loop, which runs on the offscreen platform too.
    explicit TQtInstanceFactory(bool windows = true);
    ~TQtInstanceFactory() override;
    std::unique_ptr<TInstanceWindow> CreateWindow(TInstance& instance) override;
    // The task runs from Qt's event loop, after the widget that raised an event is done with it;
    // tasks still waiting when the factory goes are dropped.
    void Post(std::function<void()> task) override;

private:
    bool Windows_;
    std::unique_ptr<QObject> Context_;
};

// A form's Position for its window: ScreenCenter and the positions after it centre the window on
// its screen; the others leave it where the form's Left and Top put it.
void ApplyFormPosition(QWidget& window, int position);

// The Qt window of an instance (for tests that look at its widgets).
QWidget* InstanceWidget(TInstance& instance);

// Installs the GUI-builder services whose instances show as Qt windows.
void InstallQtGuiBuilder();
// Installs the GUI-builder services of a run without a display: windowless instances.
void InstallWindowlessQtGuiBuilder();

} // namespace kq::gui
