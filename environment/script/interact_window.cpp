/*
 * Builds two windows: a tabbed console that runs script text and shows its numeric and text
 * result, and a small window with an atom's name, picture and information text. In the console a
 * run reads the current page's editor, passes one statement to gInterpreter and leaves both
 * results on the page widget as properties; the two fields at the top are refilled from these
 * after a run and on a change of tab. The menu must be built before the first page, because adding
 * a page sets the state of its close command. The atom window keeps no atom: its help command
 * works from the name in the label.
 */
#include "environment/script/interact_window.h"
#include "platform/qt_text.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "environment/main/window_fit.h"
#include "environment/resources/resource_previews.h"
#include "environment/script/script_editor.h"
#include "kernel/base/general_routines.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/program_folder.h"
#include "kernel/script/interpreter.h"
#include "kernel/script/script_prepare.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom.h"
#include "platform/form_placement.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

// Names of the dynamic properties that hold a page's last results. A page that has not run yet has
// neither, and property() then gives an invalid QVariant whose text is empty, so the fields go
// blank for it.
const char* const kLastValue = "LastValue";
const char* const kLastText = "LastText";
constexpr int kTextExecute = 2904;
constexpr int kTextOneStatement = 2918;

// The page runs one statement as user-event code: Text becomes that statement, a ";" after it
// dropped. False when Text holds more than one statement.
bool OneStatement(std::string& text) {
    std::vector<std::string> statements;
    SplitStatements(statements, text, "");
    // Pieces that prepare to nothing do not count, so an empty piece beside the one real statement
    // does not make the text look like two.
    std::erase_if(statements, [](const std::string& statement) {
        std::string prepared;
        PrepareScriptText(statement, prepared);
        return prepared.empty();
    });
    if (statements.size() > 1) return false;
    // With no statement left the text stays as it was and the answer is still true: the caller
    // then passes the original text to the interpreter.
    if (statements.size() == 1) text = statements.front();
    return true;
}

// The picture of a 2D icon: its preview, else its file at most 100 pixels on a side; none for no icon.
QImage IconImage(std::int32_t iconId) {
    const R2DIcon* icon = Views().Icons2D().Get(iconId);
    if (icon == nullptr) return {};
    if (QImage preview = BitmapImage(icon->Preview); !preview.isNull()) return preview;
    const QImage picture(Q(icon->FileName));
    constexpr int kSide = 100;
    // An unreadable file gives a null image of size 0 x 0, which passes this test and goes back as
    // it is. A picture of 400 x 200 is scaled to 100 x 50; a smaller one is not enlarged.
    if (picture.width() <= kSide && picture.height() <= kSide) return picture;
    return picture.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

TformInteract::TformInteract() {
    setWindowTitle(QStringLiteral("Interact"));
    CloseOnEscape(*this);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* stType = new QLabel(QStringLiteral("String"));
    top->addWidget(stType);
    edInput_ = new QLineEdit;
    top->addWidget(edInput_);
    auto* stValue = new QLabel(QStringLiteral("Value"));
    top->addWidget(stValue);
    edValue_ = new QLineEdit;
    edValue_->setReadOnly(true);
    edValue_->setToolTip(QStringLiteral("Result is displayed here"));
    top->addWidget(edValue_);
    auto* execute = new QPushButton(QStringLiteral("E&xecute"));
    execute->setDefault(true);
    execute->setToolTip(QStringLiteral("Press this button to execute the contents of the above box"));
    top->addWidget(execute);
    layout->addLayout(top);
    NumberTexts({{this, 2902}, {stType, 2906}, {stValue, 2908}, {execute, 2910}});
    PageControl1_ = new QTabWidget;
    layout->addWidget(PageControl1_);
    connect(execute, &QPushButton::clicked, this, [this] { ExecutePage(); });
    // Adding the first tab already emits this signal, so both result fields have to exist before
    // NewPage is called below.
    connect(PageControl1_, &QTabWidget::currentChanged, this, [this] {
        ShowPageResults();
        FocusPage();
    });
    BuildPopupMenu();
    PageControl1_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PageControl1_->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu's commands work on the current page, so the tab under the mouse is made current
        // first. Beside the tabs tabAt gives -1, and the page stays as it is.
        const int tab = PageControl1_->tabBar()->tabAt(at);
        if (tab >= 0) PageControl1_->setCurrentIndex(tab);
        PopupMenu1_->exec(PageControl1_->tabBar()->mapToGlobal(at));
    });
    RestoreFormPlacement(*this, "formInteract");
    // NewPage increments before it uses the number, so starting from 0 gives the first page the
    // caption "1".
    PageCounter_ = 0;
    NewPage();
    TranslateForm(this);
}

