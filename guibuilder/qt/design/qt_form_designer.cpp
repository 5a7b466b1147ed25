#include "guibuilder/qt/design/qt_form_designer.h"

#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QStyleHints>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "guibuilder/core/design/design_values.h"
#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/core/kinds/prop_values.h"
#include "guibuilder/qt/editors/qt_builder_dialogs.h"
#include "guibuilder/qt/instances/qt_instances.h"
#include "guibuilder/qt/design/qt_palette_pictures.h"
#include "guibuilder/qt/editors/qt_text.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "platform/key_codes.h"

namespace kq::gui {

namespace {

constexpr int kStatusbarHeight = 24;
constexpr std::uint16_t kAllCategories = 0x3FF;
constexpr std::int32_t kFormBorderSizeable = 2;
// The selection marks are solid grey, seen on light and dark controls alike.
const QColor kMarksColour(128, 128, 128);

QRect ToQRect(const TDesignRect& r) {
    return {r.Left, r.Top, r.Width, r.Height};
}

unsigned ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton) {
    unsigned shift = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) shift |= kDesignShift;
    if (modifiers.testFlag(Qt::ControlModifier)) shift |= kDesignCtrl;
    if (buttons.testFlag(Qt::LeftButton)) shift |= kDesignLeft;
    if (buttons.testFlag(Qt::RightButton)) shift |= kDesignRight;
    if (buttons.testFlag(Qt::MiddleButton)) shift |= kDesignMiddle;
    return shift;
}

void SetIfStored(TFormInfo& form, TControlInfo& entry, int propertyId, const TVariant& value) {
    const int position = entry.Kind->IndexOfProperty(propertyId);
    if (position >= 0 && entry.Kind->Properties[static_cast<std::size_t>(position)]->Stored())
        SetStoredValue(&form, entry, position, value);
}

// The view panels show as plain panels of their bounds: no engine opens while a form is designed.
void ReplaceViewPanel(TFormInfo& copy, TControlInfo& entry) {
    const TControlClassInfo& panel = *Vocabulary().Kind(kKindPanel);
    std::vector<std::pair<int, TVariant>> kept;
    for (int id : {kPropLeft, kPropTop, kPropWidth, kPropHeight, kPropAlign, kPropAnchors}) {
        const int position = entry.Kind->IndexOfProperty(id);
        if (position >= 0) kept.emplace_back(id, StoredValue(&copy, entry, position));
    }
    entry.Kind = &panel;
    entry.Events.assign(panel.Events.size(), {});
    entry.Values = NewControlValues(copy, panel);
    for (const auto& [id, value] : kept)
        SetIfStored(copy, entry, id, value);
}

// A copy of the definition whose instance shows the form as designed: no event code, every
// control visible, the form itself not shown on its own.
TFormInfo* PreviewCopy(const TFormInfo& form) {
    TFormInfo* copy = CopyFormInfo(form);
    copy->Source = nullptr;
    auto prepare = [&](TControlInfo& entry) {
        CompleteValues(*copy, entry);
        entry.Events.assign(entry.Events.size(), {});
        const int kind = entry.Kind->Kind;
        if (kind == kKindVisualization2D || kind == kKindVisualization3D) ReplaceViewPanel(*copy, entry);
        SetIfStored(*copy, entry, kPropVisible, TVariant::Of(&entry == copy ? 0 : 1));
        // The design window shows the form's client area only; its main menu is a placeholder.
        if (kind == kKindMainMenu) SetIfStored(*copy, entry, kPropMainMenuItems, TVariant::OfText({}));
    };
    prepare(*copy);
    // The design window takes any size the modeller gives it; the form's limits and border are
    // for its instances.
    for (int id : {kPropMaxHeight, kPropMaxWidth, kPropMinHeight, kPropMinWidth})
        SetIfStored(*copy, *copy, id, TVariant::Of(0));
    SetIfStored(*copy, *copy, kPropBorderStyle, TVariant::Of(kFormBorderSizeable));
    for (void* entry : copy->AllControls.Items)
        prepare(*static_cast<TControlInfo*>(entry));
    return copy;
}

float NumberOf(const TVirtualControl& control, int propertyId, float otherwise) {
    try {
        return PropSingle(control.Value(propertyId).Text).Value();
    } catch (const EConvertError&) {
        return otherwise;
    }
}

} // namespace

