/*
 * Implements the script editing control with its colouring, bracket marks, completion pop-up,
 * indenting, search, clipboard and file commands, and the panel that sets it above a status bar.
 * An edit reaches TextChanged, which classifies the whole text as code, comment or text, finds the
 * first changed line and may arm the pop-up; a timer tick shows it later. Bracket matching,
 * Backspace and completion read that classification by character position, so the lexer's text
 * must be as long as the editor's. Loading a script goes through SetScriptText, which also starts
 * a new undo history.
 */
#include "environment/script/script_editor.h"
#include "platform/qt_text.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStyledItemDelegate>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <optional>

#include "builtins/script_execution.h"
#include "environment/main/busy_cursor.h"
#include "environment/results/chart_colors.h"
#include "environment/results/chart_window.h"
#include "environment/script/script_overview.h"
#include "environment/script/text_page_editor.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/program_folder.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/documents/script_editing.h"
#include "kernel/files/windows1252.h"
#include "kernel/authoring/code_completion.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/simulation/preferences_changes.h"
#include "kernel/simulation/simulator.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

constexpr int kPositionPanelWidth = 100;
constexpr int kModePanelWidth = 32;
constexpr int kPanelPadding = 8;
constexpr const char* kHelpFile = "Help/KQ HELP.HLP";

// Block states: 0 unset (code), 1 inside a comment, d + 2 inside a text at depth d.
int EncodeState(const TLexState& state) {
    return state.Comment ? 1 : state.Depth + 2;
}

TLexState DecodeState(int blockState) {
    if (blockState == 1) return {0, true};
    // Qt gives -1 for a block without a predecessor; -1 - 2 is clamped to depth 0, that is code.
    // Depth 3 is stored as 5 and comes back as 3. States 0 and 2 both mean code.
    return {std::max(blockState - 2, 0), false};
}

// Gives at least one line: an empty text is one empty line, and "a\n" is "a" followed by an empty
// line. JoinLines with "\n" reverses it exactly.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? separator : "") + lines[i];
    return text;
}

// Runs an owner's handler; what it raises goes to the error tracer, never to a box from a handler.
void RunHandler(const std::function<void()>& handler, const char* what) {
    // Calling an empty std::function would throw, and an owner need not set a handler.
    if (!handler) return;
    try {
        handler();
    } catch (const std::exception& error) {
        AddTraceLine(std::string(what) + ": " + error.what(), true);
    }
}

} // namespace

// One byte for each UTF-16 unit, with 0x7f in place of anything beyond ASCII, so an index into the
// result is also a position in the document. "aéb" gives 3 bytes here, where UTF-8 would give 4
// and shift every position after the "é".
std::string LexText(const QString& text) {
    std::string result(static_cast<std::size_t>(text.size()), '\x7f');
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() < 0x80) result[static_cast<std::size_t>(i)] = static_cast<char>(text[i].unicode());
    return result;
}

// The live editors, entered by the constructor and taken out by the destructor. The list does not
// own them.
std::vector<TQ7ScriptEditor*>& ScriptEditors() {
    static std::vector<TQ7ScriptEditor*> editors;
    return editors;
}

// Highlighter ----------------------------------------------------------------------------------------

TScriptHighlighter::TScriptHighlighter(TQ7ScriptEditor& editor)
    : QSyntaxHighlighter(editor.document()), Editor_(editor) {}

// The block is lexed from the state its predecessor ended in, so a comment or text that runs over
// several lines continues correctly.
void TScriptHighlighter::highlightBlock(const QString& text) {
    const std::string line = LexText(text);
    TLexState state = DecodeState(previousBlockState());
    std::vector<int> states;
    ClassifyText(line, state, states);
    // Stored before the early return below, so the chain of states stays right with colours off.
    // When this value changes, Qt highlights the next block too, which carries an opened comment
    // downwards.
    setCurrentBlockState(EncodeState(state));
    if (!Editor_.Coloured || !Editor_.ColorsOn) return;
    try {
        for (const TToken& token : ParseRow(gInterpreter, line)) {
            const int charState = states[static_cast<std::size_t>(token.Position)];
            // A comment is tested first, then a text, and both override the token's own kind, so a
            // name inside a comment is not coloured as code.
            const TColorSlot slot = charState == kStateComment ? kSlotComment : charState > 0 ? kSlotString : token.Kind;
            setFormat(token.Position, 1, Editor_.SlotQColor(slot));
        }
    } catch (const std::exception& error) {
        // An exception must not travel up through Qt's highlighting. Characters formatted before
        // it keep their colours.
        AddTraceLine(std::string("Error colouring a line: ") + error.what(), true);
    }
}

// Completion pop-up ---------------------------------------------------------------------------------

namespace {

// Rows of the completion list's own height, whatever the font, so that the rows the pop-up is made
// high for are the rows Page Up and Page Down move by.
class TCompletionRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), TQ7ScriptEditor::kCompletionItemHeight};
    }
};

} // namespace

TformCodeCompletion::TformCodeCompletion(TQ7ScriptEditor& editor)
    : QWidget(&editor, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ListBox1(new QListWidget(this)), Editor_(editor) {
    setWindowTitle("CodeCompletion");
    setObjectName("formCodeCompletion");
    // The width stays at 243; CompletionTrigger sets the height anew for the number of words
    // found.
    resize(243, 150);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListBox1);
    ListBox1->setFrameShape(QFrame::NoFrame);
    ListBox1->setBackgroundRole(QPalette::Window);
    ListBox1->setItemDelegate(new TCompletionRowDelegate(ListBox1));
    ListBox1->setUniformItemSizes(true);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // it would cover the last row
    // Filtered so that a key that reaches the list still goes to the editor, which decides what it
    // does.
    ListBox1->installEventFilter(this);
    ListBox1->viewport()->installEventFilter(this); // mouse presses arrive at the list's viewport
    // AcceptCompletion returns without hiding when no word stands at the caret, so the pop-up is
    // hidden explicitly as well.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] {
        Editor_.AcceptCompletion();
        Editor_.HideCompletion();
        Editor_.setFocus();
    });
}

// Mouse presses hand the focus to the editor but are passed on, so the list still selects the
// clicked row. Key presses are consumed here and repeated to the editor: otherwise the list would
// move its row by its own rules as well as by those of HandleCompletionKey.
bool TformCodeCompletion::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) Editor_.setFocus();
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt) {
            Editor_.HideCompletion();
            Editor_.setFocus();
            return true;
        }
        // sendEvent works synchronously and does not take ownership, so the copy can live on the
        // stack.
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        QApplication::sendEvent(&Editor_, &copy);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Editor --------------------------------------------------------------------------------------------