TformInteract::~TformInteract() {
    SaveFormPlacement(*this, "formInteract");
}

// The page commands keep their keys anywhere in the window, not only while the menu is open.
void TformInteract::BuildPopupMenu() {
    PopupMenu1_ = new QMenu(this);
    QAction* added = PopupMenu1_->addAction(QStringLiteral("New Page"), QKeySequence(Qt::CTRL | Qt::Key_N), this,
                                            [this] { NewPage(); });
    addAction(added);
    DeletePage1_ = PopupMenu1_->addAction(QStringLiteral("Close Page"), QKeySequence(Qt::CTRL | Qt::Key_F4), this,
                                          [this] { DeletePage(); });
    addAction(DeletePage1_);
    PopupMenu1_->addSeparator();
    QAction* caption = PopupMenu1_->addAction(QStringLiteral("Edit Caption"), this, [this] { EditCaption(); });
    NumberTexts({{added, 2912}, {DeletePage1_, 2914}, {caption, 2916}});
}

// The cast relies on NewPage, which puts TScriptEditor widgets into the tabs; a tab of another
// type would break it here and in Editor. Without a page currentWidget is null and nothing
// happens.
void TformInteract::FocusPage() {
    if (auto* page = static_cast<TScriptEditor*>(PageControl1_->currentWidget())) page->SetFocus();
}

void TformInteract::changeEvent(QEvent* event) {
    // Qt sends ActivationChange on losing activation as well, hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FocusPage();
    QWidget::changeEvent(event);
}

// The page must be the index of an existing tab: outside that range widget() gives null, and the
// result here is a reference.
TQ7ScriptEditor& TformInteract::Editor(int page) {
    return static_cast<TScriptEditor*>(PageControl1_->widget(page))->Editor();
}

// A page is a script editor whose context menu ends with Execute (F5).
void TformInteract::NewPage() {
    // Created without a parent; addTab below hands the page over to the tab widget.
    auto* page = new TScriptEditor(nullptr, 1, true);
    TQ7ScriptEditor& editor = page->Editor();
    editor.ContextMenu()->addSeparator();
    QAction* run = editor.ContextMenu()->addAction(Q(GetLangText(kTextExecute)));
    run->setShortcut(QKeySequence(Qt::Key_F5));
    // With this context and the action added to the editor itself, F5 works while that page's
    // editor has the focus, and not merely from the open menu.
    run->setShortcutContext(Qt::WidgetShortcut);
    editor.addAction(run);
    connect(run, &QAction::triggered, this, [this] { ExecutePage(); });
    // The counter is not lowered when a page closes, so default captions do not repeat: after
    // pages 1, 2 and 3, closing 2 and adding one gives 4.
    PageControl1_->addTab(page, QString::number(++PageCounter_));
    PageControl1_->setCurrentWidget(page);
    DeletePage1_->setEnabled(PageControl1_->count() > 1);
    FocusPage();
}

void TformInteract::DeletePage() {
    // Tested here as well as by disabling the menu command, since DeletePage can be called
    // directly.
    if (PageControl1_->count() <= 1) return;
    if (Environment().AskWarning("Are you sure you want to close this page?", TQuestionButtons::YesNo) != TAnswer::Yes)
        return;
    // The pointer is taken before removeTab, which makes another page current and does not delete
    // the removed widget; that is done separately.
    QWidget* page = PageControl1_->currentWidget();
    PageControl1_->removeTab(PageControl1_->currentIndex());
    delete page;
    DeletePage1_->setEnabled(PageControl1_->count() > 1);
    FocusPage();
}

void TformInteract::EditCaption() {
    std::string caption;
    // The question starts with an empty text, not with the present caption, and an empty answer
    // leaves the caption alone just as Cancel does.
    if (!Environment().InputQuery("Edit Caption", "Enter the new caption for the tab", caption) || caption.empty())
        return;
    PageControl1_->setTabText(PageControl1_->currentIndex(), Q(caption));
}

