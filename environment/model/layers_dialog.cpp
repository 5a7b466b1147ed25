/*
 * Shows the layers as rows of widgets, through which the user renames, hides, locks, adds and
 * removes them or makes one current; run modally, it returns the id of a chosen layer. Changes go
 * straight into the table that Layers() returns, so Cancel undoes none of them. Rows_ mirrors that
 * table and is rebuilt at each show event. A slot whose LayerId is 0 is empty and waits for reuse,
 * so row indices stay put when a layer is removed. SelectedRow_ is the row the commands act on,
 * ChosenLayer_ the answer of ShowModal.
 */
#include "environment/model/layers_dialog.h"
#include "platform/qt_text.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/simulation/simulator.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

constexpr int kWindowWidth = 300;
// SwitchIcon draws with fixed coordinates for a square of 16, so another size here needs its
// shapes changed as well.
constexpr int kIconSize = 16;
// The window opens as high as this many rows at most (more scroll), and at least as high as the
// first of them.
constexpr int kRowsShown = 8, kLeastRowsShown = 4;

// The switches' pictures: an eye (struck through when invisible), a padlock (open when unlocked).
// Their texts keep the state for the modeller's screen reader and the window's own logic.
QIcon SwitchIcon(const QString& state) {
    QPixmap picture(kIconSize, kIconSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.5));
    // Any state other than these two draws a padlock, and any but "unlocked" a closed one.
    if (state == "visible" || state == "invisible") {
        // Two curves mirrored about y = 8 meet in the corners of the eye. A curve reaches half way
        // to its control point: the upper lid peaks at y = 4.5, the lower one at 11.5.
        QPainterPath eye;
        eye.moveTo(1, 8);
        eye.quadTo(8, 1, 15, 8);
        eye.quadTo(8, 15, 1, 8);
        painter.drawPath(eye);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(8, 8), 2, 2);
        if (state == "invisible") painter.drawLine(2, 14, 14, 2);
    } else {
        // The shackle: lifted out of the body on its left leg when open.
        const double lift = state == "unlocked" ? 3 : 0;
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the
        // ellipse. It ends at y = 5.5 - lift, where both legs start.
        painter.drawArc(QRectF(4, 1 - lift, 8, 9), 0, 180 * 16);
        painter.drawLine(QPointF(4, 5.5 - lift), QPointF(4, 8));
        // Closed, this leg reaches the body's top at y = 8 like the left one. With a lift of 3 it
        // ends at y = 2, which leaves the gap of an open lock.
        painter.drawLine(QPointF(12, 5.5 - lift), QPointF(12, 8 - 2 * lift));
        painter.setBrush(QColor(200, 160, 40));
        painter.drawRect(QRectF(2.5, 8, 11, 7));
    }
    return QIcon(picture);
}

// The text is the switch's state, not just a label: the click handlers in AddLayerRow compare it
// with "visible" and "locked" to find the new state. Translating or rewording it would break the
// toggling.
void ShowSwitch(QToolButton& button, const QString& state, const QString& hint) {
    button.setText(state);
    button.setIcon(SwitchIcon(state));
    button.setToolTip(hint);
}

// Calls Clicked when the mouse goes down on the watched widget.
class TClickFilter : public QObject {
public:
    TClickFilter(QObject* parent, std::function<void()> clicked) : QObject(parent), Clicked_(std::move(clicked)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // Any mouse button counts, and the event is passed on, so a press in a name edit still
        // places the text cursor there.
        if (event->type() == QEvent::MouseButtonPress) Clicked_();
        return false;
    }

private:
    std::function<void()> Clicked_;
};

void ShowVisibility(QToolButton& button, bool visible) {
    ShowSwitch(button, visible ? QStringLiteral("visible") : QStringLiteral("invisible"),
               visible ? QString() : QStringLiteral("Layer invisible"));
}

void ShowLock(QToolButton& button, bool locked) {
    ShowSwitch(button, locked ? QStringLiteral("locked") : QStringLiteral("unlocked"),
               locked ? QStringLiteral("Layer locked") : QStringLiteral("Layer unlocked"));
}

