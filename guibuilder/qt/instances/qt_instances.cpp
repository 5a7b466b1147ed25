#include "guibuilder/qt/instances/qt_instances.h"

#include "guibuilder/qt/instances/qt_canvas.h"
#include "guibuilder/qt/instances/qt_control_adapters.h"
#include "guibuilder/qt/instances/qt_edit_dialog.h"
#include "guibuilder/qt/instances/qt_edit_fields_overview.h"
#include "guibuilder/qt/design/qt_form_builder.h"
#include "guibuilder/qt/instances/qt_image_label.h"
#include "guibuilder/qt/editors/qt_shadow_combo_box.h"
#include "guibuilder/qt/editors/qt_text.h"
#include "guibuilder/qt/editors/qt_value_editors.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "guibuilder/core/forms/gui_text_form.h"
#include "guibuilder/core/functions/guibuilder_core_services.h"
#include "guibuilder/core/instances/control_layout.h"
#include "guibuilder/core/instances/view_panel.h"
#include "guibuilder/core/instances/windowless_instances.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/program_end_check.h"
#include "platform/key_codes.h"
#include "platform/system_window_sources.h"
#include "platform/window_translation.h"

namespace kq::gui {

namespace {

// Colours reach scripts and files as 0x00BBGGRR; system colours (high bit set) keep Qt's own.
void ApplyColour(QWidget& widget, std::int32_t colour) {
    if (colour < 0) return;
    QPalette palette = widget.palette();
    palette.setColor(widget.backgroundRole(), ColourOf(colour));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

class TQtInstanceWindow;

// The FormStyle value that keeps a form above the other windows.
constexpr std::int32_t kStayOnTop = 3;
// The form's border styles that let the user size the window.
constexpr std::int32_t kBorderSizeable = 2;
constexpr std::int32_t kBorderSizeToolWin = 5;

// The controls whose own change notification reports every change of what they show, a script's
// too, and the properties that change it. The colour picker, the icon box, the script edit and the
// syntax combo box report only what the modeller picks; the other controls raise Change on a click.
struct TChangeNotification {
    int Kind;
    int Properties[2];
};
constexpr TChangeNotification kChangeNotifications[] = {
    {kKindEdit, {kPropText}},
    {kKindMemo, {kPropLines}},
    {kKindComboBox, {kPropItemIndex, kPropText}},
    {kKindTrackbar, {kPropTrackPosition}},
    {kKindTabs, {kPropItemIndex}},
    {kKindMultiPage, {kPropActivePage}},
};

bool NotifiesChangeOf(int kind, int propertyId) {
    for (const TChangeNotification& notification : kChangeNotifications)
        if (notification.Kind == kind)
            return std::find(std::begin(notification.Properties), std::end(notification.Properties), propertyId) !=
                   std::end(notification.Properties);
    return false;
}

// What the widget of a control in that list shows as its value.
QVariant ShownValue(QWidget& widget) {
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(&widget)) return memo->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(&widget))
        return QStringList{QString::number(combo->currentIndex()), combo->currentText()};
    if (auto* slider = qobject_cast<QSlider*>(&widget)) return slider->value();
    if (auto* pages = qobject_cast<QTabWidget*>(&widget)) return pages->currentIndex();
    if (auto* tabs = widget.findChild<QTabBar*>("tabs")) return tabs->currentIndex();
    return {};
}

// The form window: its main menu's bar above the client area, which holds the controls and whose
// size is the form's Width and Height. Closing it is hiding the instance.
class TEditForm : public QWidget {
public:
    explicit TEditForm(TQtInstanceWindow& window) : Client(new QWidget(this)), Window_(window) {}
    void SetClientSize(QSize size) {
        Client->resize(size);
        const QSize window(size.width(), size.height() + BarHeight());
        ApplyLimits(window);
        resize(window);
    }
    // The form's size limits are of its client area (0 none); a border that cannot be sized keeps
    // the size it has. They go to the window itself, menu bar included, so that the window manager
    // keeps the window inside them.
    void SetLimits(QSize minimumClient, QSize maximumClient, bool sizeable) {
        MinimumClient_ = minimumClient;
        MaximumClient_ = maximumClient;
        Sizeable_ = sizeable;
        SetClientSize(Client->size());
    }
    // Bar becomes the form's menu bar, as high as its items need; without items it shows no bar.
    // The client area keeps its size.
    void DockMenuBar(QWidget& bar) {
        const QSize client = Client->size();
        bar.setParent(this);
        Bar_ = &bar;
        bar.setVisible(!bar.actions().isEmpty());
        SetClientSize(client);
        Place();
    }
    // The docked bar goes (the controls are made anew); the client area keeps its size.
    void DropMenuBar() {
        if (Bar_ == nullptr) return;
        const QSize client = Client->size();
        Bar_->hide();
        Bar_->deleteLater();
        Bar_ = nullptr;
        SetClientSize(client);
        Place();
    }
    bool HasMenuBar() const { return Bar_ != nullptr; }
    QWidget* const Client;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        Place();
    }

private:
    int BarHeight() const { return Bar_ != nullptr && !Bar_->isHidden() ? Bar_->sizeHint().height() : 0; }
    void ApplyLimits(QSize window) {
        if (!Sizeable_) {
            setMinimumSize(window);
            setMaximumSize(window);
            return;
        }
        const int bar = BarHeight();
        auto withBar = [bar](int height, int none) { return height > 0 ? height + bar : none; };
        setMinimumSize(MinimumClient_.width(), withBar(MinimumClient_.height(), 0));
        setMaximumSize(MaximumClient_.width() > 0 ? MaximumClient_.width() : QWIDGETSIZE_MAX,
                       withBar(MaximumClient_.height(), QWIDGETSIZE_MAX));
    }
    void Place() {
        const int bar = BarHeight();
        if (Bar_ != nullptr) Bar_->setGeometry(0, 0, width(), bar);
        Client->setGeometry(0, bar, width(), std::max(0, height() - bar));
    }
    TQtInstanceWindow& Window_;
    QPointer<QWidget> Bar_;
    QSize MinimumClient_;
    QSize MaximumClient_;
    bool Sizeable_ = true;
};

