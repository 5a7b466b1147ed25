/*
 * Edits one value as a template text in which only the parameters can be changed. Parameters are
 * known by their text colour alone: LoadTemplate() colours them, Runs() reads them back by colour,
 * and GetValueText() builds the value from those runs and the chosen entry's name. SetLines() and
 * AddEntries() only collect entries; the next SetValueText() fills the pick list. Focus entering
 * the frame unfolds it and focus leaving folds it, while edits go out through ValueChanged.
 */
#include "guibuilder/qt/editors/qt_smart_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QTextBlock>

#include <algorithm>

#include "guibuilder/core/instances/item_records.h"
#include "guibuilder/qt/editors/qt_text.h"
#include "guibuilder/qt/editors/qt_value_editors.h"
#include "kernel/base/lang_texts.h"

namespace kq::gui {

namespace smartedit {

constexpr int kFoldedHeight = 24;
constexpr int kUnfoldedHeight = 80;

QTextCharFormat Coloured(const QColor& colour) {
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}

} // namespace smartedit

TSmartEdit::TSmartEdit(QWidget* parent) : QFrame(parent) {
    resize(185, smartedit::kFoldedHeight);
    // The pick list shows the text it leaves behind; it is chosen from, never typed into.
    Picks = new QComboBox(this);
    Picks->setEditable(true);
    Picks->lineEdit()->setReadOnly(true);
    Picks->move(1, 1);
    Text = new QTextEdit(this);
    Text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text->setAcceptRichText(false);
    Text->hide();
    DoneButton = new QPushButton(ToQt(GetLangText(4802)), this);
    DoneButton->setFont(QFont("MS Sans Serif", 7));
    DoneButton->setGeometry(1, 1, 40, 20);
    DoneButton->hide();
    EditCodeButton = new QToolButton(this);
    EditCodeButton->setText("...");
    EditCodeButton->setToolTip(ToQt(GetLangText(4801)));
    EditCodeButton->resize(14, 14);
    PlaceParts();
    Text->installEventFilter(this);
    connect(Picks, &QComboBox::activated, this, [this](int index) { Load(index); });
    connect(Text, &QTextEdit::cursorPositionChanged, this, [this] { CaretMoved(); });
    connect(Text, &QTextEdit::textChanged, this, [this] { StoreValue(); });
    connect(DoneButton, &QPushButton::clicked, this, [this] {
        (parentWidget() != nullptr ? parentWidget() : window())->setFocus();
        // Focus has to be outside by now: hiding a focused button lets Qt pass the focus on,
        // perhaps to a part of this frame, which would unfold it again.
        Fold();
    });
    connect(EditCodeButton, &QToolButton::clicked, this, [this] { OpenCodeEditor(); });
    // Focus moving between the frame's own parts while it is unfolded meets neither condition. A
    // null widget counts as outside, so losing focus to another application folds the frame too.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (Contains(now) && Folded())
            Unfold();
        else if (Contains(old) && !Contains(now))
            Fold();
    });
}

// Also through the pick list's drop-down, which is a window of its own.
bool TSmartEdit::Contains(const QWidget* widget) const {
    for (; widget != nullptr; widget = widget->parentWidget())
        if (widget == this) return true;
    return false;
}

void TSmartEdit::AddEntries(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        Entries.push_back(SplitSmartEntry(line));
}

void TSmartEdit::SetLines(const std::string& text) {
    LinesText = text;
    Entries.clear();
    AddEntries(Lines(text));
}

// An empty value carries no entry: it would offer an empty template whose code is the bare
// placeholder. The value's entry goes in front of the entries for this value only, and the lists
// are made anew, so that a value set again does not pile up copies of every entry.
void TSmartEdit::SetValueText(const std::string& text) {
    std::vector<TSmartEntry> entries;
    if (!text.empty()) entries.push_back(ParseSmartValue(text, Code));
    entries.insert(entries.end(), Entries.begin(), Entries.end());
    Names.clear();
    Templates.clear();
    const QSignalBlocker blocker(Picks);
    Picks->clear();
    for (const TSmartEntry& entry : entries) {
        Names.push_back(entry.Name);
        // Names, Templates and the pick list share one index. A template "Wait ~5~ s" is stored
        // with two blanks added and listed as "Wait 5 s"; the listed text is only a label.
        Templates.push_back(entry.Template + "  ");
        Picks->addItem(ToQt(entry.Template).left(255).remove('~'));
    }
    // At -1 StoreValue() reports nothing, which is how it stays when there are no entries.
    SelectedIndex = -1;
    if (entries.empty()) return;
    Load(0);
    Picks->setEditText(Text->toPlainText());
}

// The index must exist in Templates. The pick is set first because LoadTemplate() takes
// SelectedIndex from it; clearing the pick afterwards, when unfolded, leaves SelectedIndex alone.
void TSmartEdit::Load(int index) {
    Picks->setCurrentIndex(index);
    LoadTemplate(Templates[static_cast<std::size_t>(index)]);
    if (!Folded()) {
        Picks->setCurrentIndex(-1);
        Picks->clearEditText();
    }
}