// Changes the one flag and keeps the others: 5 without flag 4 becomes 1. A layer that was not
// found is ignored.
void SetFlag(TLayer* layer, std::uint8_t flag, bool on) {
    if (layer == nullptr) return;
    layer->Flags = on ? layer->Flags | flag : layer->Flags & ~flag;
}

} // namespace

TLayerForm::TLayerForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Layers"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The width is fixed, so FitRows has only a height to work out.
    setFixedWidth(kWindowWidth);
    auto* layout = new QVBoxLayout(this);
    Scroll_ = new QScrollArea;
    Scroll_->setWidgetResizable(true);
    auto* rows = new QWidget;
    ScrollBox_ = new QVBoxLayout(rows);
    ScrollBox_->setContentsMargins(2, 2, 2, 2);
    ScrollBox_->setSpacing(2);
    // The stretch stays the last item of the box and pushes the rows to the top; AddLayerRow
    // inserts before it.
    ScrollBox_->addStretch();
    Scroll_->setWidget(rows);
    layout->addWidget(Scroll_);
    auto* commands = new QGridLayout;
    auto* add = new QPushButton(QStringLiteral("&Add"));
    auto* remove = new QPushButton(QStringLiteral("&Remove"));
    auto* current = new QPushButton(QStringLiteral("&Set as current layer"));
    current->setToolTip(QStringLiteral(
        "Sets the currently selected layer to be the current layer on which new atoms will be created."));
    commands->addWidget(add, 0, 0);
    commands->addWidget(remove, 0, 1);
    commands->addWidget(current, 1, 0, 1, 2);
    layout->addLayout(commands);
    // OK and Cancel share a widget of their own, so that showEvent can hide both, with their
    // space, when the window is not modal.
    pnModalButtons_ = new QWidget;
    auto* modal = new QHBoxLayout(pnModalButtons_);
    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    modal->addWidget(ok);
    modal->addWidget(cancel);
    layout->addWidget(pnModalButtons_);
    connect(add, &QPushButton::clicked, this, [this] { AddLayer(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveLayer(); });
    connect(current, &QPushButton::clicked, this, [this] { SetCurrentLayer(); });
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    PopupMenu_ = new QMenu(this);
    // Remove is an action of the window, which the menu shows: a shortcut of a closed menu never
    // fires. The rows' name edits keep Del for their text.
    auto* removeItem = new QAction(QStringLiteral("&Remove"), this);
    removeItem->setShortcut(QKeySequence(Qt::Key_Delete));
    connect(removeItem, &QAction::triggered, this, [this] { RemoveLayer(); });
    addAction(removeItem);
    PopupMenu_->addAction(removeItem);
    QAction* currentItem =
        PopupMenu_->addAction(QStringLiteral("&Set as current layer"), this, [this] { SetCurrentLayer(); });
    NumberTexts({{this, 10202}, {add, 10204}, {remove, 10206}, {current, 10208}, {ok, 10210}, {cancel, 10212},
                 {removeItem, 10214}, {currentItem, 10216}});
    TranslateForm(this);
}

// Asked for anew at each use; the form keeps no pointer to the table or to a layer in it.
TLayerTable& TLayerForm::Layers() {
    return Views().Layers();
}

// Modal_ has to be set before exec, since showEvent reads it to decide on the OK and Cancel
// buttons. Confirm lets no choice of 0 through, so 0 returned here means that the dialog was
// cancelled or closed.
std::int32_t TLayerForm::ShowModal() {
    Modal_ = true;
    const int result = exec();
    Modal_ = false;
    return result == QDialog::Accepted ? ChosenLayer_ : 0;
}

std::int32_t TLayerForm::SelectLayer(QWidget* parent) {
    TLayerForm chooser(parent);
    // Set after construction, so that it replaces the title the constructor gave.
    chooser.setWindowTitle(QStringLiteral("Select a layer"));
    return chooser.ShowModal();
}

// Showing a hidden form rebuilds its rows through showEvent; a form that is already visible gets
// no such event and keeps them.
void TLayerForm::SetShown(bool shown) {
    setVisible(shown);
}

