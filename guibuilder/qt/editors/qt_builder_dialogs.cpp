/*
 * Builds the modal windows of the GUI builder and the functions that show them, moving text
 * between the core's strings and the Qt widgets with ToQt and FromQt. Each function fills its
 * window, hands it to RunModal, which blocks until there is a result, and then reads the outcome
 * back from the window or from the core object behind it. Windows passed in by reference are
 * reused, so text and pointers belonging to one showing are set before RunModal, and several are
 * emptied after it. Constructors create the widgets, number their texts with NumberTexts and then
 * call TranslateForm. The modal runner is shared by all these windows.
 */
#include "guibuilder/qt/editors/qt_builder_dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "builtins/script_execution.h"
#include "environment/script/script_editor.h"
#include "guibuilder/core/forms/form_definition.h"
#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/qt/editors/qt_frame_size.h"
#include "guibuilder/qt/editors/qt_password_edit.h"
#include "guibuilder/qt/editors/qt_text.h"
#include "kernel/base/general_routines.h"
#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "platform/window_translation.h"

namespace kq::gui {

namespace {

// The one runner of the program, kept in a function so that it exists by the time of its first
// use, even during static initialisation.
TModalRunner& ModalRunner() {
    static TModalRunner runner;
    return runner;
}

// The first showing centres a window on the desktop; later showings keep where the user left it.
void CentreOnFirstShow(QWidget& window, bool& centred) {
    if (centred) return;
    // Set before the screen is looked up, so a first showing without a primary screen also counts
    // and later ones leave the position alone.
    centred = true;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect desktop = screen->geometry();
    // The desktop's own left and top are added because a screen need not start at 0, 0. On a 1920
    // x 1080 desktop at the origin a 400 x 300 window goes to 760, 390.
    window.move(desktop.left() + (desktop.width() - window.width()) / 2,
                desktop.top() + (desktop.height() - window.height()) / 2);
}

// Qt makes push buttons in a dialog auto-default, so Enter would press whichever of them has the
// focus. Switching that off leaves Enter to the button explicitly made default, if there is one.
QPushButton* Button(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setAutoDefault(false);
    return button;
}

// The stretch comes first and takes up the spare width, which pushes the buttons to the right
// edge. The row has no parent yet; the layout it is added to takes ownership.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* button : buttons) row->addWidget(button);
    return row;
}

} // namespace

// Replaces the runner for all later RunModal calls. An empty function brings back the dialogs' own
// event loop.
void SetModalRunner(TModalRunner runner) {
    ModalRunner() = std::move(runner);
}

// Callers compare the result with QDialog::Accepted, so a runner that stands in for exec has to
// return the dialog codes too.
int RunModal(QDialog& dialog) {
    return ModalRunner() ? ModalRunner()(dialog) : dialog.exec();
}

// --- password prompt ---

TPasswordForm::TPasswordForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Password");
    PasswordLabel = new QLabel("Enter password:", this);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    MaskWithStars(*PasswordEdit);
    PasswordLabel->setBuddy(PasswordEdit);
    OK = Button("OK", this);
    OK->setDefault(true);
    Cancel = Button("Cancel", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PasswordLabel);
    layout->addWidget(PasswordEdit);
    layout->addLayout(ButtonRow({OK, Cancel}));
    connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    NumberTexts({{this, 11302}, {PasswordLabel, 11304}, {OK, 11306}, {Cancel, 11308}});
    TranslateForm(this);
}

// Overwrites an entry that nobody took over and empties the edit. After AskPassword has swapped
// the password out, Entered is already empty here.
TPasswordForm::~TPasswordForm() {
    Entered.assign(Entered.size(), '\0');
    PasswordEdit->clear();
}

// The check runs on the converted string, the same one the caller receives. A refused entry is
// dropped from Entered but stays in the edit, so the user can correct it.
void TPasswordForm::OKClick() {
    Entered = FromQt(PasswordEdit->text());
    if (!PasswordAcceptable(Entered)) {
        Entered.clear();
        return;
    }
    accept();
}

