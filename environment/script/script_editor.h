#pragma once
// The script editor: a plain-text editor that colours Q7 Script, shows the bracket pair around the
// caret, completes words, indents by itself and carries the find, replace, file and syntax commands
// of its context menu; and TScriptEditor, the panel that hosts one editor above a status bar.
// Every window that edits script code uses the panel.

#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QSyntaxHighlighter>
#include <QTextCursor>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kernel/authoring/script_lexer.h"
#include "kernel/settings/preferences.h"

class QDialog;

namespace kq {

class TQ7ScriptEditor;
class TScriptEditor;

// Colours each line from its words and from the comment and text state carried over from the line
// before (the block state).
class TScriptHighlighter : public QSyntaxHighlighter {
public:
    explicit TScriptHighlighter(TQ7ScriptEditor& editor);

protected:
    void highlightBlock(const QString& text) override;

private:
    TQ7ScriptEditor& Editor_;
};

// The completion pop-up: a borderless list that stays on top beside the caret.
class TformCodeCompletion : public QWidget {
public:
    explicit TformCodeCompletion(TQ7ScriptEditor& editor);
    QListWidget* ListBox1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TQ7ScriptEditor& Editor_;
};

class TQ7ScriptEditor : public QPlainTextEdit {
public:
    static constexpr int kCompletionItemHeight = 14;
    static constexpr int kCompletionRows = 12;
    static constexpr int kTimerMs = 50;

    TQ7ScriptEditor(QWidget* panel, int kind, bool coloured);
    ~TQ7ScriptEditor() override;

    const int Kind;
    const bool Coloured;
    bool ColorsOn = true;
    bool Overwrite = false;
    TEditorSettings Settings;
    std::string IndentText;
    bool UndoRedoActive = false;
    int SearchStart = 0;
    bool Found = false;
    std::function<void()> OnUserChange, OnUserEnter, OnUserExit;

    // Empties the undo history; a non-empty Text replaces the whole text (tabs turned into
    // IndentText, long lines kept whole), an empty one clears it.
    void SetScriptText(const std::string& text);
    // The lines, each followed by one CR, plus one more CR, go to SetScriptText.
    void Assign(const std::vector<std::string>& lines);
    std::vector<std::string> Lines() const;
    std::string PlainText() const; // lines separated by '\n'
    void ApplySettings(const TEditorSettings& settings);
    // False, with the reason in Error, when the file could not be written or read; a failed save
    // keeps the modified mark and the old file, a failed load keeps the text. A file that is not
    // UTF-8 is read as Windows-1252 and written back so; lines are written with CR LF.
    bool SaveToFile(const std::string& fileName, std::string& error);
    bool LoadFromFile(const std::string& fileName, std::string& error);
    // Replaces the selection with Text as one undoable edit; the clipboard is not touched.
    void ReplaceSelection(const std::string& text);
    void Reparse();

    // Clipboard, undo.
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void UndoEdit();
    void RedoEdit();
    // The undo steps kept: 1024 at creation, then the setting "Undo Limit" once it changes.
    int UndoLimit() const { return UndoLimit_; }

    // Find and replace: StartSearch puts the caret at the start; FindNext selects the next match
    // (false, with the message shown, when there is none); Replace writes the replacement over the
    // match at the selection start, or finds the next match when none stands there; ReplaceAll
    // gives the number replaced and, as Find Next finding nothing more, says so.
    void StartSearch();
    bool FindNext(const std::string& search, bool matchCase);
    void Replace(const std::string& search, const std::string& replacement, bool matchCase);
    int ReplaceAll(const std::string& search, const std::string& replacement, bool matchCase);
    void ShowFindDialog(bool withReplace);
    // The find (or find and replace) dialog, in the language loaded; owned by the editor, not shown.
    QDialog* MakeFindDialog(bool withReplace);

    // Code completion.
    void AcceptCompletion();
    void HideCompletion();
    bool CompletionShown() const { return Pending_ || CompletionVisible(); }
    bool CompletionVisible() const { return Completion_->isVisible(); }
    void CompletionTimerTick();
    QStringList CompletionEntries() const;
    int CompletionRow() const { return Completion_->ListBox1->currentRow(); }
    const TformCodeCompletion& CompletionPopup() const { return *Completion_; }

