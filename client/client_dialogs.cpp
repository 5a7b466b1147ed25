/*
 * Shows the client's questions and error reports as modal Qt dialogs, each holding up its caller
 * until the user has answered.
 */
#include "client_dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

QString TQtClientDialogs::AskMachineName(QWidget* owner) {
    // The success flag of getText is not requested, so confirming an empty box looks like
    // cancelling.
    return QInputDialog::getText(owner, QStringLiteral("ActiveX"), QStringLiteral("Enter a machine name:"));
}

// The file must exist; read-only choices are not offered, the dialog can be sized.
QString TQtClientDialogs::ChooseFile(QWidget* owner, const QString& filter) {
    QFileDialog dialog(owner, QString(), QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // Completes a name typed without an extension.
    dialog.setDefaultSuffix(QStringLiteral("mod"));
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void TQtClientDialogs::ShowError(QWidget* owner, const QString& text) {
    QMessageBox::critical(owner, QStringLiteral("Tavroclient"), text);
}