// The rows and the modal buttons come before FitRows, because both count in the size hint it
// measures.
void TLayerForm::showEvent(QShowEvent* event) {
    RefreshLayers();
    pnModalButtons_->setVisible(Modal_);
    FitRows();
    QDialog::showEvent(event);
}

// As high as the rows (up to kRowsShown of them, at least kLeastRowsShown), within the screen.
void TLayerForm::FitRows() {
    // The first row stands for the height of all. Its panel exists because showEvent has just
    // rebuilt the rows; RemoveLayer may leave an empty slot in front later on.
    const int rowHeight = Rows_.empty() ? 0 : Rows_.front().Panel->sizeHint().height() + ScrollBox_->spacing();
    const int rows = std::clamp(static_cast<int>(Rows_.size()), kLeastRowsShown, kRowsShown);
    const int scrollFrame = 2 * Scroll_->frameWidth() + ScrollBox_->contentsMargins().top() +
                            ScrollBox_->contentsMargins().bottom();
    // A temporary minimum makes the form's size hint include the wanted rows. With rows of 30 and
    // a spacing of 2, three layers get the room of four, 128 plus the frame, and twenty get that
    // of eight, 256 plus the frame.
    Scroll_->setMinimumHeight(rowHeight > 0 ? rows * rowHeight + scrollFrame : 0);
    int height = sizeHint().height();
    // At most three quarters of the available height: 750 on a screen with 1000.
    if (const QScreen* shown = screen()) height = std::min(height, shown->availableGeometry().height() * 3 / 4);
    // The minimum has done its work in the size hint; left in place, it would keep the window from
    // getting lower than those rows.
    Scroll_->setMinimumHeight(0);
    resize(kWindowWidth, std::max(height, minimumSizeHint().height()));
}

// Deleting a panel takes its label, buttons, edit and click filters with it and removes it from
// the layout. The selection is an index into Rows_, so it goes too.
void TLayerForm::FreeRows() {
    for (TLayerFrame& row : Rows_)
        delete row.Panel;
    Rows_.clear();
    SelectedRow_ = -1;
}

// Only ids above 0 get a row, as LayerId 0 marks an empty slot.
void TLayerForm::RefreshLayers() {
    FreeRows();
    for (const TLayer& layer : Layers().Layers())
        if (layer.Id > 0) AddLayerRow(layer.Id);
}