// Shows one control model in its widget (or timer) and turns the widget's signals into events.
class TQtControlView : public TControlView {
public:
    TQtControlView(TLiveControl& control, QWidget* widget, QTimer* timer, TAdapterHost host)
        : Control_(control), Widget_(widget), Timer_(timer), Adapter_(AdapterOfKind(control.Kind.Kind)),
          Host_(std::move(host)) {}
    // Shows the value; a change of the control's value raises its Change once the controls are
    // built, as the control's own change notification does.
    void PropertyChanged(int propertyId, const TVariant& value) override;
    std::unique_ptr<TGuiCanvas> OpenCanvas() override {
        return Adapter_ != nullptr && Widget_ != nullptr ? Adapter_->OpenCanvas(*Widget_) : nullptr;
    }
    void CopyCanvasFrom(TControlView& source) override {
        QWidget* shown = static_cast<TQtControlView&>(source).Widget();
        std::unique_ptr<TGuiCanvas> canvas = OpenCanvas();
        if (shown != nullptr && canvas != nullptr)
            static_cast<TQtCanvas&>(*canvas).DrawImage(shown->grab().toImage());
    }
    QWidget* Widget() const { return Widget_; }
    const TLiveControl* Control() const { return &Control_; }
    const TControlAdapter* Adapter() const { return Adapter_; }
    const TAdapterHost& Host() const { return Host_; }
    // How the form's own Visible shows or hides its window.
    std::function<void(bool)> ShowForm;
    bool Built = false; // the values the controls are made with change nothing

private:
    void Show(int propertyId, const TVariant& value);
    void ApplyGeometry();
    void ApplyConstraints();
    void ShowPicture(TImageLabel& label, int propertyId, const TVariant& value);
    void ApplyBorder();
    TLiveControl& Control_;
    QWidget* Widget_;
    QTimer* Timer_;
    const TControlAdapter* Adapter_;
    TAdapterHost Host_;
};

