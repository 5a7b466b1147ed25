// Tavroclient: a small window that drives kq through its automation object.

#include <QApplication>

#include "client_dialogs.h"
#include "main_form.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavroclient"));
    TQtClientDialogs dialogs;
    TformMain formMain(dialogs);
    formMain.show();
    return QApplication::exec();
}