TQ7ScriptEditor::TQ7ScriptEditor(QWidget* panel, int kind, bool coloured)
    : QPlainTextEdit(panel), Kind(kind), Coloured(coloured), Settings(gPreferences.Editor),
      Highlighter_(new TScriptHighlighter(*this)), Completion_(new TformCodeCompletion(*this)) {
    ScriptEditors().push_back(this);
    // The observer captures this, so the destructor has to remove it by the number kept here;
    // otherwise a later change of preferences would call into a destroyed editor.
    PreferencesObserver_ =
        gPreferencesObservers.AddObserver([this](const TPreferences& prefs) { ApplySettings(prefs.Editor); });
    Completion_->hide();
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    IndentText = std::string(static_cast<std::size_t>(std::max(Settings.Tabsize, 0)), ' ');
    // A plain editor gets no automatic brackets whatever the preferences say. ApplySettings
    // repeats this because it overwrites Settings as a whole.
    if (!Coloured) Settings.AutoBrackets = false;
    ApplyColours();
    // Also sets the font of the pop-up's list, so Completion_ must exist by now; the initialiser
    // list has made it.
    ApplyFont();
    BuildContextMenu();
    setAcceptDrops(false);
    document()->setDocumentMargin(1);
    // No limit on the text's length: this control has no small limit of its own to raise, and a cap
    // would cut off a long script pasted or loaded into it.
    document()->setMaximumBlockCount(0);
    LineLabel_ = GetLangText(9710);
    ColumnLabel_ = GetLangText(9711);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { TextChanged(); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { SelectionChanged(); });
    connect(&Timer_, &QTimer::timeout, this, [this] { CompletionTimerTick(); });
    // Runs for the editor's whole life, not just while a pop-up is due, because the tick also
    // notices that the window moved or the focus left.
    Timer_.start(kTimerMs);
    // Comes last, so that the classification, the colours and the undo history start out matching
    // an empty text.
    SetScriptText("");
}

TQ7ScriptEditor::~TQ7ScriptEditor() {
    Timer_.stop();
    Completion_->hide();
    gPreferencesObservers.RemoveObserver(PreferencesObserver_);
    auto& editors = ScriptEditors();
    editors.erase(std::remove(editors.begin(), editors.end(), this), editors.end());
}

QColor TQ7ScriptEditor::SlotQColor(TColorSlot slot) const {
    return ToQColor(SlotColor(Settings, slot));
}

void TQ7ScriptEditor::ApplyColours() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, SlotQColor(kSlotBackground));
    // The default text colour is the whitespace slot: the highlighter formats the characters
    // ParseRow reports, and the others keep this colour.
    palette.setColor(QPalette::Text, SlotQColor(kSlotWhitespace));
    palette.setColor(QPalette::HighlightedText, SlotQColor(kSlotSelection));
    setPalette(palette);
}

void TQ7ScriptEditor::ApplyFont() {
    QFont font(Settings.FontName.empty() ? QString("Courier New") : Q(Settings.FontName));
    font.setStyleHint(QFont::Monospace);
    if (Settings.FontSize > 0) font.setPointSize(Settings.FontSize);
    // FontStyle is a set of bits: 1 is bold, 2 is italic, 3 is both. A size of 0 or less leaves
    // the font's own default size.
    font.setBold(Settings.FontStyle & 1);
    font.setItalic(Settings.FontStyle & 2);
    setFont(font);
    QFont listFont = font;
    listFont.setBold(false);
    listFont.setItalic(false);
    Completion_->ListBox1->setFont(listFont);
}

void TQ7ScriptEditor::ApplySettings(const TEditorSettings& settings) {
    // Compared before Settings is overwritten below, since afterwards the old values are gone.
    const bool fontChanged = settings.FontName != Settings.FontName || settings.FontSize != Settings.FontSize ||
                             settings.FontStyle != Settings.FontStyle;
    const std::string text = PlainText();
    // A changed limit takes effect with the next edit, when TextChanged recalculates the floor
    // from it.
    if (settings.UndoLimit != Settings.UndoLimit) UndoLimit_ = std::max(settings.UndoLimit, 0);
    Settings = settings;
    if (!Coloured) Settings.AutoBrackets = false;
    IndentText = std::string(static_cast<std::size_t>(std::max(Settings.Tabsize, 0)), ' ');
    ApplyColours();
    if (fontChanged) {
        const TBusyCursor busy; // the whole text is laid out again in the new font
        const QTextCursor kept = textCursor();
        ApplyFont();
        setPlainText(Q(text));
        QTextCursor restored(document());
        restored.setPosition(std::min(kept.anchor(), document()->characterCount() - 1));
        restored.setPosition(std::min(kept.position(), document()->characterCount() - 1), QTextCursor::KeepAnchor);
        setTextCursor(restored);
    }
    // Needed without a font change too: the highlighter reads its colours from Settings while it
    // formats, so the existing formats still have the old ones.
    Reparse();
}

void TQ7ScriptEditor::SetScriptText(const std::string& text) {
    HideCompletion();
    // These entries hold cursors into the text that is about to be replaced.
    InsertedClosers_.clear();
    setPlainText(text.empty() ? QString() : Q(EditorText(text, IndentText)));
    document()->setUndoRedoEnabled(true);
    // Undo must not lead back into the script shown before. The floor is reset together with the
    // history, as TextChanged can raise it but not lower it, and a floor left high would block
    // undo in the new script.
    document()->clearUndoRedoStacks();
    UndoFloor_ = 0;
    Reparse();
}

// Each line gets a CR, and one more follows the last: "a" and "b" become "a\rb\r\r" before
// SetScriptText converts them.
void TQ7ScriptEditor::Assign(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r";
    SetScriptText(text + "\r");
}

std::vector<std::string> TQ7ScriptEditor::Lines() const {
    return SplitLines(PlainText());
}

std::string TQ7ScriptEditor::PlainText() const {
    return S(toPlainText());
}

// Refreshes two separate classifications: States_ for the whole document, read by bracket matching
// and key handling, and the block states kept by the highlighter. The text itself does not change.
void TQ7ScriptEditor::Reparse() {
    ClassifyAll(LexText(toPlainText()));
    Highlighter_->rehighlight();
    viewport()->update();
}

// Puts the text over the selection, or inserts it at the caret without one, as a single undo step;
// an empty text deletes. The caret ends after the inserted text, so callers that want a selection
// or another caret position set it afterwards.
void TQ7ScriptEditor::ReplaceSelection(const std::string& text) {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.insertText(Q(text));
    cursor.endEditBlock();
    setTextCursor(cursor);
}

int TQ7ScriptEditor::StateAt(int position) const {
    // A position at or past the end takes the state after the last character, so a caret at the
    // end of an unclosed comment counts as inside it. A negative position counts as code.
    if (position >= static_cast<int>(States_.size())) return EndState_.Comment ? kStateComment : EndState_.Depth;
    return position >= 0 ? States_[position] : 0;
}

void TQ7ScriptEditor::ClassifyAll(const std::string& text) {
    States_.clear();
    // EndState_ goes into ClassifyText as the starting state and comes out as the state after the
    // last character, so it must be reset first.
    EndState_ = {};
    ClassifyText(text, EndState_, States_);
}

std::optional<TBracketPair> TQ7ScriptEditor::CaretBrackets() const {
    return FindMatchingBrackets(LexText(toPlainText()), States_, textCursor().position());
}

TColorSlot TQ7ScriptEditor::SlotAtPosition(int position) const {
    const QTextBlock block = document()->findBlock(position);
    const int column = position - block.position();
    const auto pair = CaretBrackets();
    // The order of these tests is the order of precedence: selection, bracket pair, comment, text,
    // token. The character must lie wholly inside the selection: 3 to 5 covers positions 3 and 4.
    if (textCursor().selectionStart() <= position && position + 1 <= textCursor().selectionEnd()) return kSlotSelection;
    if (pair && (position == pair->Open || position == pair->Close)) return kSlotBrackets;
    const int state = StateAt(position);
    if (state == kStateComment) return kSlotComment;
    if (state > 0) return kSlotString;
    // ParseRow counts from the start of the line, hence the column rather than the document
    // position.
    for (const TToken& token : ParseRow(gInterpreter, LexText(block.text())))
        if (token.Position == column) return token.Kind;
    return kSlotWhitespace;
}

