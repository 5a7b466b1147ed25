/*
 * Edits several text files in the tabs of one window. FPage is the page that the file commands act
 * on; dochangeactivepage sets it from the current tab, so a command for another page must first
 * make that page active. Pages are loaded, saved and printed through their page editor, whatever
 * kind it is, and failures arrive as ETextPageFile and are shown as errors. Closing the window
 * closes page after page and is refused as soon as one stays open.
 */
#include "environment/script/text_editor_window.h"
#include "platform/qt_text.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QPrintDialog>
#include <QStatusBar>
#include <QVBoxLayout>

#include <filesystem>

#include "environment/results/chart_window.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

constexpr int kNewFileText = 5322, kNoPageText = 5323, kSaveChangesText = 5324, kCaptionText = 5302;
constexpr int kDefaultWidth = 640, kDefaultHeight = 480;

// Gives the name for the tab: scripts/a.txt becomes a.txt, and a name without a folder stays as it
// is.
QString WithoutFolder(const std::string& fileName) {
    return Q(std::filesystem::path(fileName).filename().string());
}

// The functions keep the parent pointer, so they must not be called after that window is gone. Qt
// reports a cancelled file dialog as an empty name, which becomes nullopt here.
TTextEditorDialogs StandardDialogs(QWidget* parent) {
    TTextEditorDialogs dialogs;
    dialogs.OpenFile = [parent](const std::string& fileName, const std::string& filter) -> std::optional<std::string> {
        const QString chosen = QFileDialog::getOpenFileName(parent, QString(), Q(fileName), FileDialogFilterOf(Q(filter)));
        if (chosen.isEmpty()) return std::nullopt;
        return chosen.toStdString();
    };
    dialogs.SaveFile = [parent]() -> std::optional<std::string> {
        const QString chosen = QFileDialog::getSaveFileName(parent);
        if (chosen.isEmpty()) return std::nullopt;
        return chosen.toStdString();
    };
    dialogs.Print = [parent](QPrinter& printer) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    return dialogs;
}

} // namespace

teditpag::teditpag(bool rich)
    : FRich(rich), FScriptPage(!rich), Editor_(rich ? MakeRichTextPageEditor() : MakeScriptPageEditor()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the widget a child of the page, yet a script page's widget is a member of
    // the object Editor_ owns. Editor_ is destroyed before the QWidget base deletes its children,
    // so the widget has left the page by then and is not deleted twice.
    layout->addWidget(Editor_->Widget());
}

TformTextEditor::TformTextEditor() : PageControl1(new QTabWidget(this)), Dialogs_(StandardDialogs(this)) {
    setWindowTitle("Editor");
    SetHelpContext(*this, kCaptionText);
    setCentralWidget(PageControl1);
    // Called for its effect: QMainWindow creates the status bar on the first call.
    statusBar();
    // Has to come before EnableFileCommands, which works on the list filled here.
    MakeMenu();
    resize(kDefaultWidth, kDefaultHeight);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { dochangeactivepage(); });
    EnableFileCommands(false);
    TranslateForm(this);
}

void TformTextEditor::MakeMenu() {
    QMenu* file = menuBar()->addMenu("&File");
    QAction* newFile = file->addAction("&New", this, [this] { filenew(); });
    QAction* open = file->addAction("&Open", this, [this] { fileopen(); });
    // These commands need a page and are disabled without one; New, Open and Exit stay out of the
    // list. NumberTexts below picks them by position, 0 for Save up to 5 for Print, so a command
    // put in between shifts the numbers after it.
    FileCommands_ = {
        file->addAction("&Save", this, [this] { DoSaveFile(); }),
        file->addAction("Save &As", this, [this] { filesaveas(); }),
        file->addAction("Save A&ll", this, [this] { filesaveall(); }),
        file->addAction("&Close", this, [this] { doclosefile(); }),
        file->addAction("Cl&ose All", this, [this] { docloseall(); }),
    };
    file->addSeparator();
    FileCommands_.push_back(file->addAction("&Print", this, [this] { fileprint(); }));
    file->addSeparator();
    QAction* exit = file->addAction("Exit", this, [this] { close(); });
    NumberTexts({{file->menuAction(), 5304}, {newFile, 5306}, {open, 5308}, {FileCommands_[0], 5310},
                 {FileCommands_[1], 5312}, {FileCommands_[2], 5314}, {FileCommands_[3], 5316}, {FileCommands_[4], 5318},
                 {FileCommands_[5], 5320}, {exit, 5326}});
}

void TformTextEditor::EnableFileCommands(bool on) {
    for (QAction* action : FileCommands_)
        action->setEnabled(on);
}

teditpag* TformTextEditor::Page(int index) const {
    return static_cast<teditpag*>(PageControl1->widget(index));
}

void TformTextEditor::SetPageFile(teditpag& page, const std::string& fileName) {
    page.FFileName = fileName;
    PageControl1->setTabText(PageControl1->indexOf(&page), WithoutFolder(fileName));
}

