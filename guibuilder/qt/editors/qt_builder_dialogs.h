#pragma once
// The GUI builder's small modal windows: the password prompt, the order dialog, the information
// window of a form class, the list of all form classes, the event-code editor and the list editor.
// Each shows what guibuilder/core/design/builder_dialogs decides. They are shown through RunModal, which
// tests answer without an event loop of the dialog's own.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "guibuilder/core/design/builder_dialogs.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kq {
class TScriptEditor;
}

namespace kq::gui {

class TFormInspector;

// Shows Dialog modally and gives its result (QDialog::Accepted or Rejected). An empty runner, the
// program's, runs the dialog's own event loop.
using TModalRunner = std::function<int(QDialog& dialog)>;
void SetModalRunner(TModalRunner runner);
int RunModal(QDialog& dialog);

// A window made on first use and reused, freed before the application goes.
template <class Window> Window& ReusedWindow() {
    static QPointer<Window> window;
    if (!window) {
        window = new Window;
        qAddPostRoutine([] { delete window.data(); });
    }
    return *window;
}

// --- password prompt ---

class TPasswordForm : public QDialog {
public:
    explicit TPasswordForm(QWidget* parent = nullptr);
    ~TPasswordForm() override;
    // OK: takes the edit's text when it has 8 to 255 characters, else stays open without a word.
    void OKClick();
    std::string Entered;
    QLabel* PasswordLabel;
    QLineEdit* PasswordEdit;
    QPushButton* OK;
    QPushButton* Cancel;
};

// The accepted password; empty when the prompt was cancelled.
std::string AskPassword(QWidget* parent = nullptr);

// --- order dialog ---

class TOrderForm : public QDialog {
public:
    explicit TOrderForm(QWidget* parent = nullptr);
    void UpClick();
    void DownClick();
    QWidget* ListPanel;
    QLabel* OrderLabel;
    QListWidget* OrderList;
    QPushButton* UpButton;
    QPushButton* DownButton;
    QPushButton* OKButton;
    QPushButton* CancelButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend void EditOrder(TOrderForm&, TControlInfo*, int, const TOrderAccess&);
    void ShowEntries(int selected);
    TOrderList* Order_ = nullptr; // while the dialog is shown
    bool Centred_ = false;
};

// Lets the user reorder Container's children in Mode (creation, tab or page order).
void EditOrder(TOrderForm& form, TControlInfo* container, int mode, const TOrderAccess& access);

// --- information window ---

// A check box the user cannot change: it keeps the state set from the program and never looks
// pushed.
class TReadOnlyCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    void SetChecked(bool checked);

protected:
    bool hitButton(const QPoint&) const override { return false; }
    void nextCheckState() override {}
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Stored_ = false;
};

class TInformation : public QDialog {
public:
    TInformation(const TFormInformation& info, QWidget* parent = nullptr);
    QWidget* InfoPanel;
    TReadOnlyCheckBox* OpenBox;
    TReadOnlyCheckBox* RegisteredBox;
    QLabel* SourceLabel;
    QLineEdit* Source;
    QLabel* InstanceLabel;
    QListWidget* InstanceList;
    QPushButton* CloseButton;
};

// Shows the information window of a form class; Instances are the names of its live instances.
void ShowFormInformation(const TFormInfo& entry, const std::vector<std::string>& instances,
                         QWidget* parent = nullptr);

// --- list of all form classes ---

class TAllEditForms : public QDialog {
public:
    // InstancesOf gives the names of a form class's live instances for the Info button.
    TAllEditForms(TFormInspector& inspector,
                  std::function<std::vector<std::string>(const TFormInfo&)> instancesOf,
                  QWidget* owner = nullptr);
    // The entries the caller lists; shown by the next showing.
    void SetEntries(std::vector<TFormListEntry> entries);
    TFormInfo* SelectedForm() const;
    void SelectEntry(int row);
    void DeleteClick();
    void InfoClick();
    const TAllEditFormsList& List() const { return List_; }

    QWidget* Panel;
    QLabel* FormLabel;
    QListWidget* FormList;
    QPushButton* EditButton;
    QPushButton* DeleteButton;
    QPushButton* InfoButton;
    QPushButton* CancelButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Refresh();
    TFormInspector& Inspector_;
    std::function<std::vector<std::string>(const TFormInfo&)> InstancesOf_;
    TAllEditFormsList List_{{}};
    bool Centred_ = false;
};

// Shows the list with Entries; the form class to open after "&Edit", none after "Close".
TFormInfo* ShowAllEditForms(TAllEditForms& form, std::vector<TFormListEntry> entries);

// --- event-code editor ---

class TCodeEditorForm : public QDialog {
public:
    enum TResultState : int { kCreated = 0, kConfirmed = 1, kCancelled = 2 };
    explicit TCodeEditorForm(QWidget* parent = nullptr);
    // OK: closes when the code passes the script check, else shows the error box and stays.
    void OKClick();
    void CancelClick();
    TScriptEditor& Editor() { return *Editor_; }
    int ResultState = kCreated;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QLineEdit* Info;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TScriptEditor* Editor_;
    bool Centred_ = false;
};

// Edits the code of event EventName; true when the code went from empty to non-empty or back.
bool EditEventCode(TCodeEditorForm& form, const std::string& eventName, const std::string& infoText,
                   std::string& code);

// --- list editor ---

class TListEditorForm : public QDialog {
public:
    explicit TListEditorForm(QWidget* parent = nullptr);
    void UpdateLineCounter();
    QWidget* LinesPanel;
    QLabel* LinesText;
    QPlainTextEdit* ListItems;
    QPushButton* OKButton;
    QPushButton* CancelButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int LastCount_ = -1;
    bool Centred_ = false;
};

// The lines of a string-list property edited in the list editor; nothing when cancelled.
std::optional<std::string> EditStringList(TListEditorForm& form, const std::string& lines);

} // namespace kq::gui
