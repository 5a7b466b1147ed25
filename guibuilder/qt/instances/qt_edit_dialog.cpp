/*
 * Builds the Edit dialog's window from the rows of a HeadlessEditDialog and passes what the user
 * entered back to it. The constructor computes a layout, makes one caption and one control per row
 * with AddRow, then adds the button panels and, for a wizard, the side panel. Field types,
 * captions and controls are kept in parallel lists in row order, so one index reaches all the
 * parts of a row. OK, Apply, Finish and Enter meet in Accept, which gathers the values through
 * EnteredRows and lets the dialog's model accept or refuse them. Wizard pages do not rebuild
 * anything: ShowPage shows and hides the widgets that already exist. The window holds a reference
 * to the dialog, which therefore has to outlive it.
 */
#include "guibuilder/qt/instances/qt_edit_dialog.h"
#include "guibuilder/qt/editors/qt_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include "environment/script/script_editor.h"
#include "guibuilder/qt/editors/qt_icon_box.h"
#include "guibuilder/qt/editors/qt_password_edit.h"
#include "guibuilder/qt/editors/qt_shadow_combo_box.h"
#include "guibuilder/qt/editors/qt_shadow_edit.h"
#include "guibuilder/qt/editors/qt_smart_edit.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/services/edit_dialog_rows.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "platform/window_frame.h"