// Key, mouse, focus and size events of the widgets, as the events of their controls: the
// parameters go in, and what the code leaves in them comes back (a key set to 0 is swallowed,
// another key or character takes the place of the one typed).
class TQtEventHooks : public QObject {
public:
    explicit TQtEventHooks(TInstance& instance) : Instance_(instance) {}
    // A shadow combo box's focus, key and mouse events are those of its inner combo. A scrolling
    // control (a table) gets its mouse events on its viewport: they are the control's, in the
    // control's coordinates. Every move over a control is a MouseMove, a button held or not, so
    // the widgets track the mouse (the code can be bound at any time, and a move without code
    // costs one look-up).
    void Watch(QWidget* widget, int control) {
        if (auto* box = dynamic_cast<TShadowComboBox*>(widget)) widget = box->Combo;
        Controls_[widget] = {control, nullptr};
        widget->installEventFilter(this);
        widget->setMouseTracking(true);
        if (auto* area = dynamic_cast<QAbstractScrollArea*>(widget)) {
            Controls_[area->viewport()] = {control, area};
            area->viewport()->installEventFilter(this);
            area->viewport()->setMouseTracking(true);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A watched widget: its control and, for a viewport, the control's widget that holds it.
    struct TWatched {
        int Control;
        QAbstractScrollArea* Area;
    };
    std::int32_t Run(int control, int eventKind, std::vector<std::int32_t> params, bool& ran) {
        ran = Instance_.Inspector.RunHook(Instance_, control, eventKind, &params);
        return params.empty() ? 0 : params[0];
    }
    bool Key(QObject& watched, int control, QKeyEvent& event, int eventKind);
    void Replay(QObject& watched, const QKeyEvent& event, int qtKey, const QString& text);
    void Mouse(const TWatched& watched, QObject& receiver, QMouseEvent& event, int eventKind);
    void Direct(int control, QEvent& event);
    TInstance& Instance_;
    std::map<QObject*, TWatched> Controls_;
    bool Replaying_ = false;
};

bool TQtEventHooks::Key(QObject& watched, int control, QKeyEvent& event, int eventKind) {
    if (Replaying_) return false; // the key this filter sent in place of the typed one
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const std::int32_t typed = VirtualKeyOfQtKey(event.key());
    bool ran = false;
    const std::int32_t key = Run(control, eventKind,
                                 {typed, modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0,
                                  modifiers.testFlag(Qt::AltModifier) ? 1 : 0,
                                  modifiers.testFlag(Qt::ControlModifier) ? 1 : 0},
                                 ran);
    if (ran && key == 0) return true;
    const int qtKey = ran && key != typed ? QtKeyOfVirtualKey(key) : event.key();
    QString text = event.text();
    if (eventKind == kEventKeyDown && !text.isEmpty()) {
        const std::int32_t character = Run(control, kEventKeyPress, {static_cast<std::int32_t>(text.at(0).unicode())}, ran);
        if (ran && character == 0) return true;
        if (ran) text = QString(QChar(static_cast<char16_t>(character)));
    }
    if (qtKey != event.key()) {
        // The code's key acts as a key alone; the character typed follows it as its own event.
        const bool down = eventKind == kEventKeyDown;
        Replay(watched, event, qtKey, down ? QString() : text);
        if (down && !text.isEmpty()) Replay(watched, event, Qt::Key_unknown, text);
        return true;
    }
    if (text == event.text()) return false;
    Replay(watched, event, qtKey, text);
    return true;
}

// Sends the key with the code's key and character in place of the typed one, past this filter.
void TQtEventHooks::Replay(QObject& watched, const QKeyEvent& event, int qtKey, const QString& text) {
    QKeyEvent replaced(event.type(), qtKey, event.modifiers(), text, event.isAutoRepeat(),
                       static_cast<quint16>(event.count()));
    Replaying_ = true;
    QCoreApplication::sendEvent(&watched, &replaced);
    Replaying_ = false;
}

void TQtEventHooks::Mouse(const TWatched& watched, QObject& receiver, QMouseEvent& event, int eventKind) {
    const Qt::MouseButtons held = event.buttons();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    std::vector<std::int32_t> params;
    if (eventKind != kEventMouseMove)
        params.push_back(event.button() == Qt::RightButton ? 1 : event.button() == Qt::MiddleButton ? 2 : 0);
    QPoint at = event.position().toPoint();
    if (watched.Area != nullptr) {
        const int frame = watched.Area->frameWidth();
        at = static_cast<QWidget&>(receiver).mapTo(watched.Area, at) - QPoint(frame, frame);
    }
    params.insert(params.end(),
                  {at.x(), at.y(), held.testFlag(Qt::LeftButton) ? 1 : 0,
                   held.testFlag(Qt::MiddleButton) ? 1 : 0, held.testFlag(Qt::RightButton) ? 1 : 0,
                   modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0, modifiers.testFlag(Qt::AltModifier) ? 1 : 0,
                   modifiers.testFlag(Qt::ControlModifier) ? 1 : 0});
    bool ran = false;
    Run(watched.Control, eventKind, params, ran);
}

bool TQtEventHooks::eventFilter(QObject* watched, QEvent* event) {
    const auto found = Controls_.find(watched);
    if (found == Controls_.end()) return false;
    const int control = found->second.Control;
    bool ran = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        Mouse(found->second, *watched, *static_cast<QMouseEvent*>(event), kEventMouseDown);
        break;
    case QEvent::MouseButtonRelease:
        Mouse(found->second, *watched, *static_cast<QMouseEvent*>(event), kEventMouseUp);
        // A picture and the form have no click signal of their own.
        if (control == 0 || Instance_.Control(control).Kind.Kind == kKindImage) Run(control, kEventClick, {}, ran);
        break;
    case QEvent::MouseMove:
        Mouse(found->second, *watched, *static_cast<QMouseEvent*>(event), kEventMouseMove);
        break;
    case QEvent::KeyPress:
        return found->second.Area == nullptr && Key(*watched, control, *static_cast<QKeyEvent*>(event), kEventKeyDown);
    case QEvent::KeyRelease:
        return found->second.Area == nullptr && Key(*watched, control, *static_cast<QKeyEvent*>(event), kEventKeyUp);
    default:
        // Focus and size belong to the control's own widget, not to its viewport.
        if (found->second.Area == nullptr) Direct(control, *event);
        break;
    }
    return false;
}

void TQtEventHooks::Direct(int control, QEvent& event) {
    bool ran = false;
    switch (event.type()) {
    case QEvent::FocusIn:
        // The form's ActiveControl is the control that has the focus (a reference: index + 1).
        if (control != 0) Instance_.Control(0).StoreFromView(kPropActiveControl, TVariant::Of(control + 1));
        Run(control, kEventEnter, {}, ran);
        break;
    case QEvent::FocusOut:
        Run(control, kEventExit, {}, ran);
        break;
    case QEvent::Resize:
        if (control == 0) {
            const QSize size = static_cast<QResizeEvent&>(event).size();
            ResizeLiveForm(Instance_.Control(0), size.width(), size.height());
            Run(control, kEventResize, {}, ran);
        }
        break;
    default:
        break;
    }
}

class TQtInstanceWindow : public TInstanceWindow {
public:
    explicit TQtInstanceWindow(TInstance& instance);
    ~TQtInstanceWindow() override;

