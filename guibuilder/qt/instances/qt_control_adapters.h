#pragma once
// One adapter per control kind beyond the simple ones: it makes the Qt widget of a live control,
// shows the control's properties on it and turns the widget's signals into the control's events.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "guibuilder/core/instances/live_control.h"

#include <QComboBox>
#include <QPointer>

class QObject;
class QWidget;

namespace kq::gui {

// What an adapter may reach of its instance window.
struct TAdapterHost {
    TLiveControl* Control = nullptr;
    // Connections end with it. It goes with the instance window, whose widgets may stay a moment
    // longer (deleted from the event loop): they reach nothing of the instance once it is gone.
    QPointer<QObject> Guard;
    bool Alive() const { return !Guard.isNull(); }
    // Runs the control's code of an event kind with its parameters; true when code ran.
    std::function<bool(int eventKind, std::vector<std::int32_t>* params)> Raise;
    // The widget of control Index (0 the form); nil when it has none.
    std::function<QWidget*(int index)> WidgetOf;
    // A main menu's bar has new items: the form places it above its client area.
    std::function<void(QWidget& bar)> MenuBarChanged;
};

class TControlAdapter {
public:
    virtual ~TControlAdapter() = default;
    virtual QWidget* Create(QWidget* parent) const = 0;
    // Shows property Id; false leaves it to the handling every widget shares.
    virtual bool Show(QWidget& widget, TLiveControl& control, int propertyId,
                      const TVariant& value) const = 0;
    virtual void Connect(QWidget& widget, const TAdapterHost& host) const = 0;
    // The canvas the drawing built-ins paint on; nil for a kind without one.
    virtual std::unique_ptr<TGuiCanvas> OpenCanvas(QWidget&) const { return nullptr; }
};

// A combo box that says when its list drops down (the DropDown event).
class TDropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> DroppedDown;

protected:
    void showPopup() override {
        if (DroppedDown) DroppedDown();
        QComboBox::showPopup();
    }
};

// The adapter of a kind; nil for the kinds the instance window handles itself.
const TControlAdapter* AdapterOfKind(int kind);

// The colour dialog of the colour picker: true and the chosen colour (0x00BBGGRR) when the user
// confirmed. Tests put their own answer here instead of a modal dialog.
using TColourChooser = std::function<bool(std::int32_t& colour)>;
void SetColourChooser(TColourChooser chooser);

// A control's popup menu (a reference to a PopupMenu control) opens on a right click.
void AttachPopupMenu(QWidget& widget, const TAdapterHost& host, std::int32_t reference);

// A view panel's widget opens its engine now, as its instance is complete, and not again later;
// the error of an engine that cannot open goes on to the caller.
void OpenViewPanel(QWidget& host);

} // namespace kq::gui
