#include "environment/model/table_editor.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "kernel/base/lang_texts.h"
#include "kernel/simulation/table_window.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

constexpr int kWidth = 435, kHeight = 300;
constexpr int kRowHeight = 15;

} // namespace

// --- The window ---

TformTableEdit::TformTableEdit() {
    setWindowTitle(QStringLiteral("Table"));
    resize(kWidth, kHeight);
    SetMoveOptions(Grid_);
    sgTable_ = new TStringGridView(Grid_, Model_, this);
    sgTable_->verticalHeader()->setMinimumSectionSize(0); // else the style's minimum beats 15
    sgTable_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    sgTable_->RowMoved = [this] { WriteBack(); };
    auto* menuBar = new QMenuBar(this);
    QMenu* edit = menuBar->addMenu(QStringLiteral("&Edit"));
    NumberTexts({{this, 5202},
                 {edit->menuAction(), 5204},
                 {edit->addAction(QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")), this, [this] { Cut(); }), 5206},
                 {edit->addAction(QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")), this, [this] { Copy(); }), 5208},
                 {edit->addAction(QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), this, [this] { Paste(); }), 5210}});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menuBar);
    layout->addWidget(sgTable_);
    GridMenu_ = new TGridMenu(*sgTable_, [this]() -> TStringGrid& { return Grid_; }, [this] {
        Reload();
        WriteBack();
    });
    Model_.CellEdited = [this] {
        if (Attached_) WriteBack();
    };
    TranslateForm(this);
}

TformTableEdit::TViewCells TformTableEdit::ViewCells() const {
    const QModelIndex current = sgTable_->currentIndex();
    return {current.row(), current.column(), GridMenu_->Selection()};
}

// The view reads the grid anew, with its column widths; its current cell and selected cells stay,
// moved inside the grid when the grid shrank. A grid shown for the first time stands on its first
// scrolling cell, so that what the modeller types goes there.
void TformTableEdit::Reload() {
    Reload(ViewCells());
}

void TformTableEdit::Reload(const TViewCells& cells) {
    Model_.Reload();
    sgTable_->ApplyOptions();
    sgTable_->ApplyColumnWidths();
    const auto inside = [this](int row, int col) { return sgTable_->ScrollingCell(row, col); };
    sgTable_->setCurrentIndex(inside(cells.Row, cells.Col));
    const TGridRect& selected = cells.Selected;
    if (cells.Row >= 0 && cells.Col >= 0 && selected.Left >= 0 && selected.Top >= 0)
        sgTable_->selectionModel()->select(
            QItemSelection(inside(selected.Top, selected.Left), inside(selected.Bottom, selected.Right)),
            QItemSelectionModel::ClearAndSelect);
}

void TformTableEdit::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

// Attaching again follows a refill from script: the view reads the grid anew.
void TformTableEdit::SetCellEditHandlerAttached(bool attached) {
    Attached_ = attached;
    if (attached) Reload();
}

void TformTableEdit::ShowAndFocus() {
    Reload();
    show();
    raise();
    activateWindow();
    sgTable_->setFocus();
}

// A window on the screen that is hidden and shown again in one go (around a reset) only reads as
// hidden meanwhile and paints nothing: it stays mapped, because a window manager given its unmap and
// its map at once can leave it unmapped while it reads as shown.
void TformTableEdit::SetShown(bool shown) {
    if (!shown && isVisible()) {
        HeldHidden_ = true;
        setUpdatesEnabled(false);
        return;
    }
    if (shown && HeldHidden_) {
        HeldHidden_ = false;
        setUpdatesEnabled(true);
        return;
    }
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setVisible(shown);
}

void TformTableEdit::SetGridShown(bool shown) {
    Reload();
    sgTable_->setVisible(shown);
}

void TformTableEdit::WriteBack() {
    WriteTableWindowBack(*this);
}

// The window stays shown while the cells go to the clipboard: hidden and shown again within one call,
// a window can be left unmapped by the window manager (see SetShown), and the clipboard needs no hiding.
void TformTableEdit::Copy() {
    GridMenu_->CopySelection();
}

void TformTableEdit::Cut() {
    Copy();
    GridMenu_->ClearSelectedCells();
}

// Hiding the grid that has the focus moves its current cell on as Tab would, so the view's cells are
// taken before.
void TformTableEdit::Paste() {
    const TViewCells cells = ViewCells();
    const TGridRect& selection = cells.Selected;
    if (selection.Left < 0 || selection.Top < 0) return;
    sgTable_->hide();
    PasteCharacters(Grid_, selection, QApplication::clipboard()->text().toStdString());
    Reload(cells);
    sgTable_->show();
    sgTable_->setFocus();
    WriteBack();
}

// Leaving the window writes the table back; coming back attaches the cell-edit handler.
void TformTableEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            Attached_ = true;
        else
            WriteBack();
    }
    QWidget::changeEvent(event);
}

void TformTableEdit::closeEvent(QCloseEvent* event) {
    WriteBack();
    Attached_ = false;
    event->accept();
}

} // namespace kq
