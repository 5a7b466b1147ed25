/*
 * Shows the CAD import wizard as a four-page dialog over Model_, which holds the state and decides
 * the steps. Input travels in a circle: ReadFields copies the widgets into the model, a model
 * method acts on it, and ShowModel writes the result back to the widgets. Handlers that act on
 * typed values must keep that order, or ShowModel replaces the typing with older values. While the
 * model works on a Next step, closing is only noted and carried out afterwards. TQtWizardPrompts
 * supplies the message boxes and the two small selection dialogs.
 */
#include "importers/cadimport_window/cad_import_wizard_window.h"
#include "platform/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "kernel/base/lang_texts.h"
#include "platform/file_filter.h"
#include "platform/window_translation.h"

namespace kq::cadimport {

namespace {


// Makes a flat list with one column for each language text number in captions. Sorting stays off,
// so a row's index equals the index of its entry in the vector that filled the list; ReadFields,
// SelectedElements and ChooseRoutine depend on that.
QTreeWidget* MakeList(const std::vector<int>& captions, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    QStringList headers;
    for (int caption : captions) headers << Q(GetLangText(caption));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    return list;
}

// Returns the object it was given, so that a widget can be created, numbered and stored or
// connected in one expression.
template <class T>
T* Numbered(T* object, int helpContext) {
    SetHelpContext(*object, helpContext);
    return object;
}

QLabel* TaggedLabel(const QString& caption, int tag, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    SetTag(*label, tag);
    return label;
}

// "&OK" and "&Cancel" of the wizard's small dialogs.
QDialogButtonBox* OkCancelButtons(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox(&dialog);
    Numbered(buttons->addButton("&OK", QDialogButtonBox::AcceptRole), 8520);
    Numbered(buttons->addButton("&Cancel", QDialogButtonBox::RejectRole), 8521);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

} // namespace

// Builds every page before the first ShowModel, because that call writes to widgets of several
// pages at once. TranslateForm comes before it, so the caption that ShowModel gives Next is the
// one that stays.
TCadImpWizard::TCadImpWizard(TWizardPrompts& prompts, const std::string& programFolder, QWidget* parent)
    : QDialog(parent), Model_(prompts, programFolder), ProgramFolder_(programFolder) {
    setWindowTitle("CAD Import Wizard");
    SetHelpContext(*this, 8500);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* strip = new QLabel(this);
    strip->setFixedWidth(120);
    strip->setStyleSheet("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2b5797, stop:1 #9fc5e8);");
    Pages_ = new QStackedWidget(this);
    // The order of these four calls fixes the page numbers: ShowModel passes Model_.Page()
    // straight to the stack, so page 0 has to be the welcome page and page 3 the settings.
    Pages_->addWidget(MakeWelcomePage());
    Pages_->addWidget(MakeFilePage());
    Pages_->addWidget(MakeRoutinesPage());
    Pages_->addWidget(MakeSettingsPage());
    Back_ = Numbered(new QPushButton("<< &Back", this), 8501);
    // The caption of Next comes from the page shown (language texts 226 and 212).
    Next_ = new QPushButton("&Next >>", this);
    auto* cancel = Numbered(new QPushButton("&Cancel", this), 8503);
    connect(Back_, &QPushButton::clicked, this, [this] { BackPressed(); });
    connect(Next_, &QPushButton::clicked, this, [this] { NextPressed(); });
    // Cancel goes through reject(), which ends in done(), and so it is postponed like any other
    // close while a Next step is running.
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Back_);
    buttons->addWidget(Next_);
    buttons->addWidget(cancel);
    auto* body = new QHBoxLayout;
    body->addWidget(strip);
    body->addWidget(Pages_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    layout->addLayout(buttons);
    resize(640, 440);
    CentreOnScreen();
    TranslateForm(this);
    ShowModel();
}

// In the middle of the screen that shows the owner (or of the primary screen), whichever window
// is active: centred over a main window that is a strip of menus across the top of the screen, the
// wizard would stand above the screen's edge.
void TCadImpWizard::CentreOnScreen() {
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The size that the window takes when it shows: its pages may need more than it was given.
    QRect frame(QPoint(), size().expandedTo(minimumSizeHint()));
    // The available area leaves out panels and docks. On a free area of 1920 by 1080 at the
    // origin, a window of 640 by 440 gets its top left corner at 640, 320.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

QWidget* TCadImpWizard::MakeWelcomePage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // The loop variable serves both as the language text number and as the label's tag, so the
    // texts have to stay consecutive; the first is styled as the heading.
    for (int text = 8528; text <= 8535; ++text) {
        auto* label = TaggedLabel(Q(GetLangText(text)), text, page);
        label->setWordWrap(true);
        if (text == 8528) label->setStyleSheet("font-weight: bold; font-size: 14pt;");
        layout->addWidget(label);
    }
    layout->addStretch();
    return page;
}

QWidget* TCadImpWizard::MakeFilePage() {
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    FileEdit_ = new QLineEdit(page);
    auto* browse = Numbered(new QPushButton("B&rowse...", page), 8504);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen =
            QFileDialog::getOpenFileName(this, QString(), BrowseStart(), QtFileFilter(GetLangText(8542)));
        // A cancelled dialog returns an empty string, and the path entered before is then kept.
        if (!chosen.isEmpty()) FileEdit_->setText(chosen);
    });
    ScriptList_ = MakeList({8536, 8537}, page);
    layout->addWidget(TaggedLabel("Select a DXF file: ", 8513, page), 0, 0);
    layout->addWidget(FileEdit_, 1, 0);
    layout->addWidget(browse, 1, 1);
    layout->addWidget(TaggedLabel("Select CAD Import Script", 8514, page), 2, 0);
    layout->addWidget(ScriptList_, 3, 0, 1, 2);
    return page;
}