    bool Visible() const override { return Form_ != nullptr && Form_->isVisible(); }
    bool ShowingModally() const override { return ModalLoop_ != nullptr; }
    void ShowNonModal() override;
    int ShowModal() override;
    void Hide() override;
    void BringToFront() override;
    int ModalResult() const override { return ModalResult_; }
    void SetModalResult(int result) override;
    TWindowHandle Handle() const override {
        return Form_ != nullptr ? reinterpret_cast<TWindowHandle>(Form_->window()) : 0;
    }
    void Closed();
    QWidget* Form() const { return Form_; }
    void ControlsChanged() override;
    void Translate() override { TranslateForm(Form_.data()); }
    // Opens the engines of the view panels, as the instance is complete; an engine that fails to
    // open raises its error to whoever makes the instance.
    void OpenViewEngines();

private:
    void BuildControls();
    QWidget* MakeWidget(TLiveControl& control, QWidget* parent, QTimer*& timer);
    void Connect(TLiveControl& control, QWidget* widget, QTimer* timer);
    TAdapterHost HostOf(TLiveControl& control);
    void ApplyPosition();
    void OrderTabs();
    void Raise(int control, int eventKind) { Instance_.Inspector.RunHook(Instance_, control, eventKind); }

    TInstance& Instance_;
    QPointer<TEditForm> Form_;
    std::unique_ptr<QObject> Guard_; // ends every connection of the widgets when the window goes
    std::unique_ptr<TQtEventHooks> Hooks_;
    std::vector<std::unique_ptr<TQtControlView>> Views_;
    QEventLoop* ModalLoop_ = nullptr;
    int ModalResult_ = 0;
};

void TEditForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    Window_.Closed();
}

void TQtControlView::ApplyGeometry() {
    if (Widget_ == nullptr) return;
    // A kind without Width or Height (the smart edit) keeps the size its widget has.
    auto side = [this](int propertyId, int own) {
        return Control_.Kind.IndexOfProperty(propertyId) >= 0 ? Control_.IntValue(propertyId) : own;
    };
    const QRect geometry(Control_.IntValue(kPropLeft), Control_.IntValue(kPropTop),
                         side(kPropWidth, Widget_->width()), side(kPropHeight, Widget_->height()));
    if (Control_.Index == 0)
        static_cast<TEditForm*>(Widget_)->SetClientSize(geometry.size()), Widget_->move(geometry.topLeft());
    else
        Widget_->setGeometry(geometry);
}

// A Cancel button is clicked by the Escape key anywhere in its form.
void SetCancel(QAbstractButton& button, bool cancel) {
    delete button.findChild<QShortcut*>(QString(), Qt::FindDirectChildrenOnly);
    if (!cancel) return;
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &button);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &button, &QAbstractButton::click);
}

// Size limits; a form's are of its client area and limit its window, as does a border that cannot
// be sized.
void TQtControlView::ApplyConstraints() {
    auto limit = [this](int propertyId, int none) {
        const std::int32_t value = Control_.IntValue(propertyId);
        return value > 0 ? value : none;
    };
    if (Control_.Index == 0) {
        const int border = Control_.IntValue(kPropBorderStyle);
        static_cast<TEditForm*>(Widget_)->SetLimits(QSize(limit(kPropMinWidth, 0), limit(kPropMinHeight, 0)),
                                                    QSize(limit(kPropMaxWidth, 0), limit(kPropMaxHeight, 0)),
                                                    border == kBorderSizeable || border == kBorderSizeToolWin);
        return;
    }
    Widget_->setMaximumSize(limit(kPropMaxWidth, QWIDGETSIZE_MAX), limit(kPropMaxHeight, QWIDGETSIZE_MAX));
    Widget_->setMinimumSize(limit(kPropMinWidth, 0), limit(kPropMinHeight, 0));
}

