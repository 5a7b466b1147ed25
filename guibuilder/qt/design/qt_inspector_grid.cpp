/*
 * Paints two columns of names and values from the grid model and lays one line edit and one button
 * over the current row, so only that row has live widgets. Mouse handlers and, through
 * eventFilter, EditKey turn input into Commit, which validates before it applies, or into a change
 * of row. After such a change Reload runs FitRows first, because placing the edit depends on the
 * scroll position. The edit's modified flag tells typed text from the model's own, and RefreshEdit
 * clears it.
 */
#include "guibuilder/qt/design/qt_inspector_grid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <optional>
#include <string>

#include "guibuilder/qt/editors/qt_builder_dialogs.h"
#include "guibuilder/qt/editors/qt_password_edit.h"
#include "guibuilder/qt/editors/qt_text.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"

namespace kq::gui {

namespace {

constexpr int kMaxDropDownEntries = 8;

} // namespace

TInspectorGridWidget::TInspectorGridWidget(TInspectorGrid& model, QWidget* parent)
    : QWidget(parent), Edit(new QLineEdit(this)), Button(new QToolButton(this)), DropDown(new QListWidget),
      ScrollBar(new QScrollBar(Qt::Vertical, this)), CodeEditor(new TCodeEditorForm(this)), Model(model) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    Edit->setFrame(false);
    MaskWithStars(*Edit); // the Password row
    Edit->hide();
    Edit->installEventFilter(this);
    // Without focus of its own, a pressed button leaves the cursor in the edit.
    Button->setFocusPolicy(Qt::NoFocus);
    Button->hide();
    ScrollBar->hide();
    // Qt::Popup makes the list a top-level window that can reach beyond the grid, while this
    // widget stays its parent and deletes it.
    DropDown->setParent(this, Qt::Popup);
    DropDown->installEventFilter(this);
    DropDown->hide();
    Model.RowHeight = fontMetrics().height() + 7;
    // textEdited comes from the user's typing, not from setText, so the completion that TextEdited
    // writes does not call it again.
    connect(Edit, &QLineEdit::textEdited, this, &TInspectorGridWidget::TextEdited);
    connect(Button, &QToolButton::clicked, this, &TInspectorGridWidget::PressButton);
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        Model.TopRow = value;
        PlaceEditor();
        update();
    });
    connect(DropDown, &QListWidget::itemClicked, this, [this] { ChooseEntry(); });
}

// Text not yet committed is lost here, because RefreshEdit writes the model's text; callers that
// want to keep it call Commit first. A later Enter no longer leads back to the designer.
void TInspectorGridWidget::Reload() {
    DropDown->hide();
    TypedFromDesigner_ = false;
    FitRows();
    RefreshEdit();
    update();
    if (RowChanged) RowChanged();
}

// With 20 rows of which 8 fit, the range is 0 to 12 and a page is 7 rows, so one row stays in view
// when paging. The range is set before the value because the bar limits a value to its range; a
// value changed that way returns to Model.TopRow through valueChanged.
void TInspectorGridWidget::FitRows() {
    Model.Width = width();
    Model.Height = height();
    const int rows = Model.RowCount();
    const int visible = Model.VisibleRowCount();
    ScrollBar->setVisible(rows > visible);
    ScrollBar->setRange(0, std::max(0, rows - visible));
    ScrollBar->setPageStep(std::max(1, visible - 1));
    ScrollBar->setValue(Model.TopRow);
}

void TInspectorGridWidget::SelectRow(int index) {
    Model.SelectRow(index);
    Reload();
    if (Edit->isVisible()) Edit->setFocus();
}