int TQ7ScriptEditor::CaretColumn() const {
    return textCursor().positionInBlock();
}

// Text changes ---------------------------------------------------------------------------------------

void TQ7ScriptEditor::TextChanged() {
    // The conversion edits the document, so the change signal enters this method a second time
    // from within the first. That inner call finds no TAB, since IndentText is made of spaces, and
    // does all the work below.
    if (TabsOnCaretLineToIndent()) return; // that change has come through here already
    // Limits undo by a floor instead of trimming Qt's history: with 130 steps available and a
    // limit of 100 the floor is 30, and UndoEdit stops there. The maximum keeps the floor from
    // sinking again when undoing lowers the step count.
    UndoFloor_ = std::max(UndoFloor_, document()->availableUndoSteps() - UndoLimit_);
    try {
        const std::string text = LexText(toPlainText());
        ClassifyAll(text);
        // Compared before Previous_ is overwritten. CompletionTrigger, called further down, relies
        // on this line number and on the fresh States_.
        FirstChangedLine_ = CompareTexts(Previous_, text).FirstLine;
        Previous_ = text;
    } catch (const std::exception& error) {
        AddTraceLine(std::string("Error handling a change of the script text: ") + error.what(), true);
    }
    RunHandler(OnUserChange, "Error in the change handler of the script editor");
    CompletionTrigger();
    viewport()->update();
}

// A TAB that reached the caret's line (a paste by Shift+Insert or the middle button) becomes indent
// text, in the same undo step as the edit that brought it. Caret and selection stay after the same
// characters: kept as numbers, they would stand inside the indentation now before them.
bool TQ7ScriptEditor::TabsOnCaretLineToIndent() {
    const QTextBlock block = textCursor().block();
    const QString line = block.text();
    if (!line.contains('\t')) return false;
    const int start = block.position();
    const int growth = static_cast<int>(Q(IndentText).size()) - 1; // of each TAB
    // Shifts a position by the TABs before it on this line. With 4 spaces of indent, growth is 3:
    // in TAB, "a", "b" a caret at column 2 moves to 5, still after the "a". A position on an
    // earlier line counts no TABs, one on a later line counts them all.
    const auto moved = [&](int position) {
        return position + static_cast<int>(line.left(std::max(position - start, 0)).count('\t')) * growth;
    };
    // Both are computed before the edit, which moves the editor's own cursor.
    const int anchor = moved(textCursor().anchor()), position = moved(textCursor().position());
    QTextCursor edit(block);
    edit.joinPreviousEditBlock();
    edit.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    edit.insertText(Q(TabsToIndent(S(line), IndentText)));
    edit.endEditBlock();
    QTextCursor kept(document());
    kept.setPosition(anchor);
    kept.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(kept);
    return true;
}

void TQ7ScriptEditor::SelectionChanged() {
    const QTextCursor cursor = textCursor();
    // The labels are optional: an editor used without a status bar has none.
    if (PositionLabel_ != nullptr)
        PositionLabel_->setText(Q(LineLabel_ + " " + std::to_string(cursor.blockNumber() + 1) + ", " + ColumnLabel_ +
                                  " " + std::to_string(cursor.positionInBlock() + 1)));
    // One step from where the pop-up was shown means a character typed or deleted, and the list
    // stays. From ShownAt_ 10 the positions 9 and 11 keep it; 12, or a selection still starting at
    // 10, closes it.
    if (CompletionShown() && std::abs(cursor.selectionStart() - ShownAt_) != 1) HideCompletion();
    QList<QTextEdit::ExtraSelection> marks;
    // Extra selections are painted over the text and do not change the document, so marking
    // brackets adds no undo step and triggers no TextChanged.
    if (const auto pair = Coloured && ColorsOn ? CaretBrackets() : std::nullopt) {
        for (int position : {pair->Open, pair->Close}) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(document());
            mark.cursor.setPosition(position);
            mark.cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
            mark.format.setForeground(SlotQColor(kSlotBrackets));
            marks.push_back(mark);
        }
    }
    // Set with an empty list too, which removes the marks of the previous caret position.
    setExtraSelections(marks);
}

// Completion -----------------------------------------------------------------------------------------

void TQ7ScriptEditor::CompletionTrigger() {
    // Runs after each edit and prepares the pop-up: it finds the word before the caret, fills and
    // places the list and sets the due time. Showing it is left to CompletionTimerTick.
    if (!Coloured) return;
    const QTextCursor cursor = textCursor();
    // The column less one is the character just before the caret, so a word that ends at the caret
    // is found.
    const TWordAt word = GetWordAt(cursor.positionInBlock() - 1, LexText(cursor.block().text()));
    const int length = static_cast<int>(word.Word.size());
    const int lineStart = document()->findBlockByNumber(FirstChangedLine_).position();
    // The caret must stand at the word's end, on the first changed line. With the line starting at
    // 40, the word at column 4 and 3 characters long, that is position 47. An edit elsewhere, or
    // in the middle of a word, therefore offers nothing.
    if (length < Settings.CodecompletionMinimum || cursor.selectionStart() - lineStart != word.Start + length ||
        cursor.blockNumber() != FirstChangedLine_) {
        if (CompletionShown()) HideCompletion();
        return;
    }
    // Inside a comment or a text words are offered if ForceCodeCompletion is set.
    const bool allowed = Settings.ForceCodeCompletion || StateAt(cursor.position()) == 0;
    if (!allowed || UndoRedoActive) return;
    const std::vector<std::string> words = CollectCompletionWords(gInterpreter, word.Word);
    const int n = static_cast<int>(words.size());
    // A single entry that equals the typed word apart from case would add nothing, so it counts as
    // no entry.
    if (n == 0 || (n == 1 && NamesEqualIgnoringCase(words.front(), word.Word))) {
        if (CompletionShown()) HideCompletion();
        return;
    }
    const QRect caret = cursorRect();
    // Remembered so that the tick can tell whether the editor has moved or changed size since the
    // pop-up was placed.
    EditorRect_ = QRect(mapToGlobal(QPoint(0, 0)), size());
    Completion_->move(EditorRect_.left() + caret.left() + 5, EditorRect_.top() + caret.top() + 5);
    Completion_->ListBox1->clear();
    for (const std::string& entry : words)
        Completion_->ListBox1->addItem(Q(entry));
    // As high as the number of words, up to kCompletionRows; further words are reached by
    // scrolling.
    Completion_->resize(Completion_->width(), std::min(kCompletionRows, n) * kCompletionItemHeight);
    Completion_->ListBox1->setCurrentRow(0);
    const auto now = std::chrono::steady_clock::now();
    // A pop-up already on screen is due at once, as waiting out the delay again with each
    // character would make it lag behind the typing.
    DueTime_ = CompletionVisible() ? now : now + std::chrono::milliseconds(std::max(Settings.CodecompletionDelay, 0));
    Pending_ = true;
}