namespace kq::gui {

namespace {

// Both sizes are taken off the window size that the layout gives, and the rest is the scroll box.
// A change here shifts the room left for the rows.
constexpr int kButtonPanelHeight = 35;
constexpr int kSidePanelWidth = 120;

// The height the rows take in the scroll box: down to the lowest row, and a margin below it.
int RowsHeight(const TEditLayout& layout) {
    // Starting from 0 makes a dialog without rows 10 high. With a lowest control at top 100 and
    // height 20 the result is 130.
    int bottom = 0;
    for (const TEditRowPlace& place : layout.Rows)
        bottom = std::max(bottom, place.Control.Top + place.Control.Height);
    return bottom + 10;
}

// A memo or syntax text as the editor shows it: carriage returns become line breaks.
QString EditorText(const std::string& text) {
    QString shown = ToQt(text);
    // The pair has to go first: replacing single returns first would turn "\r\n" into two line
    // breaks. In this order "a\r\nb\rc" becomes three lines.
    shown.replace("\r\n", "\n");
    shown.replace('\r', '\n');
    return shown;
}

// A colour row's panel keeps its colour (0x00BBGGRR) in this property and shows it as its face.
constexpr const char* kColourProperty = "kqColour";

// Red sits in the lowest byte, so 0x000000FF gives #ff0000 and 0x00FF0000 gives #0000ff. The
// property has to be set before this call, as the face is derived from it alone.
void ShowColour(QPushButton& panel) {
    const int colour = panel.property(kColourProperty).toInt();
    const QColor shown(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    panel.setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(shown.name()));
}

// DefinitionIndex counts from 1, so index 1 reads element 0. An index of 0 wraps to a huge
// position, which at() rejects with an exception instead of reading a wrong element.
const TEfi& DefinitionOf(const HeadlessEditDialog& dialog, const TEditFieldEntry& row) {
    return dialog.Definitions().Definitions().at(static_cast<std::size_t>(row.DefinitionIndex - 1));
}

} // namespace

TQtEditWindow::TQtEditWindow(HeadlessEditDialog& dialog) : Dialog_(dialog) {
    // A borderless tool window without system buttons: a title bar would bring the buttons that some
    // window managers put on every title bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    AskForBorderOnlyFrame(*this);
    // Closing also deletes the window, so it has to be created with new, and nobody may keep a
    // plain pointer to it past close().
    setAttribute(Qt::WA_DeleteOnClose);
    // These two lists are filled before the layout, which needs them, and before AddRow, which
    // reads Types_. An empty FirstFields_ is the sign of a plain dialog throughout this class.
    for (const auto& page : dialog.WizardPages) FirstFields_.push_back(page.FirstField);
    for (const TEditFieldEntry& row : dialog.Fields) Types_.push_back(DefinitionOf(dialog, row).Type);
    const TEditLayout layout = LayOutEditRows(dialog.Fields, Types_, dialog.Style, FirstFields_, IconPictureHeight);
    resize(layout.Width, layout.Height);
    // The rows stand in a scroll box above the buttons, left of a wizard's side panel; it scrolls
    // when they are taller than the window's greatest height leaves them.
    RowBox_ = new QScrollArea(this);
    RowBox_->setFrameShape(QFrame::NoFrame);
    RowBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RowBox_->setGeometry(0, 0, width() - (FirstFields_.empty() ? 0 : kSidePanelWidth), height() - kButtonPanelHeight);
    auto* rows = new QWidget;
    // The horizontal bar is switched off, so the inner widget is made narrower by the width of the
    // vertical bar. Otherwise the vertical bar would cover its right edge with no way to scroll
    // there.
    rows->resize(RowBox_->width() - RowBox_->verticalScrollBar()->sizeHint().width(), RowsHeight(layout));
    RowBox_->setWidget(rows);
    // AddRow appends to Captions_ and Controls_, so the rows have to be added in order for
    // position i to mean row i in every list.
    for (std::size_t i = 0; i < layout.Rows.size(); ++i) AddRow(i, layout.Rows[i]);
    setWindowTitle(ToQt(dialog.Style.Caption));

    // Creation order matters here: ShowPage finds the wizard buttons by their position among the
    // panel's children. The leading stretch pushes the buttons to the right.
    auto makePanel = [this](std::initializer_list<std::pair<const char*, std::function<void()>>> buttons) {
        auto* panel = new QWidget(this);
        auto* row = new QHBoxLayout(panel);
        row->addStretch();
        for (const auto& [caption, action] : buttons) {
            auto* button = new QPushButton(QString::fromUtf8(caption), panel);
            connect(button, &QPushButton::clicked, this, action);
            row->addWidget(button);
        }
        panel->setGeometry(0, height() - kButtonPanelHeight, width(), kButtonPanelHeight);
        return panel;
    };
    NormalButtons_ = makePanel({{"&Ok", [this] { Accept(true); }}, {"&Cancel", [this] { close(); }},
                                {"&Apply", [this] { Accept(false); }}});
    WizardButtons_ = makePanel({{"&Cancel", [this] { close(); }}, {"< &Back", [this] { ShowPage(CurrentPage_ - 1); }},
                                {"&Next >", [this] { ShowPage(CurrentPage_ + 1); }},
                                {"&Finish", [this] { Accept(true); }}});
    // Both panels lie on the same rectangle at the bottom, so exactly one of them may be visible.
    NormalButtons_->setVisible(FirstFields_.empty());
    WizardButtons_->setVisible(!FirstFields_.empty());
    if (!FirstFields_.empty()) {
        const int left = width() - kSidePanelWidth, panelWidth = kSidePanelWidth - 10;
        WizardTitle_ = new QLineEdit(this);
        QFont bold = WizardTitle_->font();
        bold.setBold(true);
        WizardTitle_->setFont(bold);
        WizardTitle_->setReadOnly(true);
        WizardTitle_->setFrame(false);
        WizardTitle_->setGeometry(left, 10, panelWidth, 20);
        WizardText_ = new QPlainTextEdit(this);
        WizardText_->setReadOnly(true);
        WizardPicture_ = new QLabel(this);
        WizardPicture_->setAlignment(Qt::AlignCenter);
        // This comes last because ShowPage uses the rows, the wizard buttons and all three side
        // panel widgets, without checking that they exist.
        ShowPage(1);
    }
}

// The title widget is made only for a wizard, so a plain dialog gives an empty string here.
QString TQtEditWindow::PageTitle() const {
    return WizardTitle_ != nullptr ? WizardTitle_->text() : QString();
}

// Makes the widget that fits the row's type, gives it the row's value, and places it with its
// caption inside the scroll box. EnteredRows later recognises a row by the class of this widget,
// so a new kind of control needs a matching branch there.
void TQtEditWindow::AddRow(std::size_t index, const TEditRowPlace& place) {
    const TEditFieldEntry& row = Dialog_.Fields[index];
    const TEfi& definition = DefinitionOf(Dialog_, row);
    const int type = Types_[index];
    QWidget* rows = RowBox_->widget();
    auto* caption = new QLabel(ToQt(row.Caption), rows);
    caption->setToolTip(ToQt(row.Hint));
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop); // a memo below its caption leaves it its first line
    caption->setVisible(type != kFieldButton);
    QWidget* control = nullptr;
    switch (type) {
    case kFieldCheckBox: {
        auto* box = new QCheckBox;
        // Only 1 counts as checked. Any other value shows an empty box and is read back as 0.
        box->setChecked(row.Value == 1);
        control = box;
        break;
    }
    case kFieldScrollBar: {
        auto* bar = new QScrollBar(Qt::Horizontal);
        bar->setRange(static_cast<int>(RoundToInt(row.Minimum)), static_cast<int>(RoundToInt(row.Maximum)));
        bar->setValue(static_cast<int>(RoundToInt(row.Value)));
        control = bar;
        break;
    }
    case kFieldListBox:
    case kFieldListBoxEdit:
    case kFieldListBoxSyntax: {
        // A pick-only list chosen by number; a list with typing and one of code items start from
        // the read text, put in front of the entries.
        auto* box = new TShadowComboBox;
        const bool picks = type == kFieldListBox;
        const TEditRect& at = place.Control;
        // The row number passed on counts from 1, while index counts from 0.
        box->Setup(at.Left, at.Top, SplitEditList(definition.ListText), !picks, row.ValueText,
                   static_cast<int>(RoundToInt(row.Value)), !picks, type == kFieldListBoxSyntax, row.Hint, rows,
                   static_cast<int>(index) + 1, at.Height, at.Width);
        control = box;
        break;
    }
    case kFieldSmartList: {
        // The list's entries are the templates; the row's text is the value the edit starts from.
        auto* edit = new TSmartEdit;
        edit->AddEntries(SplitEditList(definition.ListText));
        edit->SetValueText(row.ValueText);
        control = edit;
        break;
    }
    case kFieldMemo:
    case kFieldSyntax: {
        // A memo is a plain script editor; a syntax row a coloured one, marked (when its field asks
        // for it) as the tool-tip colour when the code shown is inherited.
        auto* editor = new TScriptEditor(nullptr, type == kFieldSyntax ? 1 : 2, type == kFieldSyntax);
        editor->SetShowStatusBar(false);
        editor->Editor().setPlainText(EditorText(row.ValueText));
        if (type == kFieldSyntax && definition.Flag != 0 && row.Inherited) {
            QPalette marked = editor->Editor().palette();
            marked.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
            editor->Editor().setPalette(marked);
        }
        control = editor;
        break;
    }
    case kFieldColor: {
        auto* panel = new QPushButton;
        panel->setProperty(kColourProperty, static_cast<int>(RoundToInt(row.Value)));
        ShowColour(*panel);
        // The panel is its own connection context, so the handler ends with it. When the colour
        // dialog is cancelled, the early return leaves property and face as they were. The model's
        // row does not change here; EnteredRows reads the property later.
        connect(panel, &QPushButton::clicked, panel, [panel] {
            std::int32_t colour = panel->property(kColourProperty).toInt();
            if (!Environment().ExecuteColorDialog(colour)) return;
            panel->setProperty(kColourProperty, colour);
            ShowColour(*panel);
        });
        control = panel;
        break;
    }
    case kFieldIcon: {
        auto* box = new TImageInScroll;
        box->ShowIcon(static_cast<int>(RoundToInt(row.Value)));
        control = box;
        break;
    }
    case kFieldButton: {
        auto* button = new QPushButton(ToQt(row.Caption));
        // The handler keeps the index and looks the row up at each click, so it uses what the
        // model's row holds at that moment. Text typed into other rows but not yet applied does
        // not reach the code it runs.
        connect(button, &QPushButton::clicked, this, [this, index] {
            const TEditFieldEntry& pressed = Dialog_.Fields[index];
            RunRowWriteCode(DefinitionOf(Dialog_, pressed).WriteCode, {true, pressed.ValueText},
                            Dialog_.RememberedAtom(), pressed.ContextInteger, pressed.ContextText);
        });
        control = button;
        break;
    }
    case kFieldLabel:
        control = new QLabel(ToQt(row.ValueText));
        break;
    case kFieldValue:
    default: { // value, text, script and password edits; only the script row carries code
        auto* edit = new TShadowEdit;
        edit->SetScriptMarker(type == kFieldScript);
        edit->setText(ToQt(type == kFieldValue ? FormatFixed(row.Value, row.Decimals) : row.ValueText));
        if (type == kFieldPassword) {
            edit->setEchoMode(QLineEdit::Password);
            MaskWithStars(*edit);
        }
        control = edit;
        break;
    }
    }
    // Most controls were made without a parent. The inner widget of the scroll box now owns them,
    // and the geometry set below counts from its top left corner, so they scroll along with it.
    control->setParent(rows);
    control->setToolTip(ToQt(row.Hint));
    if (place.Caption) caption->setGeometry(place.Caption->Left, place.Caption->Top, place.Caption->Width,
                                            place.Caption->Height);
    control->setGeometry(place.Control.Left, place.Control.Top, place.Control.Width, place.Control.Height);
    Captions_.push_back(caption);
    Controls_.push_back(control);
}