// The form's border style (None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin) and its border
// icons (SystemMenu, Minimize, Maximize) as window flags.
void TQtControlView::ApplyBorder() {
    const int style = Control_.IntValue(kPropBorderStyle);
    const int icons = Control_.IntValue(kPropBorderIcons);
    Qt::WindowFlags flags = style == 4 || style == 5 ? Qt::Tool : Qt::Window;
    if (style == 0)
        flags |= Qt::FramelessWindowHint;
    else
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((icons & 1) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((icons & 2) != 0 && style != 3) flags |= Qt::WindowMinimizeButtonHint;
    if ((icons & 4) != 0 && style != 3) flags |= Qt::WindowMaximizeButtonHint;
    if (Control_.IntValue(kPropFormStyle) == kStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    const bool visible = Widget_->isVisible();
    Widget_->setWindowFlags(flags);
    if (visible) Widget_->show();
}

// The control's picture, from its file or kept in memory, and how it is placed.
void TQtControlView::ShowPicture(TImageLabel& label, int propertyId, const TVariant& value) {
    if (propertyId == kPropStretch) label.SetStretch(value.Int != 0);
    if (propertyId == kPropCenter) label.SetCenter(value.Int != 0);
    if (propertyId == kPropImage || propertyId == kPropInMemory) label.ShowPicture(Control_.Items().Image.Picture);
}

void TQtControlView::PropertyChanged(int propertyId, const TVariant& value) {
    const bool notifies = Built && Widget_ != nullptr && NotifiesChangeOf(Control_.Kind.Kind, propertyId);
    const QVariant before = notifies ? ShownValue(*Widget_) : QVariant();
    Show(propertyId, value);
    // The code of a Change already running is not run again, so a Change code that sets its own
    // control ends.
    if (notifies && ShownValue(*Widget_) != before) Host_.Raise(kEventChange, nullptr);
}

void TQtControlView::Show(int propertyId, const TVariant& value) {
    if (Timer_ != nullptr) {
        if (propertyId == kPropInterval) Timer_->setInterval(value.Int);
        if (propertyId == kPropActive || propertyId == kPropInterval) {
            if (Control_.IntValue(kPropActive) != 0 && Control_.IntValue(kPropInterval) > 0)
                Timer_->start(Control_.IntValue(kPropInterval));
            else
                Timer_->stop();
        }
        return;
    }
    if (Widget_ == nullptr) return;
    QWidget& widget = *Widget_;
    if (Adapter_ != nullptr && Adapter_->Show(widget, Control_, propertyId, value)) return;
    const QString text = ToQt(value.Text);
    switch (propertyId) {
    case kPropAlign: // the core places aligned and anchored controls; their bounds follow
    case kPropAnchors:
        return;
    case 99: // PopupMenu
        AttachPopupMenu(widget, Host_, value.Int);
        return;
    case kPropActiveControl: // a reference: index + 1
        if (QWidget* active = value.Int > 1 && Host_.WidgetOf ? Host_.WidgetOf(value.Int - 1) : nullptr)
            active->setFocus();
        return;
    case kPropMaxHeight: // 0 is no limit
    case kPropMaxWidth:
    case kPropMinHeight:
    case kPropMinWidth:
        ApplyConstraints();
        return;
    case kPropLeft:
    case kPropTop:
    case kPropWidth:
    case kPropHeight:
        ApplyGeometry();
        return;
    case kPropVisible:
        if (Control_.Index != 0)
            widget.setVisible(value.Int != 0);
        else if (ShowForm)
            ShowForm(value.Int != 0);
        return;
    case kPropBorderIcons:
    case kPropBorderStyle:
    case kPropFormStyle: // StayOnTop keeps the window above the others
        if (Control_.Index != 0) return;
        ApplyBorder();
        if (propertyId == kPropBorderStyle) ApplyConstraints();
        return;
    case kPropEnabled:
        widget.setEnabled(value.Int != 0);
        return;

    case 29: // Hint: shown only while the form's ShowHint is on
        widget.setToolTip(Control_.Instance.Control(0).IntValue(kPropShowHint) != 0 ? text : QString());
        return;
    case kPropShowHint:
        if (Control_.Index != 0) return;
        for (int i = 0; i <= Control_.Instance.ControlCount(); ++i) {
            TLiveControl& control = Control_.Instance.Control(i);
            if (control.View != nullptr) control.View->PropertyChanged(29, control.Value(29));
        }
        return;
    case kPropColor:
        ApplyColour(widget, value.Int);
        return;
    case kPropBackgroundColor:
        ApplyColour(widget, value.Int);
        return;
    default:
        break;
    }
    if (Control_.Index == 0 && propertyId == kPropCaption) widget.setWindowTitle(text);
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        if (propertyId == kPropCaption) button->setText(text);
        if (propertyId == kPropChecked) button->setChecked(value.Int != 0);
        if (auto* push = qobject_cast<QPushButton*>(button); push != nullptr && propertyId == 19) // Default
            push->setDefault(value.Int != 0);
        if (propertyId == 14) SetCancel(*button, value.Int != 0);
    } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
        if (propertyId == kPropCaption) label->setText(text);
        if (propertyId == 59) label->setWordWrap(value.Int != 0);
        if (propertyId == 24)
            label->setBuddy(value.Int > 0 && Host_.WidgetOf ? Host_.WidgetOf(value.Int - 1) : nullptr);
        if (auto* image = dynamic_cast<TImageLabel*>(label)) ShowPicture(*image, propertyId, value);
    } else if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        if (propertyId == kPropText && edit->text() != text) edit->setText(text);
        if (propertyId == 48) edit->setReadOnly(value.Int != 0);
    } else if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        const QSignalBlocker blocker(combo);
        if (propertyId == 94) combo->setEditable(value.Int == 0); // Style: Dropdown 0, DropDownList 2
        if (propertyId == kPropItems) {
            combo->clear();
            combo->addItems(ItemLines(value.Text));
        }
        if (propertyId == kPropItemIndex) combo->setCurrentIndex(value.Int - 1);
        if (propertyId == kPropText) combo->setCurrentText(text);
    } else if (auto* list = qobject_cast<QListWidget*>(&widget)) {
        const QSignalBlocker blocker(list);
        if (propertyId == kPropItems) {
            list->clear();
            list->addItems(ItemLines(value.Text));
        }
        if (propertyId == kPropItemIndex) list->setCurrentRow(value.Int - 1);
    } else if (auto* frame = qobject_cast<QFrame*>(&widget)) {
        if (propertyId == 7) frame->setFrameShadow(value.Int == 1 ? QFrame::Sunken : QFrame::Raised);
    }
}

TQtInstanceWindow::TQtInstanceWindow(TInstance& instance)
    : Instance_(instance), Guard_(std::make_unique<QObject>()),
      Hooks_(std::make_unique<TQtEventHooks>(instance)) {
    Form_ = new TEditForm(*this);
    Form_->setAttribute(Qt::WA_DeleteOnClose, false);
    BuildControls();
}

void TQtInstanceWindow::OpenViewEngines() {
    for (int i = 1; i <= Instance_.ControlCount(); ++i) {
        TLiveControl& control = Instance_.Control(i);
        QWidget* host = Views_.at(static_cast<std::size_t>(i))->Widget();
        const int kind = control.Kind.Kind;
        if ((kind == kKindVisualization2D || kind == kKindVisualization3D) && host != nullptr)
            OpenViewPanel(*host);
    }
}