void TInspectorGridWidget::RefreshEdit() {
    const bool hasRow = Model.CurrentRow() >= 0;
    const TValueItem* row = Model.CurrentPropertyRow();
    // On the Behaviour page a current row has a button whatever it holds. On the Attributes page
    // the test relies on the order of TEditKind: the kinds with a button lie from List to
    // DialogText.
    const bool button = !Model.AttributesPage() ||
                        (row != nullptr && row->EditKind >= TEditKind::List && row->EditKind <= TEditKind::DialogText);
    Button->setVisible(hasRow && button);
    Button->setText(row != nullptr && row->EditKind == TEditKind::List ? QStringLiteral("\u25BE")
                                                                       : QStringLiteral("..."));
    Edit->setVisible(hasRow);
    Edit->setEchoMode(row != nullptr && row->EditKind == TEditKind::Password ? QLineEdit::Password
                                                                             : QLineEdit::Normal);
    Edit->setReadOnly(!Model.AttributesPage() || Model.ReadOnly());
    KeyboardEditing_ = true;
    // The model is told whether the window is active, and ActivationChanged calls here again for a
    // Mixed row when that changes.
    Edit->setText(ToQt(Model.EditText(window()->isActiveWindow())));
    KeyboardEditing_ = false;
    Edit->setModified(false);
    Edit->selectAll();
    // Placed last, since the button's visibility decides how wide the edit can be.
    PlaceEditor();
}

// With a width of 200, no scroll bar, Split 80 and RowHeight 20, row 5 under TopRow 2 has its top
// at 60. The button takes x 180 to 197, and the edit starts at 82 with a width of 98, ending where
// the button begins.
void TInspectorGridWidget::PlaceEditor() {
    const int scroll = ScrollBar->isVisible() ? ScrollBar->sizeHint().width() : 0;
    ScrollBar->setGeometry(width() - scroll - 1, 1, scroll, height() - 2);
    const int top = (Model.CurrentRow() - Model.TopRow) * Model.RowHeight;
    const int buttonWidth = Button->isVisible() ? Model.RowHeight - 2 : 0;
    const int right = width() - scroll - 2;
    Button->setGeometry(right - buttonWidth, top + 1, buttonWidth, Model.RowHeight - 3);
    Edit->setGeometry(Model.Split + 2, top + 2, right - buttonWidth - Model.Split - 2, Model.RowHeight - 4);
    // For a row scrolled out of view, or no row at all, the edit is moved above the widget and not
    // hidden, so scrolling costs it neither text nor focus.
    if (top < 0 || top >= height()) Edit->move(Edit->x(), -Model.RowHeight * 2);
}

// True also means that there was nothing to apply: the Behaviour page, an unmodified edit or a
// read-only one. On false the text stays in the edit and the error waits in the model for
// LeaveEdit. After a success RefreshEdit clears the modified flag, so a second call does nothing.
bool TInspectorGridWidget::Commit() {
    if (!Model.AttributesPage() || !Edit->isModified() || Edit->isReadOnly()) return true;
    if (!Model.Validate(FromQt(Edit->text()))) return false;
    Model.Apply();
    RefreshEdit();
    update();
    return true;
}

// MessageShowing_ is tested first, so that a call made while the error box is up neither commits
// again nor opens a second box.
bool TInspectorGridWidget::LeaveEdit() {
    if (MessageShowing_ || Commit()) return true;
    ReportPendingError();
    return false;
}

// The box takes the activation while it is up: that is no leaving of the edit to be reported again.
// Afterwards the inspector comes back with the text the row had before.
void TInspectorGridWidget::ReportPendingError() {
    const std::string error = Model.PendingError();
    Model.ClearPendingError();
    MessageShowing_ = true;
    Environment().ShowError(error);
    MessageShowing_ = false;
    window()->activateWindow();
    // This drops the invalid text together with its modified flag, so the next loss of activation
    // does not report it again.
    RefreshEdit();
}

void TInspectorGridWidget::ActivationChanged(bool active, bool toOwnWindow) {
    if (MessageShowing_) return;
    if (active) {
        if (const TValueItem* row = Model.CurrentPropertyRow(); row != nullptr && row->Mixed) RefreshEdit();
        return;
    }
    DropDown->hide();
    if (toOwnWindow && !LeaveEdit()) return;
    const TValueItem* row = Model.CurrentPropertyRow();
    // Going to another program discards typed text here; within the program the value is already
    // applied, and only a Mixed row is shown anew.
    if (row != nullptr && (row->Mixed || !toOwnWindow)) RefreshEdit();
}

void TInspectorGridWidget::TypeFromDesigner(int character) {
    if (!Edit->isVisible()) return;
    Edit->setFocus();
    Edit->selectAll();
    // The whole text is selected, so the character replaces it. The event carries text but key 0,
    // which EditKey lets through to the edit, and sendEvent delivers it before the flag is set.
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(character)));
    QApplication::sendEvent(Edit, &key);
    TypedFromDesigner_ = true;
}