// Returns the index in Rows_, which may differ from the place on the screen: with slots 1, empty,
// 5 the new row takes index 1, but its panel is added below the others.
int TLayerForm::AddLayerRow(std::int32_t layerId) {
    auto free = std::find_if(Rows_.begin(), Rows_.end(), [](const TLayerFrame& row) { return row.LayerId == 0; });
    const int index = free != Rows_.end() ? static_cast<int>(free - Rows_.begin()) : static_cast<int>(Rows_.size());
    if (free == Rows_.end()) Rows_.emplace_back();
    // Taken only after emplace_back, which may move the rows in memory.
    TLayerFrame& row = Rows_[static_cast<std::size_t>(index)];
    const TLayer* layer = Layers().FindLayer(layerId);
    row.LayerId = layerId;
    row.Panel = new QFrame;
    row.Panel->setObjectName("Layer" + QString::number(layerId));
    row.Panel->setFrameShape(QFrame::Panel);
    row.Panel->setAutoFillBackground(true);
    // A click on the row outside its name gives the row the focus, where Del removes the layer.
    row.Panel->setFocusPolicy(Qt::ClickFocus);
    auto* line = new QHBoxLayout(row.Panel);
    line->setContentsMargins(4, 2, 4, 2);
    line->setSpacing(4);
    row.lbID = new QLabel("ID: " + QString::number(layerId));
    row.Visibility = new QToolButton;
    row.Lock = new QToolButton;
    for (QToolButton* button : {row.Visibility, row.Lock}) {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setAutoRaise(true);
    }
    row.edLayerName = new QLineEdit;
    // Brackets mark a system layer, which RemoveLayer refuses to delete.
    const bool system = layer != nullptr && (layer->Flags & kLayerSystem) != 0;
    const QString name = layer != nullptr ? Q(layer->Name) : QString();
    row.edLayerName->setText(system ? "(" + name + ")" : name);
    for (QWidget* part : std::initializer_list<QWidget*>{row.lbID, row.Visibility, row.Lock, row.edLayerName})
        line->addWidget(part);
    // The last item is the stretch: with three rows the count is 4, and the new panel goes in at
    // 3.
    ScrollBox_->insertWidget(ScrollBox_->count() - 1, row.Panel);
    const bool visible = layer != nullptr && (layer->Flags & kLayerVisible) != 0;
    const bool locked = layer != nullptr && (layer->Flags & kLayerLocked) != 0;
    ShowVisibility(*row.Visibility, visible);
    ShowLock(*row.Lock, locked);
    // The handlers capture the layer's id and look the row up when clicked. An index or a
    // reference could by then belong to another layer, since slots are reused and Rows_ may grow.
    connect(row.Visibility, &QToolButton::clicked, this, [this, layerId] {
        for (int r = 0; r < static_cast<int>(Rows_.size()); ++r)
            if (Rows_[static_cast<std::size_t>(r)].LayerId == layerId)
                return SetLayerVisible(r, Rows_[static_cast<std::size_t>(r)].Visibility->text() != "visible");
    });
    connect(row.Lock, &QToolButton::clicked, this, [this, layerId] {
        for (int r = 0; r < static_cast<int>(Rows_.size()); ++r)
            if (Rows_[static_cast<std::size_t>(r)].LayerId == layerId)
                return SetLayerLocked(r, Rows_[static_cast<std::size_t>(r)].Lock->text() != "locked");
    });
    // Each keystroke writes the name into the table at once. The layer is looked up every time, so
    // an edit after it has gone from the table does nothing.
    connect(row.edLayerName, &QLineEdit::textEdited, this, [layerId](const QString& text) {
        if (TLayer* edited = Views().Layers().FindLayer(layerId)) edited->Name = text.toStdString();
    });
    auto select = [this, layerId] {
        for (int r = 0; r < static_cast<int>(Rows_.size()); ++r)
            if (Rows_[static_cast<std::size_t>(r)].LayerId == layerId) return SelectRow(r);
    };
    // The edit needs a filter of its own, because it keeps mouse presses from reaching the panel.
    // The two switches have none: clicking them changes the layer without selecting its row. Each
    // filter belongs to the widget it watches and is deleted with it.
    for (QWidget* part : std::initializer_list<QWidget*>{row.Panel, row.lbID, row.edLayerName})
        part->installEventFilter(new TClickFilter(part, select));
    row.Panel->setContextMenuPolicy(Qt::CustomContextMenu);
    // The row is selected before the menu opens, so that the menu's commands act on the row under
    // the mouse. The panel is captured by value, as the row reference does not outlive this call.
    connect(row.Panel, &QWidget::customContextMenuRequested, this, [this, select, panel = row.Panel](const QPoint& at) {
        select();
        PopupMenu_->exec(panel->mapToGlobal(at));
    });
    ShowCurrent();
    row.Panel->show();
    // With the whole name selected, typing replaces it, which suits a layer just added.
    row.edLayerName->setFocus();
    row.edLayerName->selectAll();
    return index;
}

// Marks two independent things: the sunken frame is the current layer, the highlight colour the
// selected row. A row can have both, either or neither.
void TLayerForm::ShowCurrent() {
    for (std::size_t r = 0; r < Rows_.size(); ++r) {
        if (Rows_[r].Panel == nullptr) continue;
        const bool current = Rows_[r].LayerId == Layers().CurrentLayer;
        Rows_[r].Panel->setFrameShadow(current ? QFrame::Sunken : QFrame::Raised);
        // Only Window and WindowText are overwritten. Highlight, Button and Text keep their
        // colours, so a later call can take them from the same palette to undo the selection's
        // look.
        QPalette palette = Rows_[r].Panel->palette();
        const bool selected = static_cast<int>(r) == SelectedRow_;
        palette.setColor(QPalette::Window, selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Button));
        palette.setColor(QPalette::WindowText, selected ? Qt::white : palette.color(QPalette::Text));
        Rows_[r].Panel->setPalette(palette);
    }
}