// The widgets go once the event that changed the controls is done with them.
void TQtInstanceWindow::ControlsChanged() {
    Guard_ = std::make_unique<QObject>();
    Hooks_ = std::make_unique<TQtEventHooks>(Instance_);
    Form_->DropMenuBar();
    for (QWidget* widget : Form_->Client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        widget->hide();
        widget->setProperty("kqControl", QVariant());
        widget->deleteLater();
    }
    for (QTimer* timer : Form_->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        timer->stop();
        timer->deleteLater();
    }
    for (const auto& control : Instance_.Controls)
        control->View = nullptr;
    Views_.clear();
    BuildControls();
}

void TQtInstanceWindow::BuildControls() {
    TInstance& instance = Instance_;
    std::vector<QWidget*> widgets(static_cast<std::size_t>(instance.ControlCount()) + 1, nullptr);
    widgets[0] = Form_->Client;
    for (int i = 0; i <= instance.ControlCount(); ++i) {
        TLiveControl& control = instance.Control(i);
        QTimer* timer = nullptr;
        QWidget* parent = control.Parent != nullptr ? widgets[static_cast<std::size_t>(control.Parent->Index)]
                                                    : Form_->Client;
        QWidget* widget = i == 0 ? Form_.data() : MakeWidget(control, parent, timer);
        widgets[static_cast<std::size_t>(i)] = i == 0 ? Form_->Client : widget != nullptr ? widget : parent;
        if (widget != nullptr) widget->setProperty("kqControl", i);
        Views_.push_back(std::make_unique<TQtControlView>(control, widget, timer, HostOf(control)));
        if (i == 0) Views_.back()->ShowForm = [this](bool visible) { visible ? ShowNonModal() : Hide(); };
        control.View = Views_.back().get();
        for (const TPropertyInfo* property : control.Kind.Properties)
            if (property->Id != kPropVisible || i != 0)
                Views_.back()->PropertyChanged(property->Id, control.Value(property->Id));
        Connect(control, widget, timer);
        // The form's mouse and size events are those of its client area.
        if (widget != nullptr) Hooks_->Watch(i == 0 ? Form_->Client : widget, i);
    }
    // A focus control may come after its label; a page control's active page after the control.
    for (const auto& view : Views_) {
        if (view->Control()->Kind.IndexOfProperty(24) >= 0)
            view->PropertyChanged(24, view->Control()->Value(24));
        if (view->Control()->Kind.Kind == kKindMultiPage)
            view->PropertyChanged(kPropActivePage, view->Control()->Value(kPropActivePage));
    }
    OrderTabs();
    // The form's ActiveControl, when it names one, has the focus rather than the first tab stop.
    Views_.front()->PropertyChanged(kPropActiveControl, instance.Control(0).Value(kPropActiveControl));
    for (const auto& view : Views_) view->Built = true;
}

// Within each parent, the windowed controls that stop Tab in their TabOrder as the instance was
// made; the first of the form has the focus when the form shows.
void TQtInstanceWindow::OrderTabs() {
    std::vector<TQtControlView*> stops;
    for (const auto& view : Views_) {
        const TLiveControl& control = *view->Control();
        const bool windowed = control.Index != 0 && view->Widget() != nullptr && !control.Kind.Windowless;
        if (windowed && control.Kind.IndexOfProperty(kPropTabStop) >= 0) {
            view->Widget()->setFocusPolicy(control.IntValue(kPropTabStop) != 0 ? Qt::StrongFocus
                                                                               : Qt::ClickFocus);
            if (control.IntValue(kPropTabStop) != 0) stops.push_back(view.get());
        }
    }
    std::stable_sort(stops.begin(), stops.end(), [](const TQtControlView* a, const TQtControlView* b) {
        const int parentA = a->Control()->Parent != nullptr ? a->Control()->Parent->Index : 0;
        const int parentB = b->Control()->Parent != nullptr ? b->Control()->Parent->Index : 0;
        if (parentA != parentB) return parentA < parentB;
        return a->Control()->IntValue(kPropTabOrder) < b->Control()->IntValue(kPropTabOrder);
    });
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1]->Widget(), stops[i]->Widget());
    if (!stops.empty()) stops.front()->Widget()->setFocus();
}

TQtInstanceWindow::~TQtInstanceWindow() {
    Guard_.reset();
    Hooks_.reset(); // a filter removes itself from the widgets when it goes
    for (int i = 0; i <= Instance_.ControlCount(); ++i)
        Instance_.Control(i).View = nullptr;
    if (ModalLoop_ != nullptr) ModalLoop_->quit();
    if (Form_ != nullptr) {
        Form_->hide();
        Form_->deleteLater();
    }
}