void TInspectorGridWidget::TextEdited(const QString& text) {
    // EditKey sets the flag for Backspace and Delete, since a completion after them would put the
    // deleted characters straight back.
    if (KeyboardEditing_) {
        KeyboardEditing_ = false;
        return;
    }
    const std::optional<std::string> entry = Model.Completion(FromQt(text));
    if (!entry) return;
    const int typed = static_cast<int>(text.size());
    Edit->setText(ToQt(*entry));
    // If Le is completed to Left, the selection starts at 4 and runs back 2 characters: ft is
    // marked and the cursor stands after Le, so the next character typed replaces the marked rest.
    Edit->setSelection(static_cast<int>(ToQt(*entry).size()), typed - static_cast<int>(ToQt(*entry).size()));
    // setText has cleared the flag, and without it Commit would pass over the completed value.
    Edit->setModified(true);
}

void TInspectorGridWidget::ToggleDropDown() {
    if (DropDown->isVisible()) {
        DropDown->hide();
        Edit->setFocus();
        return;
    }
    DropDown->clear();
    for (const std::string& value : Model.PossibleValues())
        DropDown->addItem(ToQt(value));
    for (int i = 0; i < DropDown->count(); ++i)
        if (DropDown->item(i)->text().compare(Edit->text(), Qt::CaseInsensitive) == 0) DropDown->setCurrentRow(i);
    const int entryHeight = DropDown->sizeHintForRow(0) > 0 ? DropDown->sizeHintForRow(0) : Model.RowHeight;
    // With entries of 18 pixels, 12 values give a list of 8 * 18 + 2 = 146 pixels and 3 values one
    // of 56.
    const int shown = std::max(1, std::min(DropDown->count(), kMaxDropDownEntries));
    const QSize size(Edit->width() + Button->width() + 2, shown * entryHeight + 2);
    QPoint below = Button->mapToGlobal(QPoint(0, Button->height()));
    below.setX(Edit->mapToGlobal(QPoint(-2, 0)).x());
    const QRect desktop = screen() != nullptr ? screen()->availableGeometry() : QRect(0, 0, 4096, 4096);
    QPoint at = below;
    // If the desktop ends at 1079, a list of 146 pixels below a button from 980 to 1000 would
    // reach 1146, so it goes above, to 834. Without room there either, it starts at the top of the
    // desktop.
    if (below.y() + size.height() > desktop.bottom()) {
        const int above = Button->mapToGlobal(QPoint(0, 0)).y() - size.height();
        at.setY(above >= desktop.top() ? above : desktop.top());
    }
    DropDown->setGeometry(QRect(at, size));
    DropDown->show();
    DropDown->setFocus();
}

void TInspectorGridWidget::ChooseEntry() {
    const QListWidgetItem* item = DropDown->currentItem();
    DropDown->hide();
    Edit->setFocus();
    if (item == nullptr) return;
    if (Model.ValidateAndApply(FromQt(item->text()))) RefreshEdit();
    update();
}

void TInspectorGridWidget::EditEventCode() {
    const int row = Model.CurrentRow();
    const TEventItem* event = Model.EventRow(row);
    if (event == nullptr) return;
    const std::string shown = Model.EventCode(row);
    std::string code = shown;
    // The qualifier is needed: inside the class the plain name means this method, not the free
    // function.
    gui::EditEventCode(*CodeEditor, event->Name, Model.EventCaption(row), code);
    if (code == shown) return;
    Model.SetEventCode(row, code);
    RefreshEdit();
    update();
}

void TInspectorGridWidget::PressButton() {
    if (Model.CurrentRow() < 0) return;
    if (!Model.AttributesPage()) return EditEventCode();
    const TValueItem* row = Model.CurrentPropertyRow();
    if (row->EditKind == TEditKind::List) return ToggleDropDown();
    if (Model.EditWithDialog()) {
        RefreshEdit();
        update();
    }
}

void TInspectorGridWidget::CycleOrPress() {
    const TValueItem* row = Model.CurrentPropertyRow();
    if (row == nullptr || !Model.AttributesPage()) return PressButton();
    switch (row->EditKind) {
    case TEditKind::List:
        if (Model.Cycle()) RefreshEdit();
        update();
        break;
    case TEditKind::Dialog:
    case TEditKind::DialogText:
        PressButton();
        break;
    case TEditKind::Set:
        Model.ToggleExpanded(Model.CurrentRow());
        Reload();
        break;
    default:
        break;
    }
}