// The file dialog is given a file or a folder that exists: given a path that does not, it opens in
// the folder above and offers the missing name ("CAD") as the file to open.
QString TCadImpWizard::BrowseStart() const {
    // An empty field or a mistyped path fails isFile, and the search falls back to Media/CAD in
    // the program folder. If that is no folder either, the empty result names no starting place.
    const QFileInfo named(FileEdit_->text());
    if (named.isFile()) return named.absoluteFilePath();
    const QFileInfo media(Q((std::filesystem::path(ProgramFolder_) / "Media" / "CAD").string()));
    return media.isDir() ? media.absoluteFilePath() : QString();
}

QWidget* TCadImpWizard::MakeRoutinesPage() {
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    ElementList_ = MakeList({8538, 8539, 8540, 8541}, page);
    // Several rows can be selected at once, and a single assignment then applies to all of them.
    ElementList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ElementList_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built anew for each request and lives on the stack; exec blocks until it closes,
    // so its actions exist as long as they are needed. TranslateForm has to follow the adding of
    // the actions in order to find them.
    connect(ElementList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        connect(Numbered(menu.addAction("Assign Routine"), 8507), &QAction::triggered, this, [this] { AssignRoutine(); });
        connect(Numbered(menu.addAction("Unassign Routine"), 8508), &QAction::triggered, this,
                [this] { UnassignRoutine(); });
        TranslateForm(&menu);
        // The position arrives in coordinates of the list's viewport, not of the list with its
        // header, so the viewport has to map it to the screen.
        menu.exec(ElementList_->viewport()->mapToGlobal(at));
    });
    auto* assign = Numbered(new QPushButton("Assign Routine", page), 8505);
    auto* unassign = Numbered(new QPushButton("Un-assign Routine", page), 8506);
    connect(assign, &QPushButton::clicked, this, [this] { AssignRoutine(); });
    connect(unassign, &QPushButton::clicked, this, [this] { UnassignRoutine(); });
    layout->addWidget(TaggedLabel("CAD Elements", 8515, page), 0, 0);
    layout->addWidget(ElementList_, 1, 0, 1, 3);
    layout->addWidget(assign, 2, 1);
    layout->addWidget(unassign, 2, 2);
    return page;
}