// An empty result can only mean that nothing was accepted, because OKClick refuses texts that are
// too short. The swap hands over the string and leaves the form with an empty one, so no second
// copy stays in Entered.
std::string AskPassword(QWidget* parent) {
    TPasswordForm form(parent);
    std::string password;
    if (RunModal(form) == QDialog::Accepted) password.swap(form.Entered);
    return password;
}

// --- order dialog ---

TOrderForm::TOrderForm(QWidget* parent) : QDialog(parent) {
    ListPanel = new QWidget(this);
    OrderLabel = new QLabel(ListPanel);
    OrderList = new QListWidget(ListPanel);
    OrderLabel->setBuddy(OrderList);
    UpButton = Button(QString(), ListPanel);
    DownButton = Button(QString(), ListPanel);
    UpButton->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    DownButton->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    auto* panel = new QGridLayout(ListPanel);
    panel->addWidget(OrderLabel, 0, 0);
    panel->addWidget(OrderList, 1, 0, 3, 1);
    panel->addWidget(UpButton, 1, 1);
    panel->addWidget(DownButton, 2, 1);
    OKButton = Button("OK", this);
    OKButton->setDefault(true);
    CancelButton = Button("Cancel", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListPanel, 1);
    layout->addLayout(ButtonRow({OKButton, CancelButton}));
    connect(UpButton, &QPushButton::clicked, this, [this] { UpClick(); });
    connect(DownButton, &QPushButton::clicked, this, [this] { DownClick(); });
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Its caption and label are the order's, set where it is used.
    NumberTexts({{OKButton, 11306}, {CancelButton, 11308}});
    TranslateForm(this);
}

void TOrderForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnFirstShow(*this, Centred_);
}

// Rebuilds the whole list from the order and then selects the given row. With no entries there is
// no row to select and currentRow gives -1, which UpClick and DownClick then pass on to the order.
void TOrderForm::ShowEntries(int selected) {
    OrderList->clear();
    if (Order_ == nullptr) return;
    for (const TOrderEntry& entry : Order_->Entries()) OrderList->addItem(ToQt(entry.Text));
    OrderList->setCurrentRow(selected);
}

// MoveUp changes the order and returns the row to select afterwards, so the selection follows what
// it reports and repeated clicks go on from there. DownClick works the same way with MoveDown.
void TOrderForm::UpClick() {
    if (Order_ != nullptr) ShowEntries(Order_->MoveUp(OrderList->currentRow()));
}

void TOrderForm::DownClick() {
    if (Order_ != nullptr) ShowEntries(Order_->MoveDown(OrderList->currentRow()));
}

// The clicks work on a local TOrderList, and Confirm is called on it only after OK. Without a
// container nothing is shown.
void EditOrder(TOrderForm& form, TControlInfo* container, int mode, const TOrderAccess& access) {
    if (container == nullptr) return;
    const TOrderCaptions captions = OrderCaptionsOf(mode);
    form.setWindowTitle(ToQt(captions.Caption));
    form.OrderLabel->setText(ToQt(captions.Label));
    TOrderList order(*container, mode, access);
    // The form borrows the local order for this showing only. The pointer has to be set before
    // ShowEntries, which fills nothing without it.
    form.Order_ = &order;
    form.ShowEntries(0);
    form.OrderList->setFocus();
    if (RunModal(form) == QDialog::Accepted) order.Confirm();
    // The order dies when this function returns while the form lives on for its next use, so the
    // pointer must not outlast this call.
    form.Order_ = nullptr;
    form.OrderList->clear();
}

// --- information window ---

void TReadOnlyCheckBox::SetChecked(bool checked) {
    Stored_ = checked;
    setChecked(checked);
}

// Mouse clicks are already shut out by hitButton. Space must be caught here, as the base class
// would draw the box pushed while the key is down. Other keys, such as those that move the focus,
// go on to the base class.
void TReadOnlyCheckBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) return; // the user cannot toggle it
    QCheckBox::keyPressEvent(event);
}