TAdapterHost TQtInstanceWindow::HostOf(TLiveControl& control) {
    const int index = control.Index;
    TAdapterHost host;
    host.Control = &control;
    host.Guard = Guard_.get();
    const QPointer<QObject> alive = host.Guard;
    host.Raise = [this, index, alive](int eventKind, std::vector<std::int32_t>* params) {
        return alive != nullptr && Instance_.Inspector.RunHook(Instance_, index, eventKind, params);
    };
    host.WidgetOf = [this, alive](int other) {
        return alive != nullptr && other >= 0 && other < static_cast<int>(Views_.size())
                   ? Views_[static_cast<std::size_t>(other)]->Widget()
                   : nullptr;
    };
    if (control.Kind.Kind == kKindMainMenu)
        host.MenuBarChanged = [this, index, alive](QWidget& bar) {
            if (alive == nullptr) return;
            // The form shows the main menu its MainMenu names, or its first when it names none.
            const std::int32_t named = Instance_.Control(0).IntValue(kPropMainMenu);
            if (named == index + 1 || (named == 0 && (!Form_->HasMenuBar() || bar.parentWidget() == Form_)))
                Form_->DockMenuBar(bar);
            else if (bar.parentWidget() != Form_)
                bar.hide();
        };
    return host;
}

QWidget* TQtInstanceWindow::MakeWidget(TLiveControl& control, QWidget* parent, QTimer*& timer) {
    if (const TControlAdapter* adapter = AdapterOfKind(control.Kind.Kind)) return adapter->Create(parent);
    switch (control.Kind.Kind) {
    case kKindButton:
        return new QPushButton(parent);
    case kKindCheckBox:
        return new QCheckBox(parent);
    case kKindComboBox:
        return new TDropDownCombo(parent);
    case kKindEdit:
        return new QLineEdit(parent);
    case kKindLabel:
        return new QLabel(parent);
    case kKindImage:
        return new TImageLabel(parent);
    case kKindListBox:
        return new QListWidget(parent);
    case kKindTimer:
        timer = new QTimer(Form_);
        return nullptr;
    default: // every other kind has its adapter
        return nullptr;
    }
}

void TQtInstanceWindow::Connect(TLiveControl& control, QWidget* widget, QTimer* timer) {
    const int index = control.Index;
    QObject* guard = Guard_.get();
    if (const TControlAdapter* adapter = AdapterOfKind(control.Kind.Kind)) {
        adapter->Connect(*widget, Views_[static_cast<std::size_t>(index)]->Host());
        return;
    }
    if (timer != nullptr) {
        QObject::connect(timer, &QTimer::timeout, guard, [this, &control, timer, index] {
            // The timer stops before its code runs; the code may start it again.
            timer->stop();
            control.StoreFromView(kPropActive, TVariant::Of(0));
            Raise(index, kEventTimer);
        });
        return;
    }
    if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        QObject::connect(check, &QCheckBox::clicked, guard, [this, &control, index](bool checked) {
            control.StoreFromView(kPropChecked, TVariant::Of(checked ? 1 : 0));
            Raise(index, kEventChange);
        });
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QObject::connect(button, &QPushButton::clicked, guard, [this, &control, index] {
            const std::int32_t handle = Instance_.Handle;
            // Apply and a modal result follow the Click code only while the instance lives on.
            auto livesOn = [this, handle] {
                return Instance_.Inspector.InstanceFromHandle(handle) == &Instance_ &&
                       !Instance_.Destroying && (Instance_.Flags & kInstanceDeferred) == 0;
            };
            Raise(index, kEventClick);
            if (!livesOn()) return;
            if (const std::int32_t apply = control.IntValue(kPropApply); apply != 0) {
                Instance_.RaiseEvent(0, kEventApply, {apply});
                if (!livesOn()) return;
            }
            const std::int32_t result = control.IntValue(42);
            if (result != 0 && ModalLoop_ != nullptr) SetModalResult(result);
        });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QObject::connect(edit, &QLineEdit::textEdited, guard, [this, &control, index](const QString& text) {
            control.StoreFromView(kPropText, TVariant::OfText(FromQt(text)));
            Raise(index, kEventChange);
        });
    } else if (auto* combo = dynamic_cast<TDropDownCombo*>(widget)) {
        combo->DroppedDown = [this, index] { Raise(index, kEventDropDown); };
        QObject::connect(combo, &QComboBox::currentIndexChanged, guard,
                         [this, &control, combo, index](int row) {
                             control.StoreFromView(kPropItemIndex, TVariant::Of(row + 1));
                             control.StoreFromView(kPropText, TVariant::OfText(FromQt(combo->currentText())));
                             Raise(index, kEventChange);
                         });
        // Typing into an editable box changes its Text too, each key a Change.
        QObject::connect(combo, &QComboBox::editTextChanged, guard,
                         [this, &control, combo, index](const QString& text) {
                             control.StoreFromView(kPropText, TVariant::OfText(FromQt(text)));
                             if (combo->lineEdit() != nullptr && combo->lineEdit()->isModified())
                                 Raise(index, kEventChange);
                         });
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        // Change follows every click, on the chosen item or not, and every choice by key.
        QObject::connect(list, &QListWidget::currentRowChanged, guard, [this, &control, index](int row) {
            control.StoreFromView(kPropItemIndex, TVariant::Of(row + 1));
            if (QApplication::mouseButtons() == Qt::NoButton) Raise(index, kEventChange);
        });
        QObject::connect(list, &QListWidget::clicked, guard, [this, index] { Raise(index, kEventChange); });
    }
}

void TQtInstanceWindow::ShowNonModal() {
    if (Form_->isVisible()) return;
    ApplyPosition();
    Form_->show();
    Instance_.Control(0).StoreFromView(kPropVisible, TVariant::Of(1));
    Raise(0, kEventShow);
}