QWidget* TCadImpWizard::MakeSettingsPage() {
    auto* page = new QWidget(this);
    auto* group = new QGroupBox(page);
    auto* grid = new QGridLayout(group);
    SizeEdit_ = new QLineEdit(group);
    UnitList_ = new QComboBox(group);
    // The row in this box is the unit number that the model works with, in ChangeUnit as well as
    // in Model_.Unit, so entries must keep the order of kWizardUnits.
    for (const char* unit : kWizardUnits) UnitList_->addItem(unit);
    // The activated signal comes only from a choice by the user. The setCurrentIndex in ShowModel
    // does not raise it, so the handler cannot call itself again.
    connect(UnitList_, &QComboBox::activated, this, [this](int unit) {
        // Takes over a size that was just typed before the unit changes; otherwise ChangeUnit
        // would work with the previous value and ShowModel would overwrite the typed one.
        ReadFields();
        Model_.ChangeUnit(unit);
        ShowModel();
    });
    grid->addWidget(TaggedLabel("Square model size", 8516, group), 0, 0);
    grid->addWidget(SizeEdit_, 0, 1);
    grid->addWidget(UnitList_, 0, 2);
    grid->addWidget(TaggedLabel("Begin point", 8517, group), 1, 0);
    const char* axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        BeginEdits_[i] = new QLineEdit("0", group);
        grid->addWidget(new QLabel(axes[i], group), 2 + i, 0, Qt::AlignRight);
        grid->addWidget(BeginEdits_[i], 2 + i, 1);
    }
    BackgroundBox_ = Numbered(new QCheckBox("Use image as background", group), 8509);
    IconEdit_ = new QLineEdit(group);
    TransparentBox_ = Numbered(new QCheckBox("Transparent", group), 8510);
    InvertBox_ = Numbered(new QCheckBox("Invert black && white", group), 8511);
    TransparentBox_->setChecked(true);
    InvertBox_->setChecked(true);
    grid->addWidget(BackgroundBox_, 5, 0, 1, 2);
    grid->addWidget(TaggedLabel("Icon Name", 8518, group), 6, 0);
    grid->addWidget(IconEdit_, 6, 1);
    grid->addWidget(TransparentBox_, 7, 0);
    grid->addWidget(InvertBox_, 7, 1);
    grid->setRowStretch(8, 1);
    connect(BackgroundBox_, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* widget : {static_cast<QWidget*>(IconEdit_), static_cast<QWidget*>(TransparentBox_),
                                static_cast<QWidget*>(InvertBox_)})
            widget->setEnabled(on);
    });
    // The box starts unchecked, so no change would raise the signal. Emitting it by hand runs the
    // handler above once and disables the icon name and its two options.
    BackgroundBox_->toggled(false);
    auto* previewGroup = Numbered(new QGroupBox("Image preview", page), 8512);
    Preview_ = new QLabel(previewGroup);
    // The fixed size is also the size of the image: ReadFields hands this label's width and height
    // to the model as the preview's dimensions.
    Preview_->setFixedSize(200, 200);
    (new QVBoxLayout(previewGroup))->addWidget(Preview_);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(group, 1);
    layout->addWidget(previewGroup);
    return page;
}