// The transparent surface over the form's widgets.
class TDesignSurface : public QWidget {
public:
    explicit TDesignSurface(TQtFormDesigner& owner) : QWidget(&owner), Owner_(owner) {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        HintTimer_.setSingleShot(true);
        connect(&HintTimer_, &QTimer::timeout, this, [this] { HintTimerTimer(); });
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent*) override;
    bool focusNextPrevChild(bool) override { return false; } // Tab walks the controls

private:
    // A press on a tab scroll arrow goes to the arrow, and so does what follows until the release.
    void Forward(QWidget& arrow, const QMouseEvent& event);
    TFormEditor& Editor() { return Owner_.Editor(); }
    static TDesignPoint At(const QMouseEvent& event) {
        const QPoint p = event.position().toPoint();
        return {p.x(), p.y()};
    }
    void PaintGrid(QPainter& painter);
    void PaintPlaceholder(QPainter& painter, const TVirtualControl& control);
    void PaintViewPanel(QPainter& painter, const TVirtualControl& control);
    void PaintMarks(QPainter& painter);
    void PaintOperation(QPainter& painter);
    void RestingHint(TDesignPoint at);
    void HintTimerTimer();

    TQtFormDesigner& Owner_;
    QTimer HintTimer_;
    TDesignPoint Pointer_;
    QPointer<QWidget> Forwarded_; // the tab scroll arrow the mouse went down on
};

// Over a control the hint follows at once when one is up, else after 500 ms; over the form it goes.
void TDesignSurface::RestingHint(TDesignPoint at) {
    Pointer_ = at;
    if (Editor().Form().ControlAt(at).IsForm()) {
        HintTimer_.stop();
        Editor().HideHint();
        update();
    } else if (Editor().HintShown()) {
        HintTimerTimer();
    } else if (!HintTimer_.isActive()) {
        HintTimer_.start(500);
    }
}

// A hint stays 2 seconds while the pointer rests on its control.
void TDesignSurface::HintTimerTimer() {
    if (Editor().ShowControlHint(Pointer_))
        HintTimer_.start(2000);
    else
        HintTimer_.stop();
    update();
}

void TDesignSurface::PaintGrid(QPainter& painter) {
    // Dots every 8 pixels in the inverted button face on the button face, not over the controls.
    const TVirtualForm& form = Editor().Form();
    QRegion background(rect());
    for (void* child : form.Entry.Children.Items) {
        const TVirtualControl& control = form.Of(*static_cast<TControlInfo*>(child));
        if (!control.Entry.Kind->NonVisual) background -= ToQRect(form.FormBounds(control));
    }
    painter.save();
    painter.setClipRegion(background);
    const QColor face = palette().color(QPalette::Button);
    painter.fillRect(rect(), face);
    painter.setPen(QColor(255 - face.red(), 255 - face.green(), 255 - face.blue()));
    for (int y = 0; y < height(); y += kGridStep)
        for (int x = 0; x < width(); x += kGridStep)
            painter.drawPoint(x, y);
    painter.restore();
}