void TQ7ScriptEditor::CompletionTimerTick() {
    // The pop-up is a window of its own and does not follow the editor. When the editor's place or
    // size on screen changes, or the focus goes to anything but the editor or the list, it is
    // closed.
    const QRect rect(mapToGlobal(QPoint(0, 0)), size());
    QWidget* focused = QApplication::focusWidget();
    if (rect != EditorRect_ || (focused != this && focused != Completion_->ListBox1)) {
        if (CompletionShown()) HideCompletion();
        EditorRect_ = rect;
    }
    if (Pending_ && DueTime_ && std::chrono::steady_clock::now() >= *DueTime_) {
        Pending_ = false;
        // Taken when the pop-up appears, not when it was armed: SelectionChanged measures the
        // caret's next move from here.
        ShownAt_ = textCursor().selectionStart();
        Completion_->show();
        Completion_->raise();
    }
}

// The word is looked up again at the present caret, as it may have grown since the list was
// filled. All of it is replaced, including any part after the caret, so the entry's own upper and
// lower case is taken over.
void TQ7ScriptEditor::AcceptCompletion() {
    QListWidgetItem* item = Completion_->ListBox1->currentItem();
    if (item == nullptr) return;
    QTextCursor cursor = textCursor();
    const TWordAt word = GetWordAt(cursor.positionInBlock() - 1, LexText(cursor.block().text()));
    if (word.Word.empty()) return;
    cursor.setPosition(cursor.block().position() + word.Start);
    cursor.setPosition(cursor.block().position() + word.Start + static_cast<int>(word.Word.size()),
                       QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ReplaceSelection(S(item->text()));
    // Hidden after the replacement, because that edit runs through TextChanged and may have armed
    // the pop-up again.
    HideCompletion();
}

// The keyboard stays where it is: the pop-up, a tool tip window, never takes it, and an editor
// whose text is set while another control has the keyboard must not take it from there (the model
// tree loads the selected atom's code and keeps its keys). The pop-up's own commands give the
// keyboard back to the editor.
void TQ7ScriptEditor::HideCompletion() {
    Completion_->hide();
    // Cancels a pop-up that is due but not yet shown; hiding the window alone would let the next
    // tick bring it up.
    Pending_ = false;
    DueTime_.reset();
    ShownAt_ = -1;
}

QStringList TQ7ScriptEditor::CompletionEntries() const {
    QStringList entries;
    for (int i = 0; i < Completion_->ListBox1->count(); ++i)
        entries << Completion_->ListBox1->item(i)->text();
    return entries;
}

// Keys -----------------------------------------------------------------------------------------------

bool TQ7ScriptEditor::HandleCompletionKey(QKeyEvent* event) {
    // True means the key is used up. Escape, Left and Right close the list but return false, so
    // keyPressEvent still handles them and the caret moves. Movement stops at the first and last
    // row instead of wrapping round.
    QListWidget* list = Completion_->ListBox1;
    const int last = list->count() - 1;
    const int row = list->currentRow();
    switch (event->key()) {
    case Qt::Key_Up: list->setCurrentRow(std::max(row - 1, 0)); return true;
    case Qt::Key_Down: list->setCurrentRow(std::min(row + 1, last)); return true;
    case Qt::Key_PageDown: list->setCurrentRow(std::min(row + kCompletionRows, last)); return true;
    case Qt::Key_PageUp: list->setCurrentRow(std::max(row - kCompletionRows, 0)); return true;
    case Qt::Key_Home: list->setCurrentRow(0); return true;
    case Qt::Key_End: list->setCurrentRow(last); return true;
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right: HideCompletion(); return false;
    default: return false;
    }
}

// The keys of the editor's own menu are the editor's while it has the keyboard: a menu of the
// window around it that gives the same keys to other commands (the model tree's Find Atom on Ctrl+F)
// comes after the editor's menu, as a control's own menu comes first. A read-only editor takes no
// command by key, so there the window's keys (the debugger's) work.
bool TQ7ScriptEditor::event(QEvent* event) {
    // Accepting ShortcutOverride makes Qt deliver the key as an ordinary key press instead of a
    // shortcut, so the command is then run by keyPressEvent. AddMenuItem collects the keys in
    // OwnKeys_.
    if (event->type() == QEvent::ShortcutOverride && !isReadOnly() &&
        std::ranges::count(OwnKeys_, QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination())) > 0) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void TQ7ScriptEditor::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly()) {
        // Every key is swallowed but Copy: copying changes nothing, and a read-only editor (the
        // debugger's statement) is where a modeller copies code from, as its menu's Copy offers.
        if (event->matches(QKeySequence::Copy)) CopyToClipboard();
        event->accept();
        return;
    }
    // The visible pop-up comes before everything below, so that Up and Down move its row and not
    // the caret.
    if (CompletionVisible() && HandleCompletionKey(event)) return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Backspace:
        if (HandleBackspace(event)) return;
        break;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab, so both that key and the Shift modifier are taken to
    // mean backwards.
    case Qt::Key_Backtab:
        if (ctrl) {
            SwitchPage(shift || event->key() == Qt::Key_Backtab);
        } else if (CompletionShown()) {
            AcceptCompletion();
            HideCompletion();
        } else {
            BlockIndent(shift || event->key() == Qt::Key_Backtab);
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (CompletionVisible()) {
            AcceptCompletion();
            HideCompletion();
            return;
        }
        AutoIndent(event);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (ctrl) verticalScrollBar()->setValue(verticalScrollBar()->value() + (event->key() == Qt::Key_Up ? -1 : 1));
        break;
    case Qt::Key_Insert:
        // Shift+Insert is left to Qt as a paste. TABs it brings onto the caret's line are
        // converted afterwards through TextChanged.
        if (!shift) {
            Overwrite = !Overwrite;
            setOverwriteMode(Overwrite);
            if (ModeLabel_ != nullptr) ModeLabel_->setText(Lang(Overwrite ? 9835 : 9833));
            return;
        }
        break;
    case Qt::Key_Delete:
        if (ctrl) {
            DeleteWordAtCaret();
            return;
        }
        break;
    case Qt::Key_F1:
    case Qt::Key_F2:
    case Qt::Key_F3:
    case Qt::Key_F4:
    case Qt::Key_F8:
    case Qt::Key_F10:
    case Qt::Key_F12:
        if (!Coloured) break; // a plain editor has no such commands in its menu either
        RunFunctionKey(event->key());
        return;
    default:
        if (HandleTypedBracket(event)) return;
        // The menu shows these keys too, but event() claims them from Qt's shortcut handling, so
        // they have to be carried out here. A new menu key needs a case here unless Qt's base
        // class handles it, as it does Ctrl+A.
        if (ctrl && event->key() == Qt::Key_Z) return UndoEdit();
        if (ctrl && event->key() == Qt::Key_Y) return RedoEdit();
        if (ctrl && event->key() == Qt::Key_X) return CutToClipboard();
        if (ctrl && event->key() == Qt::Key_C) return CopyToClipboard();
        if (ctrl && event->key() == Qt::Key_V) return PasteFromClipboard();
        if (ctrl && event->key() == Qt::Key_U) return Reparse();
        if (ctrl && event->key() == Qt::Key_O) return ToggleColors();
        if (ctrl && event->key() == Qt::Key_H) return ShowFindDialog(true);
        if (ctrl && event->key() == Qt::Key_F) return ShowFindDialog(false);
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// The numbers are the menu entries' text numbers, used as command numbers by OverviewCommand as
// well, so key and menu entry must use the same one.
void TQ7ScriptEditor::RunFunctionKey(int key) {
    switch (key) {
    case Qt::Key_F1: return HelpOnWord();
    case Qt::Key_F2: return OverviewCommand(3920);
    case Qt::Key_F3: return OverviewCommand(3922);
    case Qt::Key_F4: return OverviewCommand(3924);
    case Qt::Key_F8: return OverviewCommand(3926);
    case Qt::Key_F10: return CheckSyntax();
    case Qt::Key_F12: return ShowSyntaxTree();
    default: return;
    }
}

// True means the key is dealt with; false leaves it to Qt's own Backspace. With Alt it is
// swallowed without effect.
bool TQ7ScriptEditor::HandleBackspace(QKeyEvent* event) {
    if (event->modifiers() & Qt::AltModifier) return true;
    QTextCursor cursor = textCursor();
    const int position = cursor.position();
    // The first Backspace after a closing bracket in code selects the bracketed part instead of
    // deleting: in "f(a,b)" with the caret at 6 it selects 1 to 6. The second finds a selection,
    // skips this step and deletes it, leaving "f".
    if (Settings.BackspaceSelectsBlock && !cursor.hasSelection() && position > 1 &&
        toPlainText()[position - 1] == ')' && StateAt(position - 1) == 0) {
        if (const auto pair = FindMatchingBrackets(LexText(toPlainText()), States_, position - 1)) {
            cursor.setPosition(pair->Open);
            cursor.setPosition(position, QTextCursor::KeepAnchor);
            setTextCursor(cursor);
            return true;
        }
    }
    // Unindenting aligns to lines above, which the first line does not have.
    if (cursor.blockNumber() == 0) return false;
    if (cursor.hasSelection()) {
        ReplaceSelection("");
        return true;
    }
    const int column = cursor.positionInBlock();
    // Applies with the caret exactly at the end of the leading blanks. At column 0 Qt joins the
    // line to the previous one.
    if (column != 0 && column == Indentation(LexText(cursor.block().text()))) {
        SmartUnindent();
        return true;
    }
    return false;
}

void TQ7ScriptEditor::SmartUnindent() {
    QTextCursor cursor = textCursor();
    const int c = cursor.positionInBlock();
    const auto target = UnindentTarget(Lines(), cursor.blockNumber(), c);
    const int lineStart = cursor.block().position();
    // With a target column the blanks from there to the caret go: caret at 8 and target 4 removes
    // four. Without one, the code below removes the whole indentation and puts the caret at the
    // line's start.
    if (target) {
        cursor.setPosition(lineStart + *target);
        cursor.setPosition(lineStart + c, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        ReplaceSelection("");
        return;
    }
    const std::string line = S(cursor.block().text());
    cursor.setPosition(lineStart);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ReplaceSelection(line.substr(static_cast<std::size_t>(Indentation(line))));
    cursor = textCursor();
    cursor.setPosition(lineStart);
    setTextCursor(cursor);
}

void TQ7ScriptEditor::BlockIndent(bool unindent) {
    QTextCursor cursor = textCursor();
    // Without a selection Tab inserts the indent text at the caret, and Shift+Tab does nothing.
    if (!cursor.hasSelection()) {
        if (!unindent) ReplaceSelection(IndentText);
        return;
    }
    const int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    const QTextBlock first = document()->findBlock(start);
    QTextBlock last = document()->findBlock(end);
    if (end == last.position() && last != first) last = last.previous(); // ends with a line break
    std::vector<std::string> lines;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        lines.push_back(S(block.text()));
        if (block == last) break;
    }
    lines = unindent ? UnindentLines(lines, Settings.Tabsize) : IndentLines(lines, IndentText);
    // The replacement takes the blocks away: their start is kept as a number for the new selection.
    const int blockStart = first.position();
    cursor.setPosition(blockStart);
    // A block's length includes its line break: "abc" has length 4. One less keeps the break after
    // the last line outside the replacement.
    cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    const std::string replacement = JoinLines(lines, "\n");
    ReplaceSelection(replacement);
    cursor = textCursor();
    cursor.setPosition(blockStart);
    // Counted in the editor's characters, not in bytes: "ü" is two bytes of UTF-8 but one
    // position, and a byte count would select too far. Leaving the lines selected lets the command
    // be repeated.
    cursor.setPosition(blockStart + static_cast<int>(Q(replacement).size()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TQ7ScriptEditor::AutoIndent(QKeyEvent* event) {
    const QTextCursor cursor = textCursor();
    std::vector<std::string> lines = Lines();
    const std::string text = AutoIndentText(lines, cursor.blockNumber(), cursor.positionInBlock(), IndentText);
    // A bare line break without indentation is left to Qt's own Enter handling.
    if (text == "\n") {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    ReplaceSelection(text);
}

// A closing bracket typed over the same one steps over it in overwrite mode, and in insert mode
// where that one came with its opening bracket, so that typing a call out in full leaves no
// bracket over.
bool TQ7ScriptEditor::HandleTypedBracket(QKeyEvent* event) {
    // Keys that produce no character, such as the arrows, have an empty text and end here.
    if (!Settings.AutoBrackets || event->text().size() != 1) return false;
    const QChar typed = event->text().front();
    static const QString kOpen = "([{", kClose = ")]}";
    // The two strings pair up by index. The closer is inserted along with the opener, replacing
    // any selection, and the caret goes back between them.
    if (const auto index = kOpen.indexOf(typed); index >= 0) {
        ReplaceSelection(S(QString(typed) + kClose[index]));
        moveCursor(QTextCursor::PreviousCharacter);
        // Kept as a QTextCursor, which Qt moves along with edits before it. After "f(" and then
        // "x" it still stands at the bracket, so typing ")" steps over it and gives "f(x)".
        InsertedClosers_.emplace_back(kClose[index], textCursor());
        return true;
    }
    const QTextCursor cursor = textCursor();
    // characterCount includes the final paragraph mark, so at the end of the document there is no
    // character to step over.
    if (!kClose.contains(typed) || cursor.hasSelection() || cursor.position() >= document()->characterCount() - 1 ||
        document()->characterAt(cursor.position()) != typed)
        return false;
    // TakeInsertedCloser comes first so that its entry is dropped in overwrite mode too.
    if (!TakeInsertedCloser(cursor.position()) && !Overwrite) return false;
    moveCursor(QTextCursor::NextCharacter);
    return true;
}

bool TQ7ScriptEditor::TakeInsertedCloser(int position) {
    // Closers deleted or typed over since are forgotten on the way.
    std::erase_if(InsertedClosers_, [this](const auto& closer) {
        return document()->characterAt(closer.second.position()) != closer.first;
    });
    const auto found = std::find_if(InsertedClosers_.begin(), InsertedClosers_.end(),
                                    [position](const auto& closer) { return closer.second.position() == position; });
    if (found == InsertedClosers_.end()) return false;
    // Each closer can be stepped over once: a second ")" typed at such a place is inserted as a
    // normal character.
    InsertedClosers_.erase(found);
    return true;
}

// Deletes from the caret to the end of the word, not the whole word: with the caret after "cou" in
// "counter", "cou" remains. Without a word, or on a blank, nothing happens.
void TQ7ScriptEditor::DeleteWordAtCaret() {
    QTextCursor cursor = textCursor();
    const std::string line = LexText(cursor.block().text());
    const TWordAt word = GetWordAt(cursor.positionInBlock(), line);
    if (word.Word.empty() || IsScriptBlank(word.Word.front())) return;
    const int end = cursor.block().position() + word.Start + static_cast<int>(word.Word.size());
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ReplaceSelection("");
}

void TQ7ScriptEditor::SwitchPage(bool backwards) {
    // Climbs the parents to the nearest tab widget. A QTabWidget keeps its pages in an inner
    // QStackedWidget, so when parent is that stack, child is the page that holds this editor.
    for (QWidget* child = this, *parent = parentWidget(); parent != nullptr; child = parent, parent = parent->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(parent);
        auto* tabs = stack != nullptr ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs == nullptr) continue;
        const int count = tabs->count();
        for (int step = 1; step < count; ++step) {
            // The remainder of a negative number is negative in C++, so count is added before the
            // second one: from tab 0 of 3 backwards, -1 becomes 2. Hidden tabs are passed over.
            const int index = ((tabs->indexOf(child) + (backwards ? -step : step)) % count + count) % count;
            if (tabs->isTabVisible(index)) {
                tabs->setCurrentIndex(index);
                return;
            }
        }
        // An outer tab widget is not tried, even if this one has no other visible page.
        return;
    }
}

void TQ7ScriptEditor::focusInEvent(QFocusEvent* event) {
    setTabChangesFocus(false);
    QPlainTextEdit::focusInEvent(event);
    RunHandler(OnUserEnter, "Error in the enter handler of the script editor");
}

void TQ7ScriptEditor::focusOutEvent(QFocusEvent* event) {
    // Focus that goes to the pop-up's own list leaves it open; otherwise clicking a row would
    // close the list under the mouse.
    if (QApplication::focusWidget() != Completion_->ListBox1) Completion_->hide();
    QPlainTextEdit::focusOutEvent(event);
    RunHandler(OnUserExit, "Error in the exit handler of the script editor");
}

// Commands -------------------------------------------------------------------------------------------

void TQ7ScriptEditor::CutToClipboard() {
    if (!textCursor().hasSelection()) return;
    // selectedText separates lines by U+2029, which other programs would not take as a line break.
    QApplication::clipboard()->setText(textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
    ReplaceSelection("");
}

void TQ7ScriptEditor::CopyToClipboard() {
    if (!textCursor().hasSelection()) return;
    const QString selected = textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
    QApplication::clipboard()->setText(Q(CopyText(S(selected))));
}

// A text that ends with a line break gets no second one: this control keeps the last line break of
// a pasted text, so one more would add an empty line that the copied text never had. The clipboard
// keeps the text as it was copied, so that it pastes the same into other programs.
void TQ7ScriptEditor::PasteFromClipboard() {
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) return;
    ReplaceSelection(PasteText(S(text), IndentText));
}

void TQ7ScriptEditor::UndoEdit() {
    // Set before undo(), because the change signal runs within that call and CompletionTrigger
    // must see the flag, or undoing could open the pop-up.
    UndoRedoActive = true;
    if (document()->availableUndoSteps() > UndoFloor_) {
        undo();
        // Undo can leave the restored text selected, and the next typed character would then
        // overwrite it.
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        setTextCursor(cursor);
    }
    UndoRedoActive = false;
}

void TQ7ScriptEditor::RedoEdit() {
    UndoRedoActive = true;
    if (document()->isRedoAvailable()) redo();
    UndoRedoActive = false;
}

void TQ7ScriptEditor::ToggleColors() {
    ColorsOn = !ColorsOn;
    Reparse();
    // Bracket marks depend on ColorsOn as well but are drawn by SelectionChanged, so they are
    // refreshed separately.
    SelectionChanged();
}

void TQ7ScriptEditor::StartSearch() {
    moveCursor(QTextCursor::Start);
    SearchStart = 0;
    Found = false;
}

// Searched as the characters they are: the lexer's text stands one mark for every character beyond
// ASCII, so "für" would be found in "fär".
bool TQ7ScriptEditor::FindNext(const std::string& search, bool matchCase) {
    const QString text = toPlainText();
    // The text may have become shorter since the last search, so a start beyond its end counts as
    // not found.
    const int found = search.empty() || SearchStart < 0 || SearchStart > text.size()
                          ? -1
                          : static_cast<int>(text.indexOf(Q(search), SearchStart,
                                                          matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive));
    // One past the start of the match, not past its end, so overlapping matches are found: "aa" in
    // "aaa" is found at 0 and then at 1.
    SearchStart = found + 1;
    if (found < 0) {
        ReportNotFound();
        return false;
    }
    QTextCursor cursor = textCursor();
    cursor.setPosition(found);
    cursor.setPosition(found + static_cast<int>(Q(search).size()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    Found = true;
    return true;
}

// The replacement goes only over a match: written over whatever stands at the caret, it would
// destroy text that merely follows the caret. Where no match stands, the next one is found and
// selected, and the next Replace takes it. The next search starts after the replacement, so that a
// replacement that holds the searched text is not found again.
void TQ7ScriptEditor::Replace(const std::string& search, const std::string& replacement, bool matchCase) {
    const QString searched = Q(search);
    const int start = textCursor().selectionStart();
    const Qt::CaseSensitivity sensitivity = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Judged by the text at the selection's start, not by Found, so a caret placed by hand in
    // front of a match counts too. Near the end mid() gives a shorter piece, which does not match.
    const bool match = !searched.isEmpty() && toPlainText().mid(start, searched.size()).compare(searched, sensitivity) == 0;
    if (!match) {
        FindNext(search, matchCase);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.setPosition(start);
    cursor.setPosition(start + static_cast<int>(searched.size()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ReplaceSelection(replacement);
    // Replacing "a" by "aa" at position 5 makes the next search start at 7.
    SearchStart = start + static_cast<int>(Q(replacement).size());
    Found = false;
}

// Replaces from SearchStart to the end of the text; what stands before it is left alone.
int TQ7ScriptEditor::ReplaceAll(const std::string& search, const std::string& replacement, bool matchCase) {
    std::optional<TBusyCursor> busy(std::in_place);
    const QString shown = toPlainText();
    const std::string text = S(shown);
    // SearchStart counts the editor's characters; the text here is UTF-8.
    const int from = static_cast<int>(S(shown.left(std::clamp(SearchStart, 0, static_cast<int>(shown.size())))).size());
    const TReplaceResult result = ReplaceAllText(text.substr(static_cast<std::size_t>(from)), search, replacement, matchCase);
    if (result.Count > 0) {
        QTextCursor cursor(document());
        // The rest of the text is exchanged in one edit block, so a single undo takes back all the
        // replacements.
        cursor.beginEditBlock();
        cursor.setPosition(static_cast<int>(Q(text.substr(0, static_cast<std::size_t>(from))).size()));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.insertText(Q(result.Text));
        cursor.endEditBlock();
    }
    Found = false;
    // The busy cursor is taken away before the message appears, which waits for the modeller.
    busy.reset();
    // Replace All repeats Find Next until it finds nothing more, and ends as that search ends.
    ReportNotFound();
    return result.Count;
}

// Nothing (more) to find: the modeller is told, and the next search starts at the beginning.
void TQ7ScriptEditor::ReportNotFound() {
    SearchStart = 0;
    Environment().ShowInformation(GetLangText(9713));
}

void TQ7ScriptEditor::ShowFindDialog(bool withReplace) {
    // Opening the dialog moves the caret to the start of the text, so the first search covers the
    // whole script.
    StartSearch();
    QDialog* dialog = MakeFindDialog(withReplace);
    // The dialog is not modal and show() returns at once, so it has to delete itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

QDialog* TQ7ScriptEditor::MakeFindDialog(bool withReplace) {
    auto* dialog = new QDialog(this);
    dialog->setWindowTitle(withReplace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    auto* form = new QFormLayout(dialog);
    auto* find = new QLineEdit(Q(FindText_), dialog);
    auto* replace = new QLineEdit(Q(ReplaceText_), dialog);
    auto* matchCase = new QCheckBox("Match &case", dialog);
    matchCase->setChecked(MatchCase_);
    form->addRow(LabelWithTag(QStringLiteral("Find &what:"), 11806), find);
    if (withReplace) form->addRow(LabelWithTag(QStringLiteral("Re&place with:"), 11808), replace);
    form->addRow(matchCase);
    auto* buttons = new QHBoxLayout;
    auto* next = new QPushButton("Find &Next", dialog);
    buttons->addWidget(next);
    // Captures the field pointers by value, since the buttons call it long after this method has
    // returned. The members it fills pre-set the next dialog.
    const auto remember = [=, this] {
        FindText_ = S(find->text());
        ReplaceText_ = S(replace->text());
        MatchCase_ = matchCase->isChecked();
    };
    connect(next, &QPushButton::clicked, dialog, [=, this] {
        remember();
        FindNext(FindText_, MatchCase_);
    });
    auto* one = new QPushButton("&Replace", dialog);
    auto* all = new QPushButton("Replace &All", dialog);
    if (withReplace) {
        buttons->addWidget(one);
        buttons->addWidget(all);
        connect(one, &QPushButton::clicked, dialog, [=, this] {
            remember();
            Replace(FindText_, ReplaceText_, MatchCase_);
        });
        connect(all, &QPushButton::clicked, dialog, [=, this] {
            remember();
            ReplaceAll(FindText_, ReplaceText_, MatchCase_);
        });
    } else {
        // The Find dialog makes these widgets too and hides them, because remember reads the
        // replacement field and NumberTexts below names both buttons.
        replace->hide();
        one->hide();
        all->hide();
    }
    auto* cancel = new QPushButton("Cancel", dialog);
    buttons->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    form->addRow(buttons);
    NumberTexts({{dialog, withReplace ? 11804 : 11802},
                 {matchCase, 11810},
                 {next, 11812},
                 {one, 11814},
                 {all, 11816},
                 {cancel, 10010}});
    SetRowBuddies(*dialog);
    TranslateForm(dialog);
    return dialog;
}

bool TQ7ScriptEditor::SaveToFile(const std::string& fileName, std::string& error) {
    const TBusyCursor busy;
    std::vector<std::string> lines = Lines();
    std::string text;
    // The last line gets its line end too; LoadFromFile drops one again, so "a" and "b" saved as
    // "a\r\nb\r\n" load as the same two lines.
    for (std::string& line : lines)
        text += (Settings.ConvertSpacesToTabs ? LeadingSpacesToTabs(line, Settings.Tabsize) : line) + "\r\n";
    try {
        // A file that was read as Windows-1252 is written back that way, so its encoding does not
        // change through editing.
        WritePageFile(fileName, Cp1252File_ ? Utf8ToCp1252(text) : text);
    } catch (const ETextPageFile&) {
        error = "Could not write " + fileName;
        return false;
    }
    // Reached after a successful write; on failure the text still counts as modified.
    document()->setModified(false);
    return true;
}

bool TQ7ScriptEditor::LoadFromFile(const std::string& fileName, std::string& error) {
    const TBusyCursor busy;
    std::string bytes;
    try {
        bytes = ReadPageFile(fileName);
    } catch (const ETextPageFile&) {
        error = "Could not read " + fileName;
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // Bytes that are not valid UTF-8 make the whole file count as Windows-1252. Pure ASCII is
    // valid UTF-8 and is treated as such.
    Cp1252File_ = utf8.hasError();
    if (Cp1252File_) text = QString::fromStdString(Cp1252ToUtf8(bytes));
    // The pair is replaced first: replacing single CRs first would turn each "\r\n" into two line
    // breaks.
    text.replace("\r\n", "\n").replace('\r', '\n');
    if (text.endsWith('\n')) text.chop(1); // the last line's end, which saving writes again
    SetScriptText(text.toStdString());
    return true;
}

void TQ7ScriptEditor::Print() {
    QPrinter printer;
    printer.setDocName(QString());
    // Without any printer Qt falls back to PDF output, and with no file name set there is nowhere
    // for the pages to go.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        Environment().ShowError("Could not print: no printer is available");
        return;
    }
    document()->print(&printer);
}

std::string TQ7ScriptEditor::SelectedOrAllText() const {
    // Both branches give lines separated by CR, whether the text comes from the selection or from
    // the whole editor.
    const QString selected = textCursor().selectedText().replace(QChar::ParagraphSeparator, '\r');
    return selected.isEmpty() ? JoinLines(Lines(), "\r") : S(selected);
}

namespace {

// The atom the atom editor shows, whose local names the syntax commands resolve; the tree knows its
// atoms by ID.
TAtom* AtomOfTheAtomEditor() {
    return gSimulator != nullptr ? FindAtomByID(gSimulator->Handler.MainRoot, Environment().ModelTree().SelectedAtom())
                                 : nullptr;
}

} // namespace

void TQ7ScriptEditor::CheckSyntax() {
    if (gInterpreter == nullptr) return;
    // The interpreter's atom is set for the length of this check and put back when context goes
    // out of scope, on an exception as well.
    const TRestoreOnExit<TAtom*> context(gInterpreter->LocalSyntax.Atom, AtomOfTheAtomEditor());
    const bool compiles = CheckScriptSyntax(*gInterpreter, SelectedOrAllText());
    if (compiles)
        Environment().ShowInformation(GetLangText(3904));
    else
        Environment().ShowError(GetLangText(3905));
}

// The tree of the same text that F10 checks, read with the same local names.
void TQ7ScriptEditor::ShowSyntaxTree() {
    if (gInterpreter == nullptr) return;
    // The inner block ends before the trees are shown, so the atom set for reading them is no
    // longer in force while the window opens.
    std::vector<TSyntaxTreeItem> trees;
    {
        const TRestoreOnExit<TAtom*> context(gInterpreter->LocalSyntax.Atom, AtomOfTheAtomEditor());
        trees = BuildSyntaxTrees(*gInterpreter, SelectedOrAllText());
    }
    Environment().ShowSyntaxTrees(trees);
}

void TQ7ScriptEditor::HelpOnWord() {
    std::string word;
    // With the pop-up open the help is for its current row, not for the half-typed word. The
    // entry's text is copied before the list is hidden.
    if (CompletionVisible() && Completion_->ListBox1->currentItem() != nullptr) {
        word = S(Completion_->ListBox1->currentItem()->text());
        HideCompletion();
    } else {
        word = GetWordAt(CaretColumn(), LexText(textCursor().block().text())).Word;
    }
    ShowHelpTopic(word);
}

void TQ7ScriptEditor::OverviewCommand(int command) {
    if (!Coloured) return;
    TformQ7ScriptOverview& overview = ScriptOverview();
    overview.ShowAndRaise();
    const QTextCursor cursor = textCursor();
    const std::string line = LexText(cursor.block().text());
    switch (command) {
    case 3920: {
        TWordAt word = GetWordAt(CaretColumn(), line);
        // With the caret just behind a word the character at the caret is a blank, so the search
        // goes one to the left: in "abs x" at column 3 it finds "abs".
        if (!word.Word.empty() && IsScriptBlank(word.Word.front())) word = GetWordAt(CaretColumn() - 1, line);
        overview.FilterWords(word.Word);
        break;
    }
    case 3922: overview.StepWord(-1); break;
    case 3924: overview.StepWord(1); break;
    case 3926:
        // With no example on show there is nothing to insert, and the modeller gets a message
        // instead.
        if (overview.ExampleText().empty())
            Environment().ShowMessageBox(GetLangText(3906), 2);
        else
            ReplaceSelection(overview.ExampleText());
        break;
    // Number 3918 has no case of its own: it just brings up the overview window, which has
    // happened above.
    default: break;
    }
    // Raising the overview may have taken the activation, so it is brought back and typing goes on
    // in the script.
    activateWindow();
    setFocus();
}

QAction* TQ7ScriptEditor::AddMenuItem(const QString& caption, const QString& shortcut, std::function<void()> action) {
    QAction* item = Menu_->addAction(caption);
    if (!shortcut.isEmpty()) {
        item->setShortcut(QKeySequence(shortcut));
        OwnKeys_.push_back(item->shortcut());
    }
    // The action belongs to the menu and is not added to the editor, so with this context its key
    // does not fire while the editor has the focus. The key works through OwnKeys_, event() and
    // keyPressEvent.
    item->setShortcutContext(Qt::WidgetShortcut);
    connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    return item;
}

void TQ7ScriptEditor::BuildContextMenu() {
    Menu_ = new QMenu(this);
    QAction* reconstruct = AddMenuItem("Reconstruct", "Ctrl+U", [this] { Reparse(); });
    QAction* colours = AddMenuItem("Colors on/off", "Ctrl+O", [this] { ToggleColors(); });
    // Hidden from the menu but still created, because that is what enters Ctrl+U and Ctrl+O into
    // OwnKeys_.
    reconstruct->setVisible(false);
    colours->setVisible(false);
    AddMenuItem(Lang(3908), "Ctrl+X", [this] { CutToClipboard(); });
    AddMenuItem(Lang(3910), "Ctrl+C", [this] { CopyToClipboard(); });
    AddMenuItem(Lang(3912), "Ctrl+V", [this] { PasteFromClipboard(); });
    Menu_->addSeparator();
    AddMenuItem(Lang(3948), "Ctrl+Z", [this] { UndoEdit(); });
    AddMenuItem(Lang(3950), "Ctrl+Y", [this] { RedoEdit(); });
    if (Coloured) {
        Menu_->addSeparator();
        AddMenuItem(Lang(3918), "", [this] { OverviewCommand(3918); });
        AddMenuItem(Lang(3952), "F1", [this] { HelpOnWord(); });
        AddMenuItem(Lang(3920), "F2", [this] { OverviewCommand(3920); });
        AddMenuItem(Lang(3922), "F3", [this] { OverviewCommand(3922); });
        AddMenuItem(Lang(3924), "F4", [this] { OverviewCommand(3924); });
        AddMenuItem(Lang(3926), "F8", [this] { OverviewCommand(3926); });
        Menu_->addSeparator();
        AddMenuItem(Lang(3928), "F10", [this] { CheckSyntax(); });
        AddMenuItem(Lang(3932), "F12", [this] { ShowSyntaxTree(); });
    }
    Menu_->addSeparator();
    AddMenuItem(Lang(3936), "Ctrl+A", [this] { selectAll(); });
    Menu_->addSeparator();
    AddMenuItem(Lang(3938), "Ctrl+H", [this] { ShowFindDialog(true); });
    AddMenuItem("Find", "Ctrl+F", [this] { ShowFindDialog(false); });
    Menu_->addSeparator();
    AddMenuItem(Lang(3942), "", [this] { Print(); });
    Menu_->addSeparator();
    // A file that cannot be written or read says so: swallowed, the failure would leave the modeller
    // believing the script saved or loaded.
    AddMenuItem(Lang(3944), "", [this] {
        // An empty name means the file dialog was cancelled. Kind 2 selects a different file
        // filter from all other kinds.
        const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), FileDialogFilter(Kind == 2 ? 3903 : 3902));
        std::string error;
        if (!name.isEmpty() && !SaveToFile(S(name), error)) Environment().ShowError(error);
    });
    AddMenuItem(Lang(3946), "", [this] {
        const QString name = QFileDialog::getOpenFileName(this, QString(), QString(), FileDialogFilter(Kind == 2 ? 3903 : 3902));
        std::string error;
        if (!name.isEmpty() && !LoadFromFile(S(name), error)) Environment().ShowError(error);
    });
}

void TQ7ScriptEditor::contextMenuEvent(QContextMenuEvent* event) {
    Menu_->popup(event->globalPos());
}

// Either label may be null, and the editor does not own them. Both are filled at once, as they
// would otherwise stay blank until the caret moves or the mode changes.
void TQ7ScriptEditor::SetStatusBar(QLabel* position, QLabel* mode) {
    PositionLabel_ = position;
    ModeLabel_ = mode;
    if (ModeLabel_ != nullptr) ModeLabel_->setText(Lang(Overwrite ? 9835 : 9833));
    SelectionChanged();
}

// Help -------------------------------------------------------------------------------------------------

// The program's own help window, as the atom editor's help opens it.
void ShowHelpTopic(const std::string& word) {
    Environment().ShowHelp(ProgramFolder() + kHelpFile, HelpTopicOfWord(word));
}

// Panel ------------------------------------------------------------------------------------------------

TScriptEditor::TScriptEditor(QWidget* parent, int kind, bool coloured)
    : QWidget(parent), Editor_(new TQ7ScriptEditor(this, kind, coloured)), Status_(new QStatusBar(this)),
      Position_(new QLabel(Status_)), Mode_(new QLabel(Status_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Editor_, 1);
    layout->addWidget(Status_);
    Status_->setSizeGripEnabled(false);
    // Wide enough for the line and column of a long script in the editor's status font.
    Position_->setFixedWidth(std::max(kPositionPanelWidth,
                                      Position_->fontMetrics().horizontalAdvance(
                                          Lang(9710) + " 99999, " + Lang(9711) + " 99999") + kPanelPadding));
    Mode_->setMinimumWidth(kModePanelWidth);
    Status_->addWidget(Position_);
    Status_->addWidget(Mode_);
    // An empty label with a stretch factor takes the remaining width, so the two fields stay
    // together at the left.
    Status_->addWidget(new QLabel(Status_), 1);
    Editor_->SetStatusBar(Position_, Mode_);
    // Focus given to the panel goes to the editor, so owners need not know about the inner widget.
    setFocusProxy(Editor_);
}

TScriptEditor::~TScriptEditor() {
    // Done while the editor still exists; as a child widget it is destroyed after this body, by
    // QWidget's destructor.
    Editor_->HideCompletion();
}

void TScriptEditor::SetShowStatusBar(bool visible) {
    Status_->setVisible(visible);
    // Kept in a field of its own, because isVisible() of a child is also false while its window is
    // hidden.
    StatusBarVisible_ = visible;
}

} // namespace kq