// Copies the input into the model, which sees nothing of the widgets otherwise. The unit is not
// read here because it reaches the model through ChangeUnit, and selected elements are passed
// directly to Assign and Unassign.
void TCadImpWizard::ReadFields() {
    Model_.FileName = S(FileEdit_->text());
    const QList<QTreeWidgetItem*> selected = ScriptList_->selectedItems();
    // The script is given by its row, and -1 stands for no selection.
    Model_.SelectedScript = selected.size() == 1 ? ScriptList_->indexOfTopLevelItem(selected[0]) : -1;
    Model_.Size = S(SizeEdit_->text());
    Model_.BeginX = S(BeginEdits_[0]->text());
    Model_.BeginY = S(BeginEdits_[1]->text());
    Model_.BeginZ = S(BeginEdits_[2]->text());
    Model_.Background = BackgroundBox_->isChecked();
    Model_.IconName = S(IconEdit_->text());
    Model_.Transparent = TransparentBox_->isChecked();
    Model_.Invert = InvertBox_->isChecked();
    Model_.PreviewWidth = Preview_->width();
    Model_.PreviewHeight = Preview_->height();
}

// Brings the widgets in line with the model after each action. The file name and the check boxes
// are not written back, so they keep what the user entered.
void TCadImpWizard::ShowModel() {
    Pages_->setCurrentIndex(Model_.Page());
    Back_->setEnabled(Model_.Page() > 0);
    Next_->setText(Q(Model_.NextCaption()));
    // Clearing the list would lose the selected script, which ReadFields looks up again at each
    // step, so the rows are rebuilt only when their number differs.
    if (ScriptList_->topLevelItemCount() != static_cast<int>(Model_.Scripts.size())) {
        ScriptList_->clear();
        for (const TWizardScriptEntry& script : Model_.Scripts)
            ScriptList_->addTopLevelItem(new QTreeWidgetItem({Q(script.Name), Q(script.Description)}));
    }
    // The selection is kept as row numbers, because clear() deletes the items themselves. Numbers
    // beyond the new list are dropped: with rows 2 and 5 selected and four elements left, only row
    // 2 is selected again.
    const std::vector<std::size_t> selected = SelectedElements();
    ElementList_->clear();
    for (const TWizardElement& element : Model_.Elements)
        ElementList_->addTopLevelItem(
            new QTreeWidgetItem({Q(element.KindCaption), Q(element.Name), Q(element.Count), Q(element.Routine)}));
    for (std::size_t index : selected)
        if (index < Model_.Elements.size()) ElementList_->topLevelItem(static_cast<int>(index))->setSelected(true);
    SizeEdit_->setText(Q(Model_.Size));
    UnitList_->setCurrentIndex(Model_.Unit);
    BeginEdits_[0]->setText(Q(Model_.BeginX));
    BeginEdits_[1]->setText(Q(Model_.BeginY));
    BeginEdits_[2]->setText(Q(Model_.BeginZ));
    IconEdit_->setText(Q(Model_.IconName));
    // Without a preview the label keeps the picture it has. The pixels are 32 bits each with no
    // padding between rows, so a width of 200 makes rows of 800 bytes, which fits the image format
    // as it is.
    if (!Model_.Preview.empty()) {
        const QImage image(reinterpret_cast<const uchar*>(Model_.Preview.data()), Model_.PreviewWidth,
                           Model_.PreviewHeight, QImage::Format_RGB32);
        // The QImage only wraps the model's buffer. The copy gives the pixmap pixels of its own,
        // which stay valid when the model replaces its preview.
        Preview_->setPixmap(QPixmap::fromImage(image.copy()));
    }
}

std::vector<std::size_t> TCadImpWizard::SelectedElements() const {
    std::vector<std::size_t> selected;
    for (int i = 0; i < ElementList_->topLevelItemCount(); ++i)
        if (ElementList_->topLevelItem(i)->isSelected()) selected.push_back(static_cast<std::size_t>(i));
    return selected;
}