// The kind's picture at (2,1) on the button face, in a raised frame.
void TDesignSurface::PaintPlaceholder(QPainter& painter, const TVirtualControl& control) {
    const QRect r = ToQRect(Editor().Form().FormBounds(control));
    painter.fillRect(r, palette().color(QPalette::Button));
    painter.drawPixmap(r.left() + 2, r.top() + 1, PalettePicture(*control.Entry.Kind));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

// The design-time pictures of the view panels: the 2D panel's background and grid with its
// caption, the 3D panel's caption centred above the place of its status bar.
void TDesignSurface::PaintViewPanel(QPainter& painter, const TVirtualControl& control) {
    QRect r = ToQRect(Editor().Form().FormBounds(control));
    const bool statusbar = control.IntValue(kPropShowStatusbar) != 0;
    if (statusbar) r.setHeight(std::max(0, r.height() - kStatusbarHeight));
    const std::int32_t colour = control.IntValue(kPropBackgroundColor);
    const QColor background = colour >= 0 ? ColourOf(colour) : palette().color(QPalette::Base);
    painter.save();
    painter.setClipRect(r);
    painter.fillRect(r, background);
    const bool twoD = control.Entry.Kind->Kind == kKindVisualization2D;
    if (twoD && control.IntValue(kPropShowGrid) != 0) {
        const float spacing = NumberOf(control, kPropGridSize, 0) * NumberOf(control, kPropScale, 1);
        const int step = static_cast<int>(std::lround(spacing));
        if (step >= 1) {
            painter.setPen(ColourOf(control.IntValue(kPropGridColor)));
            for (int x = static_cast<int>(std::lround(spacing * 0.5)); x < r.width(); x += step)
                painter.drawLine(r.left() + x, r.top(), r.left() + x, r.bottom());
            for (int y = static_cast<int>(std::lround(spacing * 0.5)); y < r.height(); y += step)
                painter.drawLine(r.left(), r.top() + y, r.right(), r.top() + y);
        }
    }
    painter.setPen(QColor(255 - background.red(), 255 - background.green(), 255 - background.blue()));
    painter.setFont(QFont("Arial", 10));
    painter.drawText(r, Qt::AlignCenter, twoD ? "Visualization 2D" : "Visualization 3D");
    painter.restore();
}

void TDesignSurface::PaintMarks(QPainter& painter) {
    if (Editor().MarksMode() == kMarksGrabbers && Editor().GrabbersShown()) {
        for (const TDesignRect& grabber : Editor().Grabbers())
            painter.fillRect(ToQRect(grabber), Qt::black);
    }
    if (Editor().MarksMode() != kMarksSelection) return;
    for (const TVirtualControl* control : Editor().Selection()) {
        const QRect r = ToQRect(Editor().Form().FormBounds(*control));
        for (const QPoint corner : {r.topLeft(), QPoint(r.right() - kMarkSize + 1, r.top()),
                                    QPoint(r.left(), r.bottom() - kMarkSize + 1),
                                    QPoint(r.right() - kMarkSize + 1, r.bottom() - kMarkSize + 1)})
            painter.fillRect(QRect(corner, QSize(kMarkSize, kMarkSize)), kMarksColour);
    }
}

namespace {

// The band's 1-pixel lines, inverted where a checker of 4 x 4 white and black squares, tiled from the
// window's corner, is white: dashes of 4 pixels that show on any background.
void DrawBand(QPainter& painter, const QRect& band) {
    QImage tile(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) tile.setPixel(x, y, (x / 4 + y / 4) % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u);
    const QBrush checker(tile);
    const QRect r = band.normalized();
    for (const QRect& line : {QRect(r.left(), r.top(), r.width(), 1), QRect(r.left(), r.bottom(), r.width(), 1),
                              QRect(r.left(), r.top(), 1, r.height()), QRect(r.right(), r.top(), 1, r.height())})
        painter.fillRect(line, checker);
}

} // namespace

void TDesignSurface::PaintOperation(QPainter& painter) {
    // Outlines and the band invert what lies under them.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.setPen(QPen(Qt::white, 2));
    for (const TDesignRect& outline : Editor().Outlines())
        if (outline.Width >= 0) painter.drawRect(ToQRect(outline).adjusted(1, 1, -1, -1));
    if (Editor().Operation() == kOperationBand) DrawBand(painter, ToQRect(Editor().Band()));
    painter.restore();
    if (!Editor().HintShown()) return;
    const QString text = ToQt(Editor().HintText());
    const QFontMetrics metrics = painter.fontMetrics();
    QRect box(QPoint(Editor().HintPlace().X, Editor().HintPlace().Y),
              QSize(metrics.horizontalAdvance(text) + 6, metrics.height() + 4));
    box.moveLeft(std::max(0, std::min(box.left(), width() - box.width()))); // kept on the window
    painter.fillRect(box, palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.drawText(box, Qt::AlignCenter, text);
}

void TDesignSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintGrid(painter);
    const TVirtualForm& form = Editor().Form();
    for (void* entry : form.Form.AllControls.Items) {
        const TVirtualControl& control = form.Of(*static_cast<TControlInfo*>(entry));
        if (!OnShownPages(control.Entry)) continue;
        const int kind = control.Entry.Kind->Kind;
        if (control.Entry.Kind->NonVisual) PaintPlaceholder(painter, control);
        if (kind == kKindVisualization2D || kind == kKindVisualization3D) PaintViewPanel(painter, control);
    }
    PaintMarks(painter);
    PaintOperation(painter);
}

void TDesignSurface::Forward(QWidget& arrow, const QMouseEvent& event) {
    Forwarded_ = &arrow;
    const QPointF at = arrow.mapFromGlobal(event.globalPosition());
    QMouseEvent forwarded(event.type(), at, event.globalPosition(), event.button(), event.buttons(),
                          event.modifiers());
    QApplication::sendEvent(&arrow, &forwarded);
}

void TDesignSurface::mousePressEvent(QMouseEvent* event) {
    setFocus();
    QWidget* arrow = event->button() == Qt::LeftButton ? Owner_.TabScrollArrowAt(At(*event)) : nullptr;
    if (arrow != nullptr) return Forward(*arrow, *event);
    if (event->button() == Qt::LeftButton)
        Editor().MouseDown(At(*event), ShiftOf(event->modifiers(), event->buttons()), false,
                           static_cast<std::uint32_t>(event->timestamp()));
    else if (event->button() == Qt::RightButton)
        Editor().RightDown(At(*event));
    update();
}

void TDesignSurface::mouseDoubleClickEvent(QMouseEvent* event) {
    if (QWidget* arrow = event->button() == Qt::LeftButton ? Owner_.TabScrollArrowAt(At(*event)) : nullptr)
        return Forward(*arrow, *event);
    if (event->button() == Qt::LeftButton)
        Editor().MouseDown(At(*event), ShiftOf(event->modifiers(), event->buttons()), true,
                           static_cast<std::uint32_t>(event->timestamp()));
    update();
}

// The sizing cursor of each grabber, by index.
Qt::CursorShape GrabberCursor(int grabber) {
    static constexpr Qt::CursorShape kCursors[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                    Qt::SizeHorCursor,   Qt::SizeHorCursor, Qt::SizeBDiagCursor,
                                                    Qt::SizeVerCursor,   Qt::SizeFDiagCursor};
    return grabber >= 0 ? kCursors[grabber] : Qt::ArrowCursor;
}

void TDesignSurface::mouseMoveEvent(QMouseEvent* event) {
    if (Forwarded_ != nullptr) return Forward(*Forwarded_, *event);
    if (Editor().Operation() == 0) setCursor(GrabberCursor(Editor().GrabberAt(At(*event))));
    if (Editor().Operation() == 0 && Editor().MarksMode() != kMarksOutlines) {
        if (event->buttons() == Qt::NoButton) RestingHint(At(*event));
        return;
    }
    HintTimer_.stop();
    Editor().MouseMove(At(*event), ShiftOf(event->modifiers(), event->buttons()));
    update();
}

void TDesignSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (Forwarded_ != nullptr) {
        Forward(*Forwarded_, *event);
        Forwarded_ = nullptr;
        return;
    }
    if (event->button() == Qt::LeftButton) Editor().MouseUp(At(*event), ShiftOf(event->modifiers()));
    if (event->button() == Qt::RightButton) Editor().RightUp(At(*event));
    update();
}