// Starts from a copy of the model's rows and overwrites only what a widget can edit, so labels and
// plain buttons keep their values and the model itself stays untouched. Controls_ is indexed
// without a check, so the dialog must not gain rows while the window is open.
std::vector<TEditFieldEntry> TQtEditWindow::EnteredRows() const {
    std::vector<TEditFieldEntry> rows = Dialog_.Fields;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QWidget* control = Controls_[i];
        TEditFieldEntry& row = rows[i];
        if (auto* box = qobject_cast<QCheckBox*>(control)) row.Value = box->isChecked() ? 1 : 0;
        if (auto* bar = qobject_cast<QScrollBar*>(control)) row.Value = bar->value();
        if (auto* box = dynamic_cast<TImageInScroll*>(control)) row.Value = box->Icon();
        if (auto* box = dynamic_cast<TShadowComboBox*>(control))
            row.ValueText = box->CodeMode ? box->GetResultCode() : FromQt(box->Combo->currentText());
        if (auto* edit = dynamic_cast<TSmartEdit*>(control)) row.ValueText = edit->GetValueText();
        if (auto* editor = dynamic_cast<TScriptEditor*>(control)) row.ValueText = FromQt(editor->Editor().toPlainText());
        // Colour rows and button rows are both push buttons. Only a colour panel carries the
        // property, and that keeps a button row's Value from being overwritten.
        if (auto* panel = qobject_cast<QPushButton*>(control); panel && panel->property(kColourProperty).isValid())
            row.Value = panel->property(kColourProperty).toInt();
        // A number row is read back as text too: what was typed goes to ValueText, while Value
        // keeps the number from the copied row.
        if (auto* edit = qobject_cast<QLineEdit*>(control)) row.ValueText = FromQt(edit->text());
    }
    return rows;
}