// The model's Next can open prompts, whose event loops let further clicks and close requests
// arrive before it returns. Busy_ turns away a second Next during that time and makes done() store
// a close instead of carrying it out.
void TCadImpWizard::NextPressed() {
    if (Busy_) return;
    ReadFields();
    Busy_ = true;
    const bool moved = Model_.Next();
    // Has to be cleared before accept() or done() below, since done() would otherwise just store
    // the result again and leave the window open.
    Busy_ = false;
    // A made model stands whatever close was asked for meanwhile.
    if (Model_.Finished()) return accept();
    // For example, a Cancel during the step left 0 in PendingClose_, and the window closes with
    // that result now instead of showing the next page.
    if (PendingClose_) return done(*PendingClose_);
    if (moved) ShowModel();
}

// Reads the fields first, so that values typed on the page being left survive the ShowModel below
// and are there when the user returns.
void TCadImpWizard::BackPressed() {
    ReadFields();
    Model_.Back();
    ShowModel();
}

// ReadFields is not needed here: this page has no input fields, and those of the other pages were
// read when Next or Back left them. ShowModel restores the selection, so the same rows can be
// given another routine at once.
void TCadImpWizard::AssignRoutine() {
    Model_.Assign(SelectedElements());
    ShowModel();
}

void TCadImpWizard::UnassignRoutine() {
    Model_.Unassign(SelectedElements());
    ShowModel();
}

// Both accept() and reject() end here, and so does closing the window, which makes this the one
// place to hold back a close. If several requests come during one step, the last result counts.
void TCadImpWizard::done(int result) {
    if (Busy_) {
        PendingClose_ = result;
        return;
    }
    // The model is closed before the base class hides the window and lets exec() return to the
    // caller.
    Model_.Close();
    QDialog::done(result);
}

void TQtWizardPrompts::ShowError(const std::string& text) { QMessageBox::critical(Parent_, QString(), Q(text)); }

void TQtWizardPrompts::ShowInformation(const std::string& text) {
    QMessageBox::information(Parent_, QString(), Q(text));
}

// Closing the box without an answer counts as No, since only the Yes button gives true.
bool TQtWizardPrompts::AskYesNo(const std::string& text) {
    return QMessageBox::question(Parent_, QString(), Q(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Returns the row of the chosen unit, which is its index in units, or -1 after Cancel. An OK
// without a current row gives -1 too, so callers see both cases as no choice.
int TQtWizardPrompts::ChooseUnit(const std::string& viewWidth, const std::vector<std::string>& units, int preselected) {
    QDialog dialog(Parent_);
    dialog.setWindowTitle("Specify a unit type");
    SetHelpContext(dialog, 8522);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(TaggedLabel(Q(GetLangText(8804)), 8804, &dialog));
    layout->addWidget(TaggedLabel(Q(GetLangText(8805)), 8805, &dialog));
    layout->addWidget(new QLabel(Q(viewWidth), &dialog));
    auto* list = new QListWidget(&dialog);
    for (const std::string& unit : units) list->addItem(Q(unit));
    list->setCurrentRow(preselected);
    layout->addWidget(list);
    layout->addWidget(OkCancelButtons(dialog));
    TranslateForm(&dialog);
    return dialog.exec() == QDialog::Accepted ? list->currentRow() : -1;
}

// Has three outcomes that the caller must tell apart: -1 after Cancel, kNoRoutineSelected after OK
// without a selection, and otherwise the index in routines.
int TQtWizardPrompts::ChooseRoutine(const std::vector<std::pair<std::string, std::string>>& routines) {
    QDialog dialog(Parent_);
    dialog.setWindowTitle("CAD Conversion routines");
    SetHelpContext(dialog, 8519);
    auto* layout = new QVBoxLayout(&dialog);
    QTreeWidget* list = MakeList({8704, 8705}, &dialog);
    for (const auto& [pattern, description] : routines) list->addTopLevelItem(new QTreeWidgetItem({Q(pattern), Q(description)}));
    layout->addWidget(list);
    layout->addWidget(OkCancelButtons(dialog));
    TranslateForm(&dialog);
    if (dialog.exec() != QDialog::Accepted) return -1;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? kNoRoutineSelected : list->indexOfTopLevelItem(selected[0]);
}

} // namespace kq::cadimport
