#pragma once
// The Interact console: pages of Q7 Script, any part of which is executed at once with its numeric
// and text result shown; and the atom information window of the model tree.

#include <QWidget>

#include <optional>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace kq {

struct TAtom;
class TQ7ScriptEditor;

class TformInteract : public QWidget {
public:
    TformInteract();
    ~TformInteract() override;

    // Executes the selection of the active page, or its whole text, as user-event code.
    void ExecutePage();
    void NewPage();
    // Asks first; the last page cannot be closed.
    void DeletePage();
    void EditCaption();
    QTabWidget& Pages() { return *PageControl1_; }
    TQ7ScriptEditor& Editor(int page);
    QLineEdit& ValueField() { return *edValue_; }
    QLineEdit& TextField() { return *edInput_; }

    // The tab bar's menu: New Page (Ctrl+N), Close Page (Ctrl+F4, disabled with one page), Edit Caption.
    QMenu& PopupMenu() { return *PopupMenu1_; }

protected:
    // Activation gives the active page's editor the focus.
    void changeEvent(QEvent* event) override;

private:
    void BuildPopupMenu();
    void ShowPageResults();
    void FocusPage();

    QLineEdit *edInput_ = nullptr, *edValue_ = nullptr;
    QTabWidget* PageControl1_ = nullptr;
    QMenu* PopupMenu1_ = nullptr;
    QAction* DeletePage1_ = nullptr;
    int PageCounter_ = 1;
};

// The help keyword of an atom name of the form "T023-Conveyor" ("T023-x-Name" gives "T023-Name");
// nothing for other names, which open the help contents.
std::optional<std::string> AtomHelpKeyword(const std::string& name);

class TformAtomInfo : public QWidget {
public:
    TformAtomInfo();
    void ShowAtom(const TAtom& atom);
    void ShowHelp();
    QLabel& NameLabel() { return *lbHelpItem_; }
    QLabel& IconPicture() { return *imgHelpItem_; }
    QWidget& TopPanel() { return *pnTop_; }
    QPlainTextEdit& InfoText() { return *reHelpItem_; }

private:
    QWidget* pnTop_ = nullptr;
    QLabel *lbHelpItem_ = nullptr, *imgHelpItem_ = nullptr;
    QPlainTextEdit* reHelpItem_ = nullptr;
};

} // namespace kq