TInformation::TInformation(const TFormInformation& info, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Information");
    InfoPanel = new QWidget(this);
    // The boxes keep their places on the panel, above the rows the layout places.
    OpenBox = new TReadOnlyCheckBox(ToQt(GetLangText(7306)), InfoPanel);
    RegisteredBox = new TReadOnlyCheckBox(ToQt(GetLangText(7308)), InfoPanel);
    SourceLabel = new QLabel("Source:", InfoPanel);
    Source = new QLineEdit(InfoPanel);
    Source->setReadOnly(true);
    InstanceLabel = new QLabel("Instances:", InfoPanel);
    InstanceList = new QListWidget(InfoPanel);
    auto* panel = new QGridLayout(InfoPanel);
    // The 50 pixels at the top keep the layout's rows clear of the two check boxes, which are
    // placed by hand and end at 27 and 47.
    panel->setContentsMargins(8, 50, 8, 8);
    panel->addWidget(SourceLabel, 0, 0);
    panel->addWidget(Source, 0, 1);
    panel->addWidget(InstanceLabel, 1, 0, Qt::AlignTop);
    panel->addWidget(InstanceList, 1, 1);
    CloseButton = Button("&Close", this);
    CloseButton->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(InfoPanel, 1);
    layout->addLayout(ButtonRow({CloseButton}));
    // Tab order 0 and 2 on the panel: the first box, the source, the second box, the instances.
    QWidget::setTabOrder(OpenBox, Source);
    // Each call links one pair, so the chain has to be built from front to back, every call
    // starting with the widget the one before it ended with.
    QWidget::setTabOrder(Source, RegisteredBox);
    QWidget::setTabOrder(RegisteredBox, InstanceList);
    QWidget::setTabOrder(InstanceList, CloseButton);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    NumberTexts({{this, 11322}, {OpenBox, 7306}, {RegisteredBox, 7308}, {SourceLabel, 11324}, {InstanceLabel, 11326},
                 {CloseButton, 11328}});
    // Has to come before the boxes get their places below, since their size hints are measured
    // from the captions they have by then. An "Open" box with a hint of 60 grows from 49 to 60
    // pixels; with a hint of 40 it stays at 49.
    TranslateForm(this);
    // 49 and 81 pixels wide, or wider where the desktop's font needs more for the caption: cut off,
    // "Open" and "Registered" would read as other words.
    for (const auto& [box, place] :
         {std::pair{OpenBox, QRect(8, 10, 49, 17)}, std::pair{RegisteredBox, QRect(8, 30, 81, 17)}})
        box->setGeometry(place.adjusted(0, 0, std::max(0, box->sizeHint().width() - place.width()), 0));
    resize(320, 200);
    // Taken after the resize, so 320 x 200 is also the smallest size the user can drag the window
    // to.
    setMinimumSize(size());

    OpenBox->SetChecked(info.OpenInDesigner);
    OpenBox->setEnabled(info.OpenEnabled);
    RegisteredBox->SetChecked(info.Registered);
    for (const std::string& name : info.Instances) InstanceList->addItem(ToQt(name));
    Source->setText(ToQt(info.Source));
    Source->setEnabled(info.SourceEnabled);
}

// Without a parent the window belongs to the application's active window, so that it opens on top
// of it. It is built anew for each call and destroyed on return.
void ShowFormInformation(const TFormInfo& entry, const std::vector<std::string>& instances, QWidget* parent) {
    TInformation window(InformationOf(entry, instances), parent != nullptr ? parent : QApplication::activeWindow());
    RunModal(window);
}

// --- list of all form classes ---