// A name that is no existing file gives an empty page under that name, which is how New works.
// After a failed load the page also stays, once the error has been shown.
void TformTextEditor::AddPage(const std::string& fileName, bool rich) {
    auto* page = new teditpag(rich);
    FPage = page;
    PageControl1->addTab(page, QString());
    std::error_code error;
    // The error_code overload returns false instead of throwing when the name cannot be examined.
    if (std::filesystem::is_regular_file(fileName, error)) {
        try {
            page->Editor().LoadFile(fileName);
        } catch (const ETextPageFile& failure) {
            Environment().ShowError(failure.what());
        }
    }
    SetPageFile(*page, fileName);
    setactivepage(page);
    EnableFileCommands(true);
    // Comes last so that setting up the page does not count as an edit and closing it untouched
    // asks nothing.
    page->Editor().SetModified(false);
}

void TformTextEditor::ShowEditor(const std::string& fileName, const std::string& filter) {
    // Only remembered here: the name and filter are what the next Open command offers, and no page
    // is added.
    OpenFileName_ = fileName;
    OpenFilter_ = filter;
    show();
    raise();
    activateWindow();
}

void TformTextEditor::filenew() {
    AddPage(GetLangText(kNewFileText), false);
}

void TformTextEditor::fileopen() {
    if (const auto chosen = Dialogs_.OpenFile(OpenFileName_, OpenFilter_)) AddPage(*chosen, false);
}

bool TformTextEditor::CheckActivePage() {
    if (FPage != nullptr) return true;
    Environment().ShowInformation(GetLangText(kNoPageText));
    return false;
}

// Needs an active page. The page takes the new name before anything is written and keeps it if the
// save then fails; on cancel the old name stays.
bool TformTextEditor::AskFileName() {
    const auto chosen = Dialogs_.SaveFile();
    if (!chosen) return false;
    SetPageFile(*FPage, *chosen);
    return true;
}

// A failed save keeps the page's modified mark and says why.
bool TformTextEditor::DoSaveFile() {
    if (!CheckActivePage()) return false;
    // A page still named by the new-file text has never been given a file, so a name is asked for
    // first; any other name is saved to directly.
    if (FPage->FFileName == GetLangText(kNewFileText) && !AskFileName()) return false;
    try {
        FPage->Editor().SaveFile(FPage->FFileName);
    } catch (const ETextPageFile& failure) {
        Environment().ShowError(failure.what());
        return false;
    }
    FPage->Editor().SetModified(false);
    return true;
}

bool TformTextEditor::filesaveas() {
    if (!CheckActivePage() || !AskFileName()) return false;
    return DoSaveFile();
}

bool TformTextEditor::filesaveall() {
    bool saved = true;
    for (int index = 0; index < PageCount(); ++index) {
        setactivepage(Page(index));
        // DoSaveFile stands first so that it runs even after an earlier failure: if page 1 of 3
        // fails, 2 and 3 are still saved and the result is false.
        saved = DoSaveFile() && saved;
    }
    return saved;
}

void TformTextEditor::dochangeactivepage() {
    FPage = static_cast<teditpag*>(PageControl1->currentWidget());
    if (FPage != nullptr) FPage->Editor().Widget()->setFocus();
    EnableFileCommands(FPage != nullptr);
}

void TformTextEditor::setactivepage(teditpag* page) {
    if (page != nullptr) PageControl1->setCurrentWidget(page);
    // setCurrentWidget sends no signal when the page is already current, so FPage, focus and
    // commands are brought up to date here.
    dochangeactivepage();
}

// A page whose save was cancelled or failed stays open, as after Cancel: its edits are not lost.
bool TformTextEditor::doclosefile() {
    if (!CheckActivePage()) return false;
    if (FPage->Editor().Modified()) {
        const std::string question = GetLangText(kSaveChangesText) + " " +
                                     PageControl1->tabText(PageControl1->indexOf(FPage)).toStdString();
        switch (Environment().AskConfirmation(question, TQuestionButtons::YesNoCancel)) {
        case TAnswer::Cancel:
            return false;
        case TAnswer::Yes:
            if (!DoSaveFile()) return false;
            break;
        // Answering No closes the page and drops its edits.
        default:
            break;
        }
    }
    // Removing the tab makes another one current, and the signal moves FPage to it; the page to
    // delete must be remembered first. removeTab does not delete the widget.
    teditpag* closing = FPage;
    PageControl1->removeTab(PageControl1->indexOf(closing));
    delete closing;
    // After the last page this passes null, which clears FPage and disables the file commands.
    setactivepage(static_cast<teditpag*>(PageControl1->currentWidget()));
    return true;
}

// Stops at the first page kept open: asking again about the same page would only repeat the question.
bool TformTextEditor::docloseall() {
    // The count is taken before closing starts. Each turn closes tab 0 and the rest move down, so
    // 3 pages take three turns.
    for (int pages = PageCount(); pages > 0; --pages) {
        setactivepage(Page(0));
        if (!doclosefile()) return false;
    }
    return true;
}

void TformTextEditor::fileprint() {
    if (!CheckActivePage()) return;
    QPrinter printer;
    printer.setDocName(Q(FPage->FFileName));
    if (Dialogs_.Print(printer)) FPage->Editor().Print(printer);
}

void TformTextEditor::closeEvent(QCloseEvent* event) {
    // Exit comes through here too, by way of close(). If a page is kept open the window stays, but
    // the pages closed before it are gone.
    if (docloseall())
        event->accept();
    else
        event->ignore();
}

} // namespace kq