bool TInspectorGridWidget::EditKey(int key, Qt::KeyboardModifiers modifiers) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // An invalid value keeps the modeller on its row. Up from row 0 stays at 0, while the
        // upper end is left to Model.SelectRow.
        if (Commit()) SelectRow(std::max(0, Model.CurrentRow() + (key == Qt::Key_Up ? -1 : 1)));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if ((modifiers & Qt::ControlModifier) != 0) {
            CycleOrPress();
            return true;
        }
        // An invalid value stays in the edit, its error pending until the inspector is left.
        const bool typed = TypedFromDesigner_;
        // The flag is read beforehand because a Reload set off by Apply would clear it. After a
        // refusal it stays set, so a corrected value still leads back to the designer.
        if (!Commit()) return true;
        TypedFromDesigner_ = false;
        if (typed && ReturnToDesigner) ReturnToDesigner();
        return true;
    }
    case Qt::Key_Escape:
        RefreshEdit();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        KeyboardEditing_ = true;
        return false;
    default:
        return false;
    }
}

bool TInspectorGridWidget::eventFilter(QObject* watched, QEvent* event) {
    // A left double click in the edit acts as Ctrl+Enter once the edit has had it.
    if (watched == Edit && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The edit gets the event by hand here, and returning true keeps Qt from delivering it a
        // second time.
        watched->event(event);
        CycleOrPress();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == DropDown) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) ChooseEntry();
        else if (key->key() == Qt::Key_Escape) ToggleDropDown();
        // The open list is a window of its own: the inspector's keys (F5, F11) reach it from here.
        else if (key->key() == Qt::Key_F5 || key->key() == Qt::Key_F11) QApplication::sendEvent(window(), key);
        else return false;
        return true;
    }
    return watched == Edit && EditKey(key->key(), key->modifiers());
}

// A new size places the rows and the edit anew; what the edit holds stays.
void TInspectorGridWidget::resizeEvent(QResizeEvent*) {
    Model.Width = width();
    // Sizes before the window is laid out are not the modeller's: they keep the split.
    if (isVisible()) Model.SetSplit(Model.Split);
    // Reload would not do here, as its RefreshEdit overwrites typed text.
    FitRows();
    PlaceEditor();
    update();
}

void TInspectorGridWidget::mousePressEvent(QMouseEvent* event) {
    const TGridHit hit = Model.HitTest(event->position().toPoint().x(), event->position().toPoint().y());
    if (event->button() != Qt::LeftButton) return;
    QToolTip::hideText();
    switch (hit.Area) {
    case TGridHit::TArea::Split:
        Splitting_ = true;
        break;
    case TGridHit::TArea::ExpandBox:
        Model.ToggleExpanded(hit.Row);
        SelectRow(hit.Row);
        break;
    case TGridHit::TArea::Name:
    case TGridHit::TArea::Value:
        // An invalid value gives way to the row's old text, and the click does not change the row.
        if (Model.CurrentRow() >= 0 && !Commit()) {
            RefreshEdit();
            break;
        }
        SelectRow(hit.Row);
        break;
    default:
        break;
    }
}

void TInspectorGridWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (Splitting_ && (event->buttons() & Qt::LeftButton) != 0) {
        Model.SetSplit(point.x());
        PlaceEditor();
        update();
        return;
    }
    const TGridHit hit = Model.HitTest(point.x(), point.y());
    setCursor(hit.Area == TGridHit::TArea::Split ? Qt::SplitHCursor : Qt::ArrowCursor);
    const QString text = CellText(hit);
    if (text.isEmpty()) return QToolTip::hideText();
    const int top = (hit.Row - Model.TopRow) * Model.RowHeight;
    const int left = hit.Area == TGridHit::TArea::Name ? 16 : Model.Split + 2;
    QToolTip::showText(mapToGlobal(QPoint(left, top)), text, this);
}