TAllEditForms::TAllEditForms(TFormInspector& inspector,
                             std::function<std::vector<std::string>(const TFormInfo&)> instancesOf, QWidget* owner)
    : QDialog(owner, Qt::Tool), Inspector_(inspector), InstancesOf_(std::move(instancesOf)) {
    setSizeGripEnabled(true);
    setWindowTitle(ToQt(AllEditFormsCaption()));
    Panel = new QWidget(this);
    FormLabel = new QLabel(ToQt(AllEditFormsLabel("&List of ")), Panel);
    FormList = new QListWidget(Panel);
    FormLabel->setBuddy(FormList);
    auto* panel = new QVBoxLayout(Panel);
    panel->addWidget(FormLabel);
    panel->addWidget(FormList, 1);
    EditButton = Button("&Edit", this);
    EditButton->setDefault(true);
    // It has no caption and no text number, because SelectEntry sets its text to suit the selected
    // row.
    DeleteButton = Button(QString(), this);
    InfoButton = Button("&Info", this);
    CancelButton = Button("Close", this);
    // The buttons stand in a column beside the list, so that the window keeps its 280 pixels.
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {EditButton, DeleteButton, InfoButton, CancelButton})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Panel, 1);
    layout->addLayout(buttons);
    SizeWithFrame(*this, {280, 280});
    connect(FormList, &QListWidget::currentRowChanged, this, [this](int row) { SelectEntry(row); });
    connect(EditButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(InfoButton, &QPushButton::clicked, this, [this] { InfoClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    NumberTexts({{EditButton, 11352}, {InfoButton, 11354}, {CancelButton, 11356}});
    TranslateForm(this);
}

// Replaces only the list behind the window. The visible rows follow in Refresh, which showEvent
// calls, so entries set while the window is already open do not appear by themselves.
void TAllEditForms::SetEntries(std::vector<TFormListEntry> entries) {
    List_ = TAllEditFormsList(std::move(entries));
}

// Refreshing on every showing lets the reused window pick up the entries set since the last one.
void TAllEditForms::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnFirstShow(*this, Centred_);
    Refresh();
}

// Brings the list up to date, rebuilds the visible rows from it and starts again at the first row.
// Rows and entries must stay in step, because the other methods look up entries by row number.
void TAllEditForms::Refresh() {
    List_.Refresh();
    // Clearing and refilling changes the current row, and each change would call SelectEntry while
    // the rows are only partly rebuilt. With the signals blocked, the buttons are set once, by the
    // direct call below.
    FormList->blockSignals(true);
    FormList->clear();
    for (const TFormListEntry& entry : List_.Entries()) FormList->addItem(ToQt(entry.Text));
    FormList->setCurrentRow(0);
    FormList->blockSignals(false);
    // Depends on the list as a whole, so it is set here and not in SelectEntry, which handles what
    // changes from row to row.
    DeleteButton->setEnabled(List_.DeleteEnabled());
    // Also runs when the list is empty, so the list is then asked about row 0 although no entry
    // stands there.
    SelectEntry(0);
    FormList->setFocus();
}

void TAllEditForms::SelectEntry(int row) {
    DeleteButton->setText(ToQt(List_.DeleteCaption(row)));
    EditButton->setEnabled(List_.EditEnabled(row));
    InfoButton->setEnabled(List_.InfoEnabled(row));
}

TFormInfo* TAllEditForms::SelectedForm() const {
    return List_.FormAt(FormList->currentRow());
}

// The button deletes or registers depending on the entry, and the list makes that choice. The
// refresh afterwards puts the selection back on the first row.
void TAllEditForms::DeleteClick() {
    List_.DeleteOrRegister(FormList->currentRow(), Inspector_);
    Refresh();
}

// Calling an empty std::function throws, so without an InstancesOf_ the window gets an empty list
// of instances. The focus returns to the list whether or not a form class was selected.
void TAllEditForms::InfoClick() {
    if (const TFormInfo* form = SelectedForm())
        ShowFormInformation(*form, InstancesOf_ ? InstancesOf_(*form) : std::vector<std::string>(), this);
    FormList->setFocus();
}

// The selection is read after the window has closed. This works because the list widget keeps its
// rows and current row until the next Refresh.
TFormInfo* ShowAllEditForms(TAllEditForms& form, std::vector<TFormListEntry> entries) {
    form.SetEntries(std::move(entries));
    return RunModal(form) == QDialog::Accepted ? form.SelectedForm() : nullptr;
}

// --- event-code editor ---

namespace {

// Heights of the painted strips above and below the script editor. At the initial height of 289
// the top band covers 0 to 37, the middle one 38 to 249 and the bottom one 250 to 288. The
// positions in resizeEvent are chosen to fit these bands.
constexpr int kTopBand = 38, kBottomBand = 39;

} // namespace

TCodeEditorForm::TCodeEditorForm(QWidget* parent) : QDialog(parent) {
    // The window is still hidden, so Qt holds the resize event back until it is shown. By then the
    // children that resizeEvent places exist.
    resize(441, 289);
    OKButton = Button("&OK", this);
    CancelButton = Button("Cancel", this);
    Info = new QLineEdit(this);
    Info->setReadOnly(true);
    Info->setFocusPolicy(Qt::NoFocus);
    Editor_ = new TScriptEditor(this, 1, true);
    Editor_->Editor().SetScriptText("");
    connect(OKButton, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });
    NumberTexts({{OKButton, 10004}, {CancelButton, 11308}});
    TranslateForm(this);
}

