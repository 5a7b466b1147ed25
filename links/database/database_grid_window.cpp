/*
 * Shows the form's data set in a table view and turns navigator clicks into row moves, edits and
 * model calls. A click runs through Navigate, which reports exceptions in a message box and then
 * sets the buttons' enabled state again. Showing or hiding the window informs the form, which
 * calls back into DataSetReset to fill or empty the model. The delegate tells the grid about each
 * editor it creates, so that Post and Cancel can finish an edit that is still open.
 */
#include "links/database/database_grid_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "links/database/data_set_model.h"
#include "links/database/form_database.h"

namespace kq::links {

namespace {

constexpr int kGridMessageError = 3;

struct TNavigateButtonText {
    const char* Glyph;
    const char* Hint;
};
// ORDER: TNavigateButton.
constexpr TNavigateButtonText kNavigateButtons[kNavigateButtonCount] = {
    {"|\u25C0", "First record"}, {"\u25C0", "Prior record"},  {"\u25B6", "Next record"},
    {"\u25B6|", "Last record"},  {"+", "Insert record"},      {"\u2212", "Delete record"},
    {"\u25B2", "Edit record"},   {"\u2714", "Post edit"},     {"\u2716", "Cancel edit"},
    {"\u27F3", "Refresh data"},
};

// Notes the editor it makes, so that the navigator can post or cancel it.
class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TDbGrid& grid) : QStyledItemDelegate(&grid), Grid_(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        Grid_.NoteEditor(editor);
        return editor;
    }

private:
    TDbGrid& Grid_;
};

} // namespace

