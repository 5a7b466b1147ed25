/*
 * Registers the form's grid window as the source of the database system window and, where a user
 * can see dialogs, gives the form a login dialog. The form calls that dialog while connecting, and
 * a false result stops the connect.
 */
#include "links/database/database_window_source.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>

#include "links/database/form_database.h"
#include "platform/system_window_sources.h"

namespace kq::links {

namespace {

bool HasDisplay() {
    const QString platform = QGuiApplication::platformName();
    // The name is empty while no GUI application exists; the two named platforms draw nothing on a
    // screen, so a modal dialog there would wait for an answer nobody can give.
    return !platform.isEmpty() && platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

// The login of a connect that asks for one: user name and password, the password hidden.
bool AskLogin(TConnectionTarget& target) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Database Login"));
    auto* layout = new QFormLayout(&dialog);
    auto* user = new QLineEdit(QString::fromStdString(target.User), &dialog);
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("Database:"), new QLineEdit(QString::fromStdString(target.Database), &dialog));
    layout->addRow(QStringLiteral("User Name:"), user);
    layout->addRow(QStringLiteral("Password:"), password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    // Target is written only after OK, so a cancelled login leaves it as it was.
    if (dialog.exec() != QDialog::Accepted) return false;
    target.User = user->text().toStdString();
    target.Password = password->text().toStdString();
    return true;
}

} // namespace

void ServeDatabaseWindow(TformDatabase* form) {
    if (form == nullptr) {
        SetSystemWindowSource(TSystemWindow::Database, {});
        return;
    }
    // The lambda keeps the bare pointer, so the form must outlive this registration or be
    // withdrawn with nullptr first.
    SetSystemWindowSource(TSystemWindow::Database, [form] { return form->Window(); });
    if (HasDisplay()) form->SetLoginDialog(AskLogin);
}

} // namespace kq::links
