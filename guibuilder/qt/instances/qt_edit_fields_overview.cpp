/*
 * Shows a list of edit fields and, below a set of read-only edits, the details of the one
 * selected. ShowFields copies the definitions and fills the list, and each change of the current
 * item leads to ShowDetails, which looks the definition up in that copy. Every item carries its
 * definition's number, counted from 1, because the list's order need not be that of the
 * definitions.
 */
#include "guibuilder/qt/instances/qt_edit_fields_overview.h"
#include "guibuilder/qt/editors/qt_text.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "kernel/services/edit_fields_overview.h"
#include "platform/form_placement.h"
#include "platform/window_translation.h"

namespace kq::gui {

namespace {

// Saving and restoring the placement have to use the same name, or the window would not find its
// stored position.
constexpr const char* kFormName = "formEditFields";

} // namespace

TQtEditFieldsOverview::TQtEditFieldsOverview() {
    setWindowFlags(Qt::Tool);
    setWindowTitle("Edit Fields Overview");
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The fields' labels, numbered from 11704 on.
    int tag = 11704;
    // The tag grows by two per row, from 11704 for the caption to 11716 for the decimals. The
    // order of the labels fixes the order of Edits_, which ShowDetails relies on.
    for (const char* label : {"Caption:", "Read:", "Write:", "Minimum:", "Maximum:", "Type:", "Decimals:"}) {
        auto* edit = new QLineEdit;
        edit->setReadOnly(true);
        form->addRow(LabelWithTag(label, tag), edit);
        tag += 2;
        Edits_.push_back(edit);
    }
    column->addLayout(form);
    List_ = new QTreeWidget;
    List_->setHeaderLabels({"Edit Fields"});
    List_->setRootIsDecorated(false);
    column->addWidget(List_, 1);
    Info_ = new QPlainTextEdit;
    Info_->setReadOnly(true);
    column->addWidget(Info_);
    connect(List_, &QTreeWidget::currentItemChanged, this, [this] { ShowDetails(); });
    resize(360, 420);
    // Runs after resize, so that a stored placement can replace the default size.
    RestoreFormPlacement(*this, kFormName);
    SetHelpContext(*this, 11702);
    SetRowBuddies(*this);
    TranslateForm(this);
}

void TQtEditFieldsOverview::hideEvent(QHideEvent* event) {
    SaveFormPlacement(*this, kFormName);
    QWidget::hideEvent(event);
}

void TQtEditFieldsOverview::ShowFields(const EditFields& fields) {
    Definitions_ = fields.Definitions();
    // Clearing and refilling would otherwise set off ShowDetails in the middle of the rebuild. The
    // block lasts to the end of the method, so selecting the first item is silent too and
    // ShowDetails is called directly.
    const QSignalBlocker quiet(List_);
    List_->clear();
    for (int number : EditFieldsByName(Definitions_)) {
        auto* item = new QTreeWidgetItem(List_, {ToQt(Definitions_[static_cast<std::size_t>(number - 1)].Name)});
        item->setData(0, Qt::UserRole, number);
    }
    show();
    raise();
    if (List_->topLevelItemCount() > 0) List_->setCurrentItem(List_->topLevelItem(0));
    ShowDetails();
}

void TQtEditFieldsOverview::ShowDetails() {
    const QTreeWidgetItem* item = List_->currentItem();
    // There is no current item when the list is empty, and ShowFields calls this method in that
    // case as well.
    if (item == nullptr) return;
    const TEfi& definition = Definitions_.at(static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt() - 1));
    const TEditFieldDetails details = DescribeEditField(definition);
    // The order has to match the labels made in the constructor, as text i goes into edit i.
    const std::string* texts[] = {&details.Caption, &details.Read,  &details.Write,   &details.Minimum,
                                  &details.Maximum, &details.Type, &details.Decimals};
    for (std::size_t i = 0; i < Edits_.size(); ++i) Edits_[i]->setText(ToQt(*texts[i]));
    Info_->setPlainText(ToQt(details.Info));
}

QString TQtEditFieldsOverview::Shown(int edit) const {
    return Edits_.at(static_cast<std::size_t>(edit))->text();
}

// The window is made at the first call, which needs a running QApplication, and is reused from
// then on. It is never deleted, so closing it only hides it.
TQtEditFieldsOverview& EditFieldsOverviewWindow() {
    static auto* window = new TQtEditFieldsOverview;
    return *window;
}

} // namespace kq::gui