TDbGrid::TDbGrid(QWidget* parent) : QTableView(parent) {
    // A view does not take ownership of its delegate; the delegate's constructor makes the grid
    // its parent, which deletes it.
    setItemDelegate(new TGridDelegate(*this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TDbGrid::PostEditor() {
    if (Editor_.isNull()) return;
    QWidget* editor = Editor_;
    // Cleared before the commit, because writing to the model can open a message box; a nested
    // call then finds no editor and returns.
    Editor_.clear();
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TDbGrid::CancelEditor() {
    if (Editor_.isNull()) return;
    QWidget* editor = Editor_;
    Editor_.clear();
    // No commitData precedes this, so the text typed in the editor is dropped and the cell keeps
    // its value.
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

TDatabaseGridWindow::TDatabaseGridWindow(TformDatabase& form)
    : QWidget(nullptr, Qt::Window), Form_(form), Model_(new TDataSetModel(form.DataSet())), Grid_(new TDbGrid(this)) {
    setObjectName(QStringLiteral("formDatabase"));
    setWindowTitle(QStringLiteral("Database"));
    // The model is created without a parent in the initializer list; from here the window owns it.
    Model_->setParent(this);
    Grid_->setObjectName(QStringLiteral("dbgKQ"));
    Grid_->setModel(Model_);
    Grid_->verticalHeader()->setDefaultSectionSize(Grid_->fontMetrics().height() + 6);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // MakeNavigator fills Buttons_, which UpdateButtons dereferences at the end of this
    // constructor, so it has to run first.
    layout->addWidget(MakeNavigator());
    layout->addWidget(Grid_, 1);
    resize(560, 360);
    UpdateButtons();
}

TDatabaseGridWindow::~TDatabaseGridWindow() = default;

QWidget* TDatabaseGridWindow::MakeNavigator() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* bar = new QHBoxLayout(panel);
    bar->setContentsMargins(4, 4, 4, 4);
    bar->setSpacing(1);
    bar->addStretch(1);
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        auto* button = new QToolButton(panel);
        button->setText(QString::fromUtf8(kNavigateButtons[i].Glyph));
        button->setToolTip(QString::fromUtf8(kNavigateButtons[i].Hint));
        button->setFixedSize(26, 24);
        const auto which = static_cast<TNavigateButton>(i);
        connect(button, &QToolButton::clicked, this, [this, which] { Navigate(which); });
        bar->addWidget(button);
        Buttons_[static_cast<std::size_t>(i)] = button;
    }
    return panel;
}

void TDatabaseGridWindow::DataSetReset(bool enabled) {
    Model_->Reset(enabled);
    // The reset has cleared the current cell, so the first row is selected anew. A disabled model
    // has no rows to select.
    if (enabled) ShowRow(0);
    UpdateButtons();
}

void TDatabaseGridWindow::CellsChanged() {
    Model_->CellsChanged();
}

void TDatabaseGridWindow::ShowRow(int row) {
    // Besides having nothing to select, an empty model would give std::clamp an upper bound of -1,
    // below its lower bound of 0.
    if (Model_->rowCount() == 0) return;
    const int column = std::max(0, Grid_->currentIndex().column());
    // With 5 rows, Prior on row 0 asks for -1 and stays on 0, and Next on row 4 asks for 5 and
    // stays on 4.
    Grid_->setCurrentIndex(Model_->index(std::clamp(row, 0, Model_->rowCount() - 1), column));
}

void TDatabaseGridWindow::Navigate(TNavigateButton button) {
    try {
        NavigateOrThrow(button);
    } catch (const std::exception& error) {
        Environment().ShowMessageBox(error.what(), kGridMessageError);
    }
    UpdateButtons();
}

void TDatabaseGridWindow::NavigateOrThrow(TNavigateButton button) {
    // Read before the action, since a model reset loses the current cell; several cases below use
    // it to return to the same place. After deleting row 4 of 5 rows, ShowRow clamps it to 3.
    const int row = Grid_->currentIndex().isValid() ? Grid_->currentIndex().row() : 0;
    switch (button) {
    case TNavigateButton::First: return ShowRow(0);
    case TNavigateButton::Prior: return ShowRow(row - 1);
    case TNavigateButton::Next: return ShowRow(row + 1);
    case TNavigateButton::Last: return ShowRow(Model_->rowCount() - 1);
    case TNavigateButton::Insert:
        ShowRow(Model_->BeginInsert());
        return Grid_->edit(Grid_->currentIndex());
    case TNavigateButton::Delete:
        if (Model_->rowCount() > 0 && Environment().ConfirmOkCancel("Delete record?")) Model_->DeleteRow(row);
        return ShowRow(row);
    case TNavigateButton::Edit: return Grid_->edit(Grid_->currentIndex());
    case TNavigateButton::Post:
        // The open editor must be committed first, so that its text is in the pending row when
        // PostInsert stores it. In a stored row the commit itself writes the cell, and PostInsert
        // finds nothing pending.
        Grid_->PostEditor();
        Model_->PostInsert();
        return ShowRow(row);
    case TNavigateButton::Cancel:
        // The editor is closed before CancelInsert removes the row it may belong to.
        Grid_->CancelEditor();
        Model_->CancelInsert();
        return ShowRow(row);
    case TNavigateButton::Refresh:
        Grid_->CancelEditor();
        Model_->Refresh();
        return ShowRow(row);
    }
}

void TDatabaseGridWindow::UpdateButtons() {
    // The column count is 0 both while the model is disabled and when the data set has no fields,
    // so one test covers both.
    const bool active = Model_->columnCount() > 0;
    const bool editable = active && Form_.DataSet().Editable();
    for (auto which : {TNavigateButton::First, TNavigateButton::Prior, TNavigateButton::Next, TNavigateButton::Last,
                       TNavigateButton::Refresh})
        Button(which)->setEnabled(active);
    for (auto which : {TNavigateButton::Insert, TNavigateButton::Delete, TNavigateButton::Edit,
                       TNavigateButton::Post, TNavigateButton::Cancel})
        Button(which)->setEnabled(editable);
}

void TDatabaseGridWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // FormShow marks the form as shown and resets the model as enabled, which makes the rows
    // appear.
    Form_.FormShow();
}

void TDatabaseGridWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The reset that follows disables the model, so hiding the window also discards an insert that
    // was not posted.
    Form_.FormHide();
}

} // namespace kq::links