void TSmartEdit::LoadTemplate(const std::string& templateText) {
    {
        // Unblocked, each insertion would report a half-built value; CaretMoved() and StoreValue()
        // are called once at the end instead.
        const QSignalBlocker blocker(Text);
        Text->clear();
        CaretPos = 0;
        QTextCursor cursor(Text->document());
        for (const TTemplateRun& run : TemplateRuns(templateText)) {
            const QTextCharFormat format =
                smartedit::Coloured(run.Parameter ? ParameterColour() : palette().color(QPalette::Text));
            // "\r\n" stands first so that it counts as one break; otherwise it would split twice
            // and add an empty line.
            const QStringList lines = ToQt(run.Text).split(QRegularExpression("\r\n|\r|\n"));
            for (qsizetype line = 0; line < lines.size(); ++line) {
                if (line > 0) cursor.insertBlock();
                cursor.insertText(lines[line], format);
            }
            if (run.Parameter) CaretPos = cursor.position();
        }
    }
    SelectedIndex = Picks->currentIndex();
    if (!Folded()) {
        Text->setFocus();
        QTextCursor caret = Text->textCursor();
        caret.setPosition(CaretPos);
        Text->setTextCursor(caret);
    }
    CaretMoved();
    StoreValue();
}

std::string TSmartEdit::GetValueText() const {
    if (Names.empty()) return {};
    return SmartValueText(Names[static_cast<std::size_t>(std::max(0, SelectedIndex))], Runs());
}

// A line break always comes back as a plain run, so a parameter "a\r\nb" yields three runs:
// parameter "a", plain "\r\n", parameter "b".
std::vector<TTemplateRun> TSmartEdit::Runs() const {
    std::vector<TTemplateRun> runs;
    for (QTextBlock block = Text->document()->begin(); block.isValid(); block = block.next()) {
        if (block != Text->document()->begin()) runs.push_back({"\r\n", false});
        for (auto it = block.begin(); !it.atEnd(); ++it)
            runs.push_back({FromQt(it.fragment().text()),
                            it.fragment().charFormat().foreground().color() == ParameterColour()});
    }
    return runs;
}

QColor TSmartEdit::ParameterColour() {
    return ColourOf(15890462);
}

void TSmartEdit::OpenCodeEditor() {
    const std::optional<std::string> code = EditScriptCode(GetLangText(4803), Code);
    if (!code) return;
    Code = *code;
    const std::size_t at = static_cast<std::size_t>(std::max(0, SelectedIndex));
    // With no entries yet, one is made at index 0, in the pick list too, to keep the indexes in
    // step.
    if (at >= Names.size()) {
        Names.resize(at + 1);
        Templates.resize(at + 1);
        Picks->addItem(QString());
    }
    Names[at] = "~1";
    Templates[at] = "~" + Code + "~  ";
    Picks->setCurrentIndex(static_cast<int>(at));
    LoadTemplate(Templates[at]);
    QTextCursor all(Text->document());
    all.select(QTextCursor::Document);
    // LoadTemplate() leaves the two closing blanks in plain colour; recolouring everything makes
    // the whole text one parameter.
    all.mergeCharFormat(smartedit::Coloured(ParameterColour()));
    Text->setTextCursor(all);
}

void TSmartEdit::Unfold() {
    Text->show();
    resize(width(), smartedit::kUnfoldedHeight);
    raise();
    Picks->setCurrentIndex(-1);
    Picks->clearEditText();
    Text->setFocus();
    QTextCursor caret = Text->textCursor();
    // Typing may have shortened the text since CaretPos was set. The count includes the closing
    // block end, so "ab" counts 3 and the last position is 2.
    caret.setPosition(std::min(CaretPos, static_cast<int>(Text->document()->characterCount()) - 1));
    Text->setTextCursor(caret);
    DoneButton->move(1, 1);
    DoneButton->show();
}

void TSmartEdit::Fold() {
    DoneButton->hide();
    Text->hide();
    resize(width(), smartedit::kFoldedHeight);
    Picks->setEditText(Text->toPlainText());
}

// A cursor's format is that of the character before it, except at the start of a non-empty block.
// In "Wait 5 s" with parameter "5", position 6 is inside and position 5 is not.
bool TSmartEdit::CaretInParameter() const {
    return Text->textCursor().charFormat().foreground().color() == ParameterColour();
}

void TSmartEdit::SetEditable(bool editable) {
    // Keyboard selection stays on in read-only text so that the arrow keys can still bring the
    // caret to a parameter.
    Text->setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                           : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// Only parameter text can be edited: the text is read-only unless the caret stands in it.
void TSmartEdit::CaretMoved() {
    // Keeps the state from before this move, which tells eventFilter() that the caret has just
    // left editable text.
    ReadOnlyState = Text->isReadOnly();
    SetEditable(CaretInParameter());
}

// A parameter erased to its last character leaves a blank in parameter colour, so that it can
// be typed again.
void TSmartEdit::InsertParameterBlank() {
    QTextCursor caret = Text->textCursor();
    caret.insertText(" ", smartedit::Coloured(ParameterColour()));
    Text->setTextCursor(caret);
    SetEditable(true);
}

bool TSmartEdit::eventFilter(QObject* watched, QEvent* event) {
    // Once "5" is erased from "Wait 5 s", the caret stands behind plain text but was editable a
    // move ago, so the next Backspace puts in the blank and is swallowed.
    if (watched == Text && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace && !ReadOnlyState && !CaretInParameter()) {
        InsertParameterBlank();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void TSmartEdit::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlaceParts();
}

void TSmartEdit::PlaceParts() {
    // At y 24 the button lies below the folded height and shows only when unfolded. At width 185
    // the text spans x 40 to 165 and the button starts at 168.
    EditCodeButton->move(width() - 17, 24);
    Text->setGeometry(DoneButton->width(), 1, width() - DoneButton->width() - 20, 78);
    Picks->setGeometry(1, 1, width(), 22);
}

void TSmartEdit::StoreValue() {
    if (ValueChanged && SelectedIndex >= 0) ValueChanged(GetValueText());
}

} // namespace kq::gui