void TDesignSurface::keyPressEvent(QKeyEvent* event) {
    const unsigned shift = ShiftOf(event->modifiers());
    try {
        const bool acted = Editor().KeyDown(VirtualKeyOfQtKey(event->key()), shift);
        if (!acted && !event->text().isEmpty()) Editor().Character(event->text().at(0).unicode(), shift);
    } catch (const EGUI& error) { // a paste the reader refused
        Environment().ShowInformation(error.what());
    }
    update();
}

void TDesignSurface::focusOutEvent(QFocusEvent*) {
    if (Editor().Operation() != 0) Editor().CancelOperation();
    update();
}

// --- TQtFormDesigner ---

TQtFormDesigner::TQtFormDesigner(TFormInfo& form, QWidget* parent)
    : QWidget(parent), Editor_(std::make_unique<TFormEditor>(form)),
      Preview_(std::make_unique<TFormInspector>(std::make_unique<TQtInstanceFactory>())) {
    Surface_ = new TDesignSurface(*this);
    // A double click is measured as the desktop measures it.
    Editor_->DoubleClickTime = static_cast<std::uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    Editor_->DoubleClickDistance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    InstallObserver();
    Rebuild();
}

TQtFormDesigner::~TQtFormDesigner() {
    // The surface works on the editor: it goes first, or the focus it loses while the window is
    // taken down would reach an editor already gone.
    delete Surface_;
    DestroyPreview();
    Editor_.reset();
}

QWidget* TQtFormDesigner::Surface() const {
    return Surface_;
}