// An index outside Rows_ or an empty slot is ignored and leaves the selection as it was.
void TLayerForm::SelectRow(int row) {
    if (row < 0 || row >= static_cast<int>(Rows_.size()) || Rows_[static_cast<std::size_t>(row)].LayerId == 0) return;
    SelectedRow_ = row;
    ChosenLayer_ = Rows_[static_cast<std::size_t>(row)].LayerId;
    ShowCurrent();
}

// Row is not checked here: it must be the index of a filled slot, as the switch's click handler
// makes sure by searching for the layer's id.
void TLayerForm::SetLayerVisible(int row, bool visible) {
    TLayerFrame& frame = Rows_[static_cast<std::size_t>(row)];
    SetFlag(Layers().FindLayer(frame.LayerId), kLayerVisible, visible);
    ShowVisibility(*frame.Visibility, visible);
}

void TLayerForm::SetLayerLocked(int row, bool locked) {
    TLayerFrame& frame = Rows_[static_cast<std::size_t>(row)];
    SetFlag(Layers().FindLayer(frame.LayerId), kLayerLocked, locked);
    ShowLock(*frame.Lock, locked);
}

// The number comes from counting the rows whose names start with "NewLayer": with NewLayer1 and
// NewLayer2 shown, the next is NewLayer3. The new layer starts visible and unlocked, and its row
// is selected, but it does not become the current layer.
void TLayerForm::AddLayer() {
    int count = 0;
    for (const TLayerFrame& row : Rows_)
        if (row.LayerId != 0 && row.edLayerName->text().left(8) == QLatin1String("NewLayer")) ++count;
    const std::int32_t id = Layers().RegisterLayer("NewLayer" + std::to_string(count + 1), kLayerVisible, 0);
    SelectRow(AddLayerRow(id));
}

void TLayerForm::RemoveLayer() {
    EnvironmentServices& environment = Environment();
    if (SelectedRow_ < 0) return environment.ShowInformation("You must select a layer first!");
    const std::int32_t id = Rows_[static_cast<std::size_t>(SelectedRow_)].LayerId;
    const TLayer* layer = Layers().FindLayer(id);
    if (layer == nullptr) return environment.ShowInformation("No such layer exists.");
    if (layer->Flags & kLayerSystem) return environment.ShowInformation("Cannot remove system leyer.");
    if (environment.AskWarning("Are you sure you want to delete this layer and all the atoms on it?",
                               TQuestionButtons::YesNo) != TAnswer::Yes)
        return;
    // The atoms are destroyed while their layer is still in the table; DeleteLayer comes last.
    if (gSimulator != nullptr) gSimulator->DestroyAtomsOfLayer(id);
    TLayerFrame& row = Rows_[static_cast<std::size_t>(SelectedRow_)];
    delete row.Panel;
    // The slot is emptied, not erased, so the indices of the rows behind it stay valid.
    row = TLayerFrame{};
    SelectedRow_ = -1;
    // The current layer must not be the one removed, so layer 1 takes over and its row is
    // selected. After removing any other layer, no row is selected.
    if (Layers().CurrentLayer == id) {
        for (int r = 0; r < static_cast<int>(Rows_.size()); ++r)
            if (Rows_[static_cast<std::size_t>(r)].LayerId == 1) SelectRow(r);
        Layers().CurrentLayer = 1;
    }
    Layers().DeleteLayer(id);
    // Drawn once more at the end, because SelectRow above ran before CurrentLayer changed, and the
    // sunken frame has to move to the new current layer.
    ShowCurrent();
}

void TLayerForm::SetCurrentLayer() {
    if (SelectedRow_ < 0) return Environment().ShowInformation("You must select a layer first!");
    Layers().CurrentLayer = Rows_[static_cast<std::size_t>(SelectedRow_)].LayerId;
    ShowCurrent();
}

// Without a choice the dialog stays open, which keeps 0 free as the answer for a cancelled one.
void TLayerForm::Confirm() {
    if (ChosenLayer_ == 0) return Environment().ShowInformation("You have not selected a layer.");
    accept();
}

} // namespace kq