void TformInteract::ExecutePage() {
    QWidget* page = PageControl1_->currentWidget();
    if (page == nullptr || gInterpreter == nullptr) return;
    const TQ7ScriptEditor& editor = Editor(PageControl1_->currentIndex());
    // A QTextCursor gives line breaks as U+2029, which are turned into line feeds so that a
    // selection reads like the whole text does.
    const QString selected = editor.textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
    std::string text = (selected.isEmpty() ? editor.toPlainText() : selected).toStdString();
    // OneStatement also rewrites the text to the bare statement. On refusal the page keeps the
    // results of its previous run.
    if (!OneStatement(text)) {
        gInterpreter->ReportError(GetLangText(kTextOneStatement));
        return;
    }
    std::string result;
    const long double value = gInterpreter->ExecuteUserEvent(text, result);
    page->setProperty(kLastValue, Q(FormatShortest(value)));
    page->setProperty(kLastText, Q(result));
    ShowPageResults();
}

void TformInteract::ShowPageResults() {
    const QWidget* page = PageControl1_->currentWidget();
    if (page == nullptr) return;
    edValue_->setText(page->property(kLastValue).toString());
    edInput_->setText(page->property(kLastText).toString());
}

// Works by position: name[0] must be 'T' and name[4] '-'; the characters between are not checked.
// In "T023-x-Name" name[6] is a dash, so the first 5 characters and those from index 7 are joined
// to "T023-Name". "T023-x-" has just 7 characters and comes back unchanged, as nothing would
// follow the second dash.
std::optional<std::string> AtomHelpKeyword(const std::string& name) {
    if (name.size() < 5 || name[0] != 'T' || name[4] != '-') return std::nullopt;
    if (name.size() > 7 && name[6] == '-') return name.substr(0, 5) + name.substr(7);
    return name;
}

TformAtomInfo::TformAtomInfo() {
    setWindowTitle(QStringLiteral("Atom Information"));
    setWindowFlags(Qt::Tool);
    CloseOnEscape(*this);
    auto* layout = new QVBoxLayout(this);
    // The name and the information text stand on the tooltip colour.
    QPalette tooltip = palette();
    // The panel and its label paint with Window and WindowText, the text field with Base and Text,
    // so all four roles are set to cover both.
    tooltip.setColor(QPalette::Window, tooltip.color(QPalette::ToolTipBase));
    tooltip.setColor(QPalette::Base, tooltip.color(QPalette::ToolTipBase));
    tooltip.setColor(QPalette::WindowText, tooltip.color(QPalette::ToolTipText));
    tooltip.setColor(QPalette::Text, tooltip.color(QPalette::ToolTipText));
    pnTop_ = new QWidget;
    // Without this a plain child QWidget would not paint its own Window colour, and the parent's
    // would show through.
    pnTop_->setAutoFillBackground(true);
    pnTop_->setPalette(tooltip);
    layout->addWidget(pnTop_);
    auto* top = new QHBoxLayout(pnTop_);
    lbHelpItem_ = new QLabel(QStringLiteral("T023-Conveyor"));
    LetTextClip(*lbHelpItem_);
    imgHelpItem_ = new QLabel;
    imgHelpItem_->setAlignment(Qt::AlignCenter);
    auto* help = new QPushButton(QStringLiteral("&Help..."));
    top->addWidget(lbHelpItem_);
    top->addWidget(imgHelpItem_);
    top->addWidget(help);
    NumberTexts({{this, 1902}, {help, 1904}});
    TranslateForm(this);
    reHelpItem_ = new QPlainTextEdit;
    reHelpItem_->setReadOnly(true);
    reHelpItem_->setPalette(tooltip);
    reHelpItem_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(reHelpItem_);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
}

void TformAtomInfo::ShowAtom(const TAtom& atom) {
    lbHelpItem_->setText(Q(atom.Name));
    // For an atom without a picture the image is null, and the null pixmap made from it clears the
    // picture of the atom shown before.
    imgHelpItem_->setPixmap(QPixmap::fromImage(IconImage(atom.Icon)));
    reHelpItem_->setPlainText(Q(atom.Rare().Info));
}

void TformAtomInfo::ShowHelp() {
    // The label is the source of the keyword, so any change to how the name is displayed there
    // changes the help topic too. A name not of the expected form opens "INDEX".
    const std::optional<std::string> keyword = AtomHelpKeyword(lbHelpItem_->text().toStdString());
    Environment().ShowHelp(ProgramFolder() + "Help/KQ HELP.HLP", keyword.value_or("INDEX"));
}

} // namespace kq
