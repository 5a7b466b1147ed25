#include "environment/table_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenuBar>
#include <QPalette>
#include <QTableView>
#include <QVBoxLayout>

#include "kernel/atom.h"
#include "kernel/atom_tree.h"
#include "kernel/matrix.h"
#include "kernel/simulator.h"

namespace kq {

namespace {

constexpr int kWidth = 435, kHeight = 300;
constexpr int kRowHeight = 15;

} // namespace

// --- The model ---

int TStringGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Grid_.RowCount();
}

int TStringGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Grid_.ColCount();
}

bool TStringGridModel::Fixed(const QModelIndex& index) const {
    return index.row() < Grid_.FixedRows || index.column() < Grid_.FixedCols;
}

bool TStringGridModel::InGrid(const QModelIndex& index) const {
    return index.isValid() && index.row() < Grid_.RowCount() && index.column() < Grid_.ColCount();
}

QVariant TStringGridModel::data(const QModelIndex& index, int role) const {
    if (!InGrid(index)) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdString(Grid_.Cell(index.column(), index.row()));
    if (role == Qt::BackgroundRole && Fixed(index)) return QApplication::palette().color(QPalette::Button);
    return {};
}

bool TStringGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!InGrid(index) || role != Qt::EditRole || !Grid_.CanEdit) return false;
    Grid_.Cell(index.column(), index.row()) = value.toString().toStdString();
    emit dataChanged(index, index);
    if (CellEdited) CellEdited();
    return true;
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (InGrid(index) && !Fixed(index) && Grid_.CanEdit) flags |= Qt::ItemIsEditable;
    return flags;
}

void TStringGridModel::Reload() {
    beginResetModel();
    endResetModel();
}

// --- The window ---

TformTableEdit::TformTableEdit() : sgTable_(new QTableView(this)) {
    setWindowTitle(QStringLiteral("Table"));
    resize(kWidth, kHeight);
    sgTable_->setModel(&Model_);
    sgTable_->horizontalHeader()->hide();
    sgTable_->verticalHeader()->hide();
    sgTable_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    auto* menuBar = new QMenuBar(this);
    QMenu* edit = menuBar->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")), this, [this] { Cut(); });
    edit->addAction(QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")), this, [this] { Copy(); });
    edit->addAction(QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), this, [this] { Paste(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menuBar);
    layout->addWidget(sgTable_);
    Model_.CellEdited = [this] {
        if (Attached_) WriteBack();
    };
}

void TformTableEdit::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

// Attaching again follows a refill from script: the view reads the grid anew.
void TformTableEdit::SetCellEditHandlerAttached(bool attached) {
    Attached_ = attached;
    if (attached) Model_.Reload();
}

void TformTableEdit::ShowAndFocus() {
    Model_.Reload();
    show();
    raise();
    activateWindow();
    sgTable_->setFocus();
}

void TformTableEdit::SetShown(bool shown) {
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setVisible(shown);
}

void TformTableEdit::SetGridShown(bool shown) {
    Model_.Reload();
    sgTable_->setVisible(shown);
}

void TformTableEdit::WriteBack() {
    if (gSimulator == nullptr) return;
    TAtom* atom = FindAtomByID(gSimulator->Handler.MainRoot, TableAtomID_);
    if (atom != nullptr && atom->Table) atom->Table->FromGrid(Grid_);
}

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

void TformTableEdit::Copy() {
    QApplication::clipboard()->setText(QString::fromStdString(SelectionText(Grid_, Selection())));
}

void TformTableEdit::Cut() {
    Copy();
    ClearSelection(Grid_, Selection());
    Model_.Reload();
    WriteBack();
}

void TformTableEdit::Paste() {
    const TGridRect selection = Selection();
    if (selection.Left < 0 || selection.Top < 0) return;
    PasteCharacters(Grid_, selection, QApplication::clipboard()->text().toStdString());
    Model_.Reload();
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