void TQtFormDesigner::InstallObserver() {
    TDesignerObserver& own = Editor_->Observer;
    own.SelectionChanged = [this](const std::vector<TControlInfo*>& selection) {
        if (Observer.SelectionChanged) Observer.SelectionChanged(selection);
    };
    own.PropertiesChanged = [this](const std::vector<int>& ids) {
        if (Observer.PropertiesChanged) Observer.PropertiesChanged(ids);
    };
    own.DefinitionChanged = [this] {
        Rebuild();
        if (Observer.DefinitionChanged) Observer.DefinitionChanged();
    };
    own.EditEventCode = [this](TControlInfo& entry, int eventKind) {
        if (Observer.EditEventCode) Observer.EditEventCode(entry, eventKind);
    };
    own.ShowVerbMenu = [this](TDesignPoint point) { ShowVerbMenu(point); };
    own.StartEditing = [this](int character) {
        if (Observer.StartEditing) Observer.StartEditing(character);
    };
    own.TestForm = [this] {
        if (Observer.TestForm) Observer.TestForm();
    };
    own.ShowInspector = [this] {
        if (Observer.ShowInspector) Observer.ShowInspector();
    };
    Verbs_.Dialogs.EditOrder = [this](TFormEditor&, TControlInfo& container, int mode) { EditOrder(container, mode); };
    Editor_->TabAt = [this](const TControlInfo& pages, TDesignPoint local) { return TabAt(pages, local); };
    Editor_->Form().PageArea = [this](const TControlInfo& page, TDesignRect& area) { return PageArea(page, area); };
    own.SetClipboardText = [](const std::string& text) { QApplication::clipboard()->setText(ToQt(text)); };
    own.ClipboardText = [] { return FromQt(QApplication::clipboard()->text()); };
}

// Mode 0 the children in child order, 1 the children with a tab stop in tab order, 2 the pages.
void TQtFormDesigner::EditOrder(TControlInfo& container, int mode) {
    TVirtualForm& form = Editor_->Form();
    const std::vector<void*> before = container.Children.Items;
    const TOrderAccess access{
        [&form](const TControlInfo& child) { return DesignValue(form.Form, child, kPropTabOrder).Int - 1; },
        [&form](TControlInfo& child, int order) {
            WriteDesignValue(form.Form, child, kPropTabOrder, TVariant::Of(order + 1));
        },
        // The dialog wrote its order into the child list; the children move there again by the
        // designer's rules, which keep the list of all controls and the references in step.
        [&form, &before, mode](TControlInfo& parent) {
            std::vector<TControlInfo*> order;
            for (void* child : parent.Children.Items)
                order.push_back(static_cast<TControlInfo*>(child));
            parent.Children.Items = before;
            ApplyChildOrder(form, parent, order, mode);
        }};
    // One order window serves every design window: it stays where the modeller left it.
    gui::EditOrder(ReusedWindow<TOrderForm>(), &container, mode, access);
    Editor_->NotifyDefinitionChanged();
}

int TQtFormDesigner::TabAt(const TControlInfo& pages, TDesignPoint local) const {
    auto* widget = qobject_cast<QTabWidget*>(WidgetOf(pages));
    if (widget == nullptr) return -1;
    return widget->tabBar()->tabAt(widget->tabBar()->mapFrom(widget, QPoint(local.X, local.Y)));
}