    // The state of the character at a position of the plain text (0 code, -1 comment, n text).
    int StateAt(int position) const;
    std::optional<TBracketPair> CaretBrackets() const;
    TColorSlot SlotAtPosition(int position) const; // the colour slot a character is drawn with
    QColor SlotQColor(TColorSlot slot) const;

    void ToggleColors();
    void SetStatusBar(QLabel* position, QLabel* mode);
    void Print();
    void CheckSyntax();      // F10
    void ShowSyntaxTree();   // F12
    void HelpOnWord();       // F1
    void OverviewCommand(int command); // 3918, F2, F3, F4, F8
    QMenu* ContextMenu() const { return Menu_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool HandleCompletionKey(QKeyEvent* event);
    void ReportNotFound();
    // F1 to F12: help, the overview commands, the syntax check and tree of a coloured editor.
    void RunFunctionKey(int key);
    bool HandleBackspace(QKeyEvent* event);
    void BlockIndent(bool unindent);
    void AutoIndent(QKeyEvent* event);
    bool HandleTypedBracket(QKeyEvent* event);
    // Whether the closing bracket at Position was inserted with its opening one and not yet
    // stepped over; it is then forgotten.
    bool TakeInsertedCloser(int position);
    void DeleteWordAtCaret();
    void SmartUnindent();
    void SwitchPage(bool backwards);
    void TextChanged();
    bool TabsOnCaretLineToIndent(); // true when it changed the text
    void ClassifyAll(const std::string& text);
    void CompletionTrigger();
    void SelectionChanged();
    void BuildContextMenu();
    void ApplyColours();
    void ApplyFont();
    std::string SelectedOrAllText() const;
    int CaretColumn() const;
    QAction* AddMenuItem(const QString& caption, const QString& shortcut, std::function<void()> action);

    TScriptHighlighter* Highlighter_;
    TformCodeCompletion* Completion_;
    QTimer Timer_;
    QMenu* Menu_ = nullptr;
    std::vector<QKeySequence> OwnKeys_; // the shortcuts of the editor's own menu items
    QLabel* PositionLabel_ = nullptr;
    QLabel* ModeLabel_ = nullptr;
    std::string LineLabel_, ColumnLabel_;
    std::string Previous_;   // the text before the last change
    std::vector<int> States_;
    TLexState EndState_; // the state after the last character
    int FirstChangedLine_ = 0;
    bool Pending_ = false;
    std::optional<std::chrono::steady_clock::time_point> DueTime_;
    int ShownAt_ = -1;
    // The closing brackets inserted with an opening one, each followed by a cursor standing before
    // it; typing that bracket there steps over it.
    std::vector<std::pair<QChar, QTextCursor>> InsertedClosers_;
    QRect EditorRect_;
    std::string FindText_, ReplaceText_;
    bool MatchCase_ = false;
    int PreferencesObserver_ = 0; // the editor takes the editor settings of confirmed preferences
    bool Cp1252File_ = false;     // the file loaded last was Windows-1252
    // The document keeps every step; undo stops at the floor, UndoLimit steps below the most
    // steps it has held since the text was last set.
    int UndoLimit_ = 1024;
    int UndoFloor_ = 0;
};

// The live script editors; new settings of the options dialog go to every one.
std::vector<TQ7ScriptEditor*>& ScriptEditors();

// The panel of one script editor with its status bar: line and column, insert or overwrite, rest.
class TScriptEditor : public QWidget {
public:
    TScriptEditor(QWidget* parent, int kind = 1, bool coloured = true);
    ~TScriptEditor() override;
    TQ7ScriptEditor& Editor() { return *Editor_; }
    void SetShowStatusBar(bool visible);
    bool StatusBarShown() const { return StatusBarVisible_; }
    QStatusBar& StatusBar() { return *Status_; }
    QLabel& PositionPanel() { return *Position_; }
    QLabel& ModePanel() { return *Mode_; }
    void SetFocus() { Editor_->setFocus(); }

private:
    TQ7ScriptEditor* Editor_;
    QStatusBar* Status_;
    QLabel* Position_;
    QLabel* Mode_;
    bool StatusBarVisible_ = true;
};

// Converts between the byte text of the core and the characters of the editor: one byte per
// character, characters beyond ASCII as a byte that is no delimiter, so that positions agree.
std::string LexText(const QString& text);

} // namespace kq
