#pragma once
// The text editor window (gFormTextEditor): several files at once, one per tab page, script files
// in a script page and other files in a rich-text page.

#include <QMainWindow>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "environment/script/text_page_editor.h"

class QAction;

namespace kq {

// One page: its editor, its file and its kind.
class teditpag : public QWidget {
public:
    explicit teditpag(bool rich);
    bool FRich;
    bool FScriptPage;
    std::string FFileName;
    TTextPageEditor& Editor() { return *Editor_; }

private:
    std::unique_ptr<TTextPageEditor> Editor_;
};

// How the window asks for a file to open or a name to save under, and for a printer: the file and
// print dialogs, unless a test answers them.
struct TTextEditorDialogs {
    // The file chosen, nothing when cancelled.
    std::function<std::optional<std::string>(const std::string& fileName, const std::string& filter)> OpenFile;
    std::function<std::optional<std::string>()> SaveFile;
    // True when printing goes ahead on Printer.
    std::function<bool(QPrinter& printer)> Print;
};

class TformTextEditor : public QMainWindow {
public:
    TformTextEditor();

    // Opens a page for FileName (loaded when it exists) and makes it the active one.
    void AddPage(const std::string& fileName, bool rich);
    // Takes the open dialog's file name and filter, shows the window and brings it to the front.
    void ShowEditor(const std::string& fileName, const std::string& filter);

    void filenew();
    void fileopen();
    // Save, Save As, Save All: false when cancelled or failed.
    bool DoSaveFile();
    bool filesaveas();
    bool filesaveall();
    // Close: false when cancelled; Close All: false when any close was cancelled.
    bool doclosefile();
    bool docloseall();
    void fileprint();

    // False (after an information box) when no page is active.
    bool CheckActivePage();
    void setactivepage(teditpag* page);
    void EnableFileCommands(bool on);

    teditpag* FPage = nullptr;
    int PageCount() const { return PageControl1->count(); }
    teditpag* Page(int index) const;
    TTextEditorDialogs& Dialogs() { return Dialogs_; }

protected:
    // checktextedclose: the window closes (hides) only when every page closed.
    void closeEvent(QCloseEvent* event) override;

private:
    void MakeMenu();
    void dochangeactivepage();
    // The save dialog's name for the active page; false when cancelled.
    bool AskFileName();
    void SetPageFile(teditpag& page, const std::string& fileName);

    QTabWidget* PageControl1;
    std::vector<QAction*> FileCommands_;
    TTextEditorDialogs Dialogs_;
    std::string OpenFileName_, OpenFilter_;
};

} // namespace kq