// There is no layout here; this method alone places the children, so a new widget needs its place
// in it.
void TCodeEditorForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int w = width(), h = height();
    // The caption is painted at x = 8, so its width plus 16 leaves 8 pixels on either side. A
    // caption 50 pixels wide puts the info field at 66, and in a window 441 wide the field gets
    // 367 pixels.
    const int textWidth = fontMetrics().horizontalAdvance(ToQt(GetLangText(7102))) + 16;
    Info->setGeometry(textWidth, 8, w - textWidth - 8, 22);
    // At a height of 289 the editor gets 201 pixels, from 44 to 244, which keeps it inside the
    // middle band with a few pixels of the band showing above and below.
    Editor_->setGeometry(6, 44, w - 12, h - 44 - 44);
    OKButton->setGeometry(w - 170, h - 32, 75, 25);
    CancelButton->setGeometry(w - 87, h - 32, 75, 25);
}

// Paints three raised bands: white on the top and left edges, grey on the bottom and right. The
// grey lines come last and so own the corners they share with the white ones.
void TCodeEditorForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor face = palette().color(QPalette::Window);
    const int w = width(), h = height();
    const QRect bands[] = {{0, 0, w, kTopBand}, {0, kTopBand, w, h - kBottomBand - kTopBand},
                           {0, h - kBottomBand, w, kBottomBand}};
    for (const QRect& band : bands) {
        painter.fillRect(band, face);
        painter.setPen(Qt::white);
        painter.drawLine(band.topLeft(), band.topRight());
        painter.drawLine(band.topLeft(), band.bottomLeft());
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(band.bottomLeft(), band.bottomRight());
        painter.drawLine(band.topRight(), band.bottomRight());
    }
    painter.setPen(palette().color(QPalette::WindowText));
    // drawText takes the baseline, so the font's ascent is added to put the top of the text at 11.
    // The text must be the one measured in resizeEvent, or the info field would no longer begin
    // just after it.
    painter.drawText(QPoint(8, 11 + fontMetrics().ascent()), ToQt(GetLangText(7102)));
}

void TCodeEditorForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnFirstShow(*this, Centred_);
}

// Without an interpreter the code cannot be checked, which is handled like a failed check: the
// error appears and the window stays open with the text. ResultState is set before accept, as
// EditEventCode reads it rather than the dialog's result.
void TCodeEditorForm::OKClick() {
    const std::string code = StringsToCRText(Editor_->Editor().Lines());
    if (gInterpreter != nullptr && CheckScriptSyntax(*gInterpreter, code)) {
        ResultState = kConfirmed;
        accept();
        return;
    }
    Environment().ShowError(GetLangText(3905));
}

void TCodeEditorForm::CancelClick() {
    ResultState = kCancelled;
    reject();
}