QWidget* TQtFormDesigner::TabScrollArrowAt(TDesignPoint point) const {
    const TVirtualControl& target = Editor_->Form().ControlAt(point);
    const bool pages = target.Selected && target.Entry.Kind->Kind == kKindMultiPage;
    auto* widget = pages ? qobject_cast<QTabWidget*>(WidgetOf(target.Entry)) : nullptr;
    if (widget == nullptr) return nullptr;
    for (auto* arrow : widget->tabBar()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (arrow->isVisible() &&
            arrow->rect().contains(arrow->mapFrom(FormWidget_, QPoint(point.X, point.Y))))
            return arrow;
    return nullptr;
}

QWidget* TQtFormDesigner::WidgetOf(const TControlInfo& entry) const {
    if (FormWidget_ == nullptr) return nullptr;
    const int index = PtrListIndexOf(Editor_->Form().Form.AllControls, &entry) + 1;
    for (auto* widget : FormWidget_->findChildren<QWidget*>())
        if (widget->property("kqControl").toInt() == index) return widget;
    return nullptr;
}

bool TQtFormDesigner::PageArea(const TControlInfo& page, TDesignRect& area) const {
    QWidget* widget = WidgetOf(page);
    QWidget* pages = page.Parent != nullptr ? WidgetOf(*page.Parent) : nullptr;
    if (widget == nullptr || pages == nullptr || !pages->isAncestorOf(widget)) return false;
    const QPoint at = widget->mapTo(pages, QPoint(0, 0));
    area = {at.x(), at.y(), widget->width(), widget->height()};
    return true;
}

void TQtFormDesigner::DestroyPreview() {
    if (Instance_ == nullptr) return;
    // The old widgets go from the event loop: until then they leave the design window, which
    // paints and grabs only the preview it shows.
    if (FormWidget_ != nullptr) {
        FormWidget_->hide();
        FormWidget_->setParent(nullptr);
    }
    Preview_->DestroyInstance(Instance_);
    Instance_ = nullptr;
    FormWidget_ = nullptr;
}

void TQtFormDesigner::Rebuild() {
    if (Rebuilding_) return;
    Rebuilding_ = true;
    DestroyPreview();
    Instance_ = Preview_->CreateInstance(PreviewCopy(Editor_->Form().Form), nullptr, nullptr, 0);
    FormWidget_ = InstanceWidget(*Instance_);
    if (FormWidget_ != nullptr) {
        FormWidget_->setParent(this, Qt::Widget);
        FormWidget_->move(0, 0);
        FormWidget_->show();
    }
    // The design window is the form's window: its title is the form's Caption.
    setWindowTitle(ToQt(Editor_->Form().Value(kPropCaption).Text));
    const TDesignRect bounds = Editor_->Form().Bounds();
    resize(bounds.Width, bounds.Height);
    // The design window stands where the form's Left and Top say.
    const QPoint place(Editor_->Form().IntValue(kPropLeft), Editor_->Form().IntValue(kPropTop));
    if (pos() != place) move(place);
    Surface_->setGeometry(rect());
    Surface_->raise();
    Surface_->update();
    Rebuilding_ = false;
}

void TQtFormDesigner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    // The active design window's form is the one the inspector shows; leaving it ends a drag.
    if (isActiveWindow()) {
        if (Observer.SelectionChanged) Observer.SelectionChanged(Editor_->SelectedEntries());
    } else if (Editor_->Operation() != 0) {
        Editor_->CancelOperation();
        Surface_->update();
    }
}

// The form's Position takes effect once the window shows, as it does for the form's instances.
void TQtFormDesigner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (Placed_) return;
    Placed_ = true;
    ApplyFormPosition(*this, Editor_->Form().IntValue(kPropPosition));
}

// Once shown, the modeller's moves of the design window move the form.
void TQtFormDesigner::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!Placed_) return;
    TVirtualForm& form = Editor_->Form();
    if (form.IntValue(kPropLeft) == x() && form.IntValue(kPropTop) == y()) return;
    form.SetValue(kPropLeft, TVariant::Of(x()));
    form.SetValue(kPropTop, TVariant::Of(y()));
    if (Editor_->Primary() != nullptr && Editor_->Primary()->IsForm())
        Editor_->NotifyPropertyChanged({kPropLeft, kPropTop});
}

void TQtFormDesigner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Surface_->setGeometry(rect());
    if (FormWidget_ != nullptr) FormWidget_->resize(size());
    if (Rebuilding_) return;
    // The modeller sized the design window: the form takes its size.
    TVirtualForm& form = Editor_->Form();
    const TDesignRect bounds = form.Bounds();
    if (bounds.Width == width() && bounds.Height == height()) return;
    form.SetBounds({0, 0, width(), height()});
    if (Editor_->Primary() != nullptr && Editor_->Primary()->IsForm())
        Editor_->NotifyPropertyChanged({kPropWidth, kPropHeight});
}

void TQtFormDesigner::ShowVerbMenu(TDesignPoint point) {
    delete VerbMenu_;
    VerbMenu_ = new QMenu(this);
    for (const TVerbItem& item : Verbs_.PrepareMenu(*Editor_, ShownCategories ? ShownCategories() : kAllCategories)) {
        if (!item.Visible) continue;
        if (item.Separator) {
            VerbMenu_->addSeparator();
            continue;
        }
        QAction* action = VerbMenu_->addAction(ToQt(item.Caption));
        action->setEnabled(item.Enabled);
        action->setCheckable(Verbs_.Verb(item.Id).Rule.Kind == kRuleToggle);
        action->setChecked(item.Checked);
        action->setData(item.Id);
    }
    Editor_->MenuOpen = true;
    connect(VerbMenu_, &QMenu::triggered, this, [this](QAction* action) {
        Verbs_.Run(action->data().toInt(), *Editor_);
        Surface_->update();
    });
    connect(VerbMenu_, &QMenu::aboutToHide, this, [this] { Editor_->MenuOpen = false; });
    VerbMenu_->popup(Surface_->mapToGlobal(QPoint(point.X, point.Y)));
}

} // namespace kq::gui
