/*
 * Edits the table of one atom in a grid window, working on a copy of the cells. Cut, paste, clear
 * and the header prompts change that copy directly, then have the view read it again and write it
 * back to the atom. Cells typed in the view arrive through the model instead, and are written back
 * while the cell-edit handler is attached. The atom is known here by its number alone and is
 * looked up at every write. Commands take their target from the selection, or from the header cell
 * remembered at the last press or right click.
 */
#include "environment/table_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QVBoxLayout>

#include "kernel/base/lang_texts.h"
#include "kernel/sim/atom.h"
#include "kernel/sim/atom_tree.h"
#include "kernel/sim/matrix.h"
#include "kernel/sim/simulator.h"

namespace kq {

namespace {

constexpr int kWidth = 435, kHeight = 300;
constexpr int kRowHeight = 15;

QString LangText(int number) {
    return QString::fromStdString(GetLangText(number));
}

} // namespace

// --- The window ---

TformTableEdit::TformTableEdit() {
    setWindowTitle(QStringLiteral("Table"));
    resize(kWidth, kHeight);
    SetMoveOptions(Grid_);
    sgTable_ = new TStringGridView(Grid_, Model_, this);
    sgTable_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    sgTable_->RowMoved = [this] { WriteBack(); };
    auto* menuBar = new QMenuBar(this);
    QMenu* edit = menuBar->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")), this, [this] { Cut(); });
    edit->addAction(QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")), this, [this] { Copy(); });
    edit->addAction(QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), this, [this] { Paste(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menuBar);
    layout->addWidget(sgTable_);
    sgTable_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sgTable_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { ShowGridMenu(p); });
    // Row and column are kept together, so pressing row 0 in column 3 stores 0 and 3: the cell
    // prompt then edits that very cell and the width prompt takes column 3. A press elsewhere
    // leaves the remembered cell alone.
    connect(sgTable_, &QTableView::pressed, this, [this](const QModelIndex& index) {
        if (index.row() == 0 || index.column() == 0) {
            HeaderRow_ = index.row();
            HeaderCol_ = index.column();
        }
    });
    // While a script refills the grid with the handler detached, changes reported by the model
    // stay out of the atom's table.
    Model_.CellEdited = [this] {
        if (Attached_) WriteBack();
    };
}

// The view reads the grid anew, with its column widths.
void TformTableEdit::Reload() {
    Model_.Reload();
    sgTable_->ApplyOptions();
    sgTable_->ApplyColumnWidths();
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
    // SetShown leaves the window with the attribute to show without activating, so showing it is
    // not enough to give it the keyboard.
    activateWindow();
    sgTable_->setFocus();
}

void TformTableEdit::SetShown(bool shown) {
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setVisible(shown);
}

void TformTableEdit::SetGridShown(bool shown) {
    Reload();
    sgTable_->setVisible(shown);
}

// Does nothing without a simulator, or when the atom is gone or has no table. It does not look at
// Attached_, so callers other than the cell-edit handler write even while that is detached.
void TformTableEdit::WriteBack() {
    if (gSimulator == nullptr) return;
    TAtom* atom = FindAtomByID(gSimulator->Handler.MainRoot, TableAtomID_);
    if (atom != nullptr && atom->Table) atom->Table->FromGrid(Grid_);
}

// The smallest rectangle around the selected cells, which come in no promised order: column 1 row
// 2 with column 3 row 1 gives left 1, top 1, right 3, bottom 2. With nothing selected it is the
// current cell, and -1 on all sides when there is no current cell either.
TGridRect TformTableEdit::Selection() const {
    const QModelIndexList selected = sgTable_->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        const QModelIndex current = sgTable_->currentIndex();
        return {current.column(), current.row(), current.column(), current.row()};
    }
    TGridRect rect{selected[0].column(), selected[0].row(), selected[0].column(), selected[0].row()};
    for (const QModelIndex& index : selected) {
        rect.Left = std::min(rect.Left, index.column());
        rect.Right = std::max(rect.Right, index.column());
        rect.Top = std::min(rect.Top, index.row());
        rect.Bottom = std::max(rect.Bottom, index.row());
    }
    return rect;
}

void TformTableEdit::ShowGridMenu(const QPoint& position) {
    const QModelIndex index = sgTable_->indexAt(position);
    if (index.isValid() && (index.row() == 0 || index.column() == 0)) {
        HeaderRow_ = index.row();
        HeaderCol_ = index.column();
    }
    QMenu menu(this);
    menu.addAction(LangText(1730), this, [this] { EditHeaderCell(); });
    menu.addAction(LangText(1732), this, [this] { EditColumnWidth(); });
    menu.addSeparator();
    menu.addAction(LangText(3910), this, [this] { Copy(); });
    menu.addAction(LangText(3912), this, [this] {
        const TGridRect selection = Selection();
        PasteLines(Grid_, selection, QApplication::clipboard()->text().toStdString());
        Reload();
        WriteBack();
    });
    menu.addAction(LangText(3913), this, [this] {
        // The helper changes the grid behind the model's back, hence the reload before the write.
        ClearSelection(Grid_, Selection());
        Reload();
        WriteBack();
    });
    menu.exec(sgTable_->viewport()->mapToGlobal(position));
}

void TformTableEdit::EditHeaderCell() {
    // The grid may have shrunk since the header cell was remembered.
    if (HeaderCol_ >= Grid_.ColCount() || HeaderRow_ >= Grid_.RowCount()) return;
    const QString prompt = LangText(1707) + ' ' + QString::number(HeaderCol_) + ", " + LangText(1708) + ' ' +
                           QString::number(HeaderRow_);
    bool ok = false;
    const QString text = QInputDialog::getText(this, LangText(1706), prompt, QLineEdit::Normal,
                                               QString::fromStdString(Grid_.Cell(HeaderCol_, HeaderRow_)), &ok);
    if (!ok) return;
    Grid_.Cell(HeaderCol_, HeaderRow_) = text.toStdString();
    Reload();
    WriteBack();
}

void TformTableEdit::EditColumnWidth() {
    if (HeaderCol_ >= Grid_.ColCount()) return;
    bool ok = false;
    const QString answer = QInputDialog::getText(this, LangText(1706), LangText(1734) + ' ' + QString::number(HeaderCol_),
                                                 QLineEdit::Normal, QString::number(sgTable_->columnWidth(HeaderCol_)), &ok);
    // This overwrites the dialog's own answer in ok, yet one test covers both cases: a cancelled
    // dialog returns an empty text, which fails to convert just as a non-number does.
    const int width = answer.toInt(&ok);
    if (!ok) return;
    sgTable_->setColumnWidth(HeaderCol_, width);
    // Kept in the grid as well as in the view, since the next reload sets the view's widths from
    // the grid.
    Grid_.ColWidths[static_cast<std::size_t>(HeaderCol_)] = width;
    WriteBack();
}

void TformTableEdit::Copy() {
    QApplication::clipboard()->setText(QString::fromStdString(SelectionText(Grid_, Selection())));
}

void TformTableEdit::Cut() {
    Copy();
    ClearSelection(Grid_, Selection());
    Reload();
    WriteBack();
}

void TformTableEdit::Paste() {
    const TGridRect selection = Selection();
    // Without any current cell the selection is -1, which names no place to paste at.
    if (selection.Left < 0 || selection.Top < 0) return;
    PasteCharacters(Grid_, selection, QApplication::clipboard()->text().toStdString());
    Reload();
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

// Writes first, then detaches; the handler is attached again when the window next becomes active
// or a script attaches it.
void TformTableEdit::closeEvent(QCloseEvent* event) {
    WriteBack();
    Attached_ = false;
    event->accept();
}

} // namespace kq