bool EditEventCode(TCodeEditorForm& form, const std::string& eventName, const std::string& infoText,
                   std::string& code) {
    TQ7ScriptEditor& editor = form.Editor().Editor();
    editor.SetScriptText(code);
    form.setWindowTitle(ToQt(EventCodeCaption(eventName)));
    form.Info->setText(ToQt(infoText));
    // Loading the code must not count as an edit; from here on only later changes mark the
    // document as modified.
    editor.document()->setModified(false);
    editor.setFocus();
    editor.moveCursor(QTextCursor::Start);
    // Presets the outcome for ways of closing that do not pass through CancelClick, such as
    // Escape, and clears a confirmation left by an earlier use of the form.
    form.ResultState = TCodeEditorForm::kCancelled;
    RunModal(form);
    bool changed = false;
    // After OK without any edit the caller's string is left exactly as it was, not replaced by the
    // editor's rendering of it.
    if (form.ResultState == TCodeEditorForm::kConfirmed && editor.document()->isModified()) {
        const std::string edited = StringsToCRText(editor.Lines());
        // Compares before code is overwritten on the next line. The result does not tell whether
        // the text was edited: going from one non-empty code to another stores the new text and
        // still returns false.
        changed = EventCodeChanged(code, edited);
        code = edited;
    }
    editor.SetScriptText("");
    // A widget still holding the mouse after the dialog has closed would keep mouse events from
    // reaching the other windows.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    return changed;
}

// --- list editor ---

TListEditorForm::TListEditorForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("List editor");
    LinesPanel = new QWidget(this);
    LinesText = new QLabel(LinesPanel);
    ListItems = new QPlainTextEdit(LinesPanel);
    ListItems->setLineWrapMode(QPlainTextEdit::NoWrap);
    ListItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ListItems->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* panel = new QVBoxLayout(LinesPanel);
    panel->addWidget(LinesText);
    panel->addWidget(ListItems, 1);
    OKButton = Button("&OK", this);
    OKButton->setDefault(true);
    CancelButton = Button("Cancel", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LinesPanel, 1);
    layout->addLayout(ButtonRow({OKButton, CancelButton}));
    setFixedSize(400, 300); // a dialog's border: the window keeps its size
    connect(ListItems, &QPlainTextEdit::textChanged, this, [this] { UpdateLineCounter(); });
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    NumberTexts({{this, 11362}, {OKButton, 10004}, {CancelButton, 11308}});
    TranslateForm(this);
}

void TListEditorForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnFirstShow(*this, Centred_);
    ListItems->setFocus();
    ListItems->moveCursor(QTextCursor::Start);
    // Forgets the last count, so that the call below writes the label even when the number of
    // lines is the same as before.
    LastCount_ = -1;
    UpdateLineCounter();
}

// Runs on every text change, but touches the label only when the number of lines differs from the
// one last shown.
void TListEditorForm::UpdateLineCounter() {
    const int lines = MemoLineCount(FromQt(ListItems->toPlainText()));
    if (lines == LastCount_) return;
    LastCount_ = lines;
    LinesText->setText(ToQt(LineCountText(lines)));
}

std::optional<std::string> EditStringList(TListEditorForm& form, const std::string& lines) {
    QString shown = ToQt(lines);
    // CR LF pairs go first. If single CRs were replaced before them, "a\r\nb" would become
    // "a\n\nb" and gain an empty line. In this order "a\r\nb\rc" is shown as the three lines a, b
    // and c.
    shown.replace("\r\n", "\n");
    shown.replace('\r', '\n');
    form.ListItems->setPlainText(shown);
    const bool confirmed = RunModal(form) == QDialog::Accepted;
    // The memo keeps nothing of the list once it is hidden.
    QString edited = form.ListItems->toPlainText();
    form.ListItems->clear();
    // Nothing at all means cancelled, whereas a confirmed empty memo returns an empty string, so
    // callers can tell a cleared list from an abandoned edit.
    if (!confirmed) return std::nullopt;
    // Every line ends with a line break, the last one too.
    if (!edited.isEmpty() && !edited.endsWith('\n')) edited += '\n';
    // The memo's text separates lines with plain LF, so no existing CR is doubled here. The lines
    // a and b come back as "a\r\nb\r\n".
    edited.replace("\n", "\r\n");
    return FromQt(edited);
}

} // namespace kq::gui