void TQtInstanceWindow::ApplyPosition() {
    ApplyFormPosition(*Form_, Instance_.Control(0).IntValue(kPropPosition));
}

int TQtInstanceWindow::ShowModal() {
    QEventLoop loop;
    ModalLoop_ = &loop;
    ModalResult_ = 0;
    Form_->setWindowModality(Qt::ApplicationModal);
    ShowNonModal();
    const QPointer<TEditForm> form = Form_;
    loop.exec();
    if (form == nullptr) return kModalCancel; // the instance went while it showed
    ModalLoop_ = nullptr;
    // Hidden while still modal, so that the window system drops it from its modal windows.
    Form_->hide();
    Form_->setWindowModality(Qt::NonModal);
    Instance_.Control(0).StoreFromView(kPropVisible, TVariant::Of(0));
    return ModalResult_ != 0 ? ModalResult_ : kModalCancel;
}

void TQtInstanceWindow::Hide() {
    if (ModalLoop_ != nullptr) {
        SetModalResult(kModalCancel);
        return;
    }
    if (!Form_->isVisible()) return;
    Form_->hide();
    Instance_.Control(0).StoreFromView(kPropVisible, TVariant::Of(0));
    Raise(0, kEventHide);
}

void TQtInstanceWindow::BringToFront() {
    if (Form_->isMinimized()) Form_->showNormal();
    Form_->raise();
    Form_->activateWindow();
}

void TQtInstanceWindow::SetModalResult(int result) {
    ModalResult_ = result;
    if (result != 0 && ModalLoop_ != nullptr) ModalLoop_->quit();
}

void TQtInstanceWindow::Closed() {
    if (ModalLoop_ != nullptr) {
        if (ModalResult_ == 0) SetModalResult(kModalCancel);
        return;
    }
    Instance_.Control(0).StoreFromView(kPropVisible, TVariant::Of(0));
    Raise(0, kEventHide);
    const std::int32_t handle = Instance_.Handle;
    TFormInspector& inspector = Instance_.Inspector;
    inspector.Post([&inspector, handle] {
        if (TInstance* instance = inspector.InstanceFromHandle(handle);
            instance != nullptr && !instance->Window->Visible())
            inspector.HideInstance(instance);
    });
}

} // namespace

void ApplyFormPosition(QWidget& window, int position) {
    if (position < 4) return; // designed, or left to the window system
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

std::unique_ptr<TInstanceWindow> TQtInstanceFactory::CreateWindow(TInstance& instance) {
    if (!Windows_) return std::make_unique<TWindowlessInstanceWindow>(instance);
    auto window = std::make_unique<TQtInstanceWindow>(instance);
    window->OpenViewEngines();
    return window;
}

TQtInstanceFactory::TQtInstanceFactory(bool windows)
    : Windows_(windows), Context_(std::make_unique<QObject>()) {}

TQtInstanceFactory::~TQtInstanceFactory() = default;

void TQtInstanceFactory::Post(std::function<void()> task) {
    QTimer::singleShot(0, Context_.get(), std::move(task));
}

QWidget* InstanceWidget(TInstance& instance) {
    auto* window = dynamic_cast<TQtInstanceWindow*>(instance.Window.get());
    return window != nullptr ? window->Form() : nullptr;
}

void InstallWindowlessQtGuiBuilder() {
    InstallGuiBuilderServices(
        std::make_unique<TGuiBuilderCoreServices>(std::make_unique<TQtInstanceFactory>(false)));
}

void InstallQtGuiBuilder() {
    auto services = std::make_unique<TGuiBuilderCoreServices>(std::make_unique<TQtInstanceFactory>());
    AttachQtEditWindow(services->Edit());
    InstallQtPropertyEditors();
    services->ShowOverviewWindow = [](const EditFields& fields) {
        EditFieldsOverviewWindow().ShowFields(fields);
    };
    SetSystemWindowSource(TSystemWindow::Edit, [] { return static_cast<QWidget*>(OpenEditWindow()); });
    SetSystemWindowSource(TSystemWindow::EditFieldsOverview,
                          [] { return static_cast<QWidget*>(&EditFieldsOverviewWindow()); });
    TFormInspector& inspector = services->Inspector();
    auto builder = std::make_shared<std::unique_ptr<TFormBuilder>>();
    auto windows = [&inspector, builder]() -> TFormBuilder& {
        if (!*builder) *builder = std::make_unique<TFormBuilder>(inspector);
        return **builder;
    };
    inspector.ShowWindow = [windows](bool visible) {
        if (visible)
            windows().ShowInspector();
        else
            windows().Inspector().hide();
    };
    inspector.OpenDesigner = [windows](TFormInfo& form) { return windows().EditFormClass(form); };
    inspector.CloseDesigner = [windows](TFormInfo& form) { windows().CloseEditor(form); };
    inspector.CloseAllDesigners = [windows] { windows().CloseEditors(); };
    // Before the program ends, the modeller is asked about each changed class whose design window
    // is open. The windows go with the inspector (it drops the functions that hold them).
    SetProgramEndCheck([designers = std::weak_ptr(builder)] {
        const auto held = designers.lock();
        return held == nullptr || *held == nullptr || (*held)->MayQuit();
    });
    InstallGuiBuilderServices(std::move(services));
}

} // namespace kq::gui