// Enter is OK (Finish once it is enabled) and Esc Cancel, wherever the focus is, unless the
// focused control uses the key itself (a memo takes Enter for a new line).
void TQtEditWindow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        close();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // In a wizard whose Finish is still disabled, Enter does nothing, and the key is not
        // passed on to the base class either.
        if (FirstFields_.empty() || FinishEnabled_) Accept(true);
    } else {
        QWidget::keyPressEvent(event);
    }
}

// An empty string from ApplyRows means the rows were accepted. On a refusal the window stays open
// with the entered values, whichever button was pressed.
void TQtEditWindow::Accept(bool closeAfter) {
    const std::string refusal =
        Dialog_.ApplyRows(EnteredRows(), closeAfter ? TEditApply::Close : TEditApply::Keep);
    if (refusal.empty()) {
        if (closeAfter) close();
        return;
    }
    // The page of the refused row is shown before the message, so the user sees the field that the
    // message is about.
    if (!FirstFields_.empty()) ShowPage(PageOfRow(FirstFields_, Dialog_.RefusedRow));
    auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(), ToQt(refusal), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the script is not blocked while the message stands. The box
    // deletes itself when it is closed, which is why it is made with new.
    box->open();
}

// Works for wizards only, as it uses the side panel widgets unchecked. The buttons ask for the
// page before or after the current one; the page kept is the one ShowWizardPage returns, not the
// one asked for. The Finish state goes in and comes back, so it carries over from page to page.
void TQtEditWindow::ShowPage(int page) {
    const TWizardView view = ShowWizardPage(page, FirstFields_, Dialog_.Style.Caption, FinishEnabled_);
    CurrentPage_ = view.CurrentPage;
    FinishEnabled_ = view.FinishEnabled;
    for (std::size_t i = 0; i < Controls_.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        // FirstRow and LastRow count from 1 and are both included: with 4 and 6, the controls at
        // positions 3 to 5 are shown.
        const bool shown = row >= view.FirstRow && row <= view.LastRow;
        if (auto* box = dynamic_cast<TShadowComboBox*>(Controls_[i]))
            box->SetFieldVisible(shown);
        else
            Controls_[i]->setVisible(shown);
        // A button row has its text on the button itself, so its caption stays hidden even on its
        // own page.
        Captions_[i]->setVisible(shown && Types_[i] != kFieldButton);
    }
    const QList<QPushButton*> buttons = WizardButtons_->findChildren<QPushButton*>();
    // The positions follow the order in which the constructor made them: 0 Cancel, 1 Back, 2 Next,
    // 3 Finish. Adding or moving a button there means changing these numbers.
    buttons[1]->setEnabled(view.BackEnabled);
    buttons[2]->setEnabled(view.NextEnabled);
    buttons[3]->setEnabled(view.FinishEnabled);
    const auto& shown = Dialog_.WizardPages[static_cast<std::size_t>(view.CurrentPage - 1)];
    WizardTitle_->setText(ToQt(shown.Caption));
    WizardText_->setPlainText(ToQt(shown.Text));
    // The memo takes the side panel down to the picture, centred at the bottom when the page has one.
    const QPixmap picture(ToQt(shown.PictureFile));
    const int left = WizardTitle_->x(), panelWidth = WizardTitle_->width();
    const int bottom = height() - kButtonPanelHeight - 5;
    // The picture gets at most half the height below the title. In a window 300 high, bottom is
    // 260, so a picture of 200 is limited to 112; the memo then takes 108, from 35 to 143, and the
    // picture starts at 148 after a gap of 5. The pixmap is not scaled, so a taller one is cut
    // off.
    const int pictureHeight = picture.isNull() ? 0 : std::min(picture.height(), (bottom - 35) / 2);
    WizardText_->setGeometry(left, 35, panelWidth, std::max(20, bottom - 35 - pictureHeight - 5));
    WizardPicture_->setGeometry(left, bottom - pictureHeight, panelWidth, pictureHeight);
    WizardPicture_->setPixmap(picture);
    WizardPicture_->setVisible(!picture.isNull());
    setWindowTitle(ToQt(view.Caption));
}

namespace {

// The QPointer turns null by itself when the window is destroyed, so no code has to reset it.
// After close() the destruction is left to the event loop.
QPointer<TQtEditWindow>& EditWindow() {
    static QPointer<TQtEditWindow> window;
    return window;
}

} // namespace

// Keeps at most one Edit window in use: an earlier one is closed, without applying its values,
// before the pointer moves on to the new one. The function returns right after show(), so the
// caller goes on while the user edits.
void AttachQtEditWindow(HeadlessEditDialog& dialog) {
    dialog.ShowWindow = [](HeadlessEditDialog& shown) {
        if (EditWindow()) EditWindow()->close();
        EditWindow() = new TQtEditWindow(shown);
        EditWindow()->show();
    };
}

TQtEditWindow* OpenEditWindow() {
    return EditWindow().data();
}

} // namespace kq::gui
