/*
 * Builds a box with an accepting and a rejecting button and connects its signals to the dialog, so
 * that a click ends the dialog with that result.
 */
#include "environment/main/dialog_buttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "platform/window_translation.h"

namespace kq {

// The box has no parent yet; the caller must put it into the dialog's layout, which gives it an
// owner.
QDialogButtonBox* OkCancelButtons(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    NumberTexts({{ok, 10004}, {buttons->addButton("&Cancel", QDialogButtonBox::RejectRole), 10006}});
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

QDialogButtonBox* StandardOkCancelButtons(QDialog& dialog) {
    // The dialog owns this box from the start.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    NumberTexts({{buttons->button(QDialogButtonBox::Ok), 10008}, {buttons->button(QDialogButtonBox::Cancel), 10010}});
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

} // namespace kq
