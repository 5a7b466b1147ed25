#pragma once
// The OK and Cancel buttons of a modal dialog, wired to its accept and reject, their texts numbered
// in the language catalogue.

#include <QDialog>
#include <QDialogButtonBox>

namespace kq {

// "&OK" (default) and "&Cancel".
QDialogButtonBox* OkCancelButtons(QDialog& dialog);
// Qt's own OK and Cancel buttons.
QDialogButtonBox* StandardOkCancelButtons(QDialog& dialog);

} // namespace kq