QString TInspectorGridWidget::CellText(const TGridHit& hit) const {
    // The whole text of a cell that does not fit its column; the current value has its edit.
    const bool name = hit.Area == TGridHit::TArea::Name;
    if (!name && (hit.Area != TGridHit::TArea::Value || hit.Row == Model.CurrentRow())) return {};
    QString text;
    int room = 0;
    if (Model.AttributesPage()) {
        const TValueItem* row = Model.PropertyRow(hit.Row);
        if (row == nullptr || (!name && row->Mixed)) return {};
        text = ToQt(name ? row->Caption : row->Text);
        // With Split 100 and an Indent of 10 a caption has 74 pixels, and in a width of 240 a
        // value has 138. PaintRow draws into the same widths, so both must change together.
        room = name ? Model.Split - 16 - row->Indent : width() - Model.Split - 2;
    } else {
        const TEventItem* row = Model.EventRow(hit.Row);
        if (row == nullptr) return {};
        text = ToQt(name ? "On" + row->Name : (Model.EventCode(hit.Row).empty() ? "" : Model.EventCaption(hit.Row)));
        room = name ? Model.Split - 16 : width() - Model.Split - 2;
    }
    return fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

void TInspectorGridWidget::mouseReleaseEvent(QMouseEvent* event) {
    Splitting_ = false;
    if (event->button() != Qt::RightButton || !GridMenu) return;
    const TGridHit hit = Model.HitTest(event->position().toPoint().x(), event->position().toPoint().y());
    GridMenu(hit.Row, event->globalPosition().toPoint());
}

void TInspectorGridWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    const TGridHit hit = Model.HitTest(event->position().toPoint().x(), event->position().toPoint().y());
    // The first press of the double click has normally made this row current. If an invalid value
    // prevented that, the rows differ and nothing opens.
    if (hit.Row == Model.CurrentRow() && hit.Row >= 0) CycleOrPress();
}

void TInspectorGridWidget::PaintRow(QPainter& painter, int index, int top) {
    const int height = Model.RowHeight;
    const int valueWidth = width() - Model.Split - 2;
    if (!Model.AttributesPage()) {
        const TEventItem* event = Model.EventRow(index);
        painter.drawText(QRect(16, top + 1, Model.Split - 16, height - 2), Qt::AlignVCenter,
                         ToQt("On" + event->Name));
        if (!Model.EventCode(index).empty())
            painter.drawText(QRect(Model.Split + 2, top + 1, valueWidth, height - 2), Qt::AlignVCenter,
                             ToQt(Model.EventCaption(index)));
        return;
    }
    const TValueItem& row = *Model.PropertyRow(index);
    // The shade stops 2 pixels short of the row's height, where paintEvent draws the dotted line.
    if (row.IsElement()) painter.fillRect(1, top, width() - 2, height - 2, QColor(224, 224, 224));
    if (!row.Elements.empty()) {
        const QRect box(row.Indent + 5, top + 3, 8, 8);
        painter.fillRect(box, Qt::white);
        painter.drawRect(box);
        painter.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
        if (!row.Expanded) painter.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    }
    painter.drawText(QRect(16 + row.Indent, top + 1, Model.Split - 16 - row.Indent, height - 2), Qt::AlignVCenter,
                     ToQt(row.Caption));
    if (!row.Mixed)
        painter.drawText(QRect(Model.Split + 2, top + 1, valueWidth, height - 2), Qt::AlignVCenter,
                         ToQt(row.Text));
}

void TInspectorGridWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().color(QPalette::Text));
    const int height = Model.RowHeight;
    for (int r = 0; r < Model.VisibleRowCount() && Model.TopRow + r < Model.RowCount(); ++r) {
        const int top = r * height;
        PaintRow(painter, Model.TopRow + r, top);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
        painter.drawLine(1, top + height - 2, width() - 2, top + height - 2);
        painter.setPen(palette().color(QPalette::Text));
    }
    // Drawn after the rows, so that their shading does not cover the frame; a current row scrolled
    // out of view gets none.
    if (const int current = Model.CurrentRow() - Model.TopRow; current >= 0 && current < Model.VisibleRowCount()) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(1, current * height - 1, width() - 3, height);
    }
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(Model.Split, 0, Model.Split, this->height());
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(Model.Split + 1, 0, Model.Split + 1, this->height());
    painter.setPen(palette().color(QPalette::Dark));
    // An outline is one pixel wider and higher than its rectangle, so this one is shrunk to keep
    // the right and bottom edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace kq::gui
