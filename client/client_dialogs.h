#pragma once
// The questions the client window asks: the machine name, a file to open, and the report of an error.
// The window asks through this interface, so that tests answer without a person.

#include <QString>

class QWidget;

class TClientDialogs {
public:
    virtual ~TClientDialogs() = default;
    // The machine name typed into the input box; empty when cancelled.
    virtual QString AskMachineName(QWidget* owner) = 0;
    // The file chosen in the open dialog with Filter ("Description (*.ext)"); empty when cancelled.
    virtual QString ChooseFile(QWidget* owner, const QString& filter) = 0;
    virtual void ShowError(QWidget* owner, const QString& text) = 0;
};

// The dialogs on the screen.
class TQtClientDialogs : public TClientDialogs {
public:
    QString AskMachineName(QWidget* owner) override;
    QString ChooseFile(QWidget* owner, const QString& filter) override;
    void ShowError(QWidget* owner, const QString& text) override;
};
