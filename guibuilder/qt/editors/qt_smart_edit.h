#pragma once
// The smart edit: a template pick list over a text whose parameter parts (in their own colour)
// are the only editable ones; its value is the chosen template's comment and the code made from
// it. The GUI builder's SmartEdit control and the Edit dialog's smart-list rows both use it.
//
// At rest it is the pick list alone, showing the text. Entering it unfolds it to 80 pixels: the
// done button at the left, the text beside it with the caret behind the last parameter, and the
// button that opens the script-code editor below the pick list's arrow. Leaving it, or the done
// button, folds it again.

#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

#include "guibuilder/core/kinds/smart_template.h"

namespace kq::gui {

class TSmartEdit : public QFrame {
public:
    explicit TSmartEdit(QWidget* parent = nullptr);
    // Entries of the form name "|" template: appended one per line; SetLines replaces them by the
    // lines of Text and keeps Text.
    void AddEntries(const std::vector<std::string>& lines);
    void SetLines(const std::string& text);
    const std::string& GetLines() const { return LinesText; }
    // The pick list: the entry Text carries (when Text is not empty), then the entries; the first
    // is loaded and the pick list shows the text it gives.
    void SetValueText(const std::string& text);
    // Chooses pick-list entry Index and loads its template.
    void Load(int index);
    // Shows Template in the text: "~" switches between template and parameter colour and is not
    // shown; the caret goes behind the last parameter.
    void LoadTemplate(const std::string& templateText);
    // The value text of the template shown now; empty without entries.
    std::string GetValueText() const;
    // The runs of the text as its colours show them.
    std::vector<TTemplateRun> Runs() const;
    static QColor ParameterColour();
    // The edit-code button: the code edited in the script-code editor becomes a template with one
    // parameter holding all of it.
    void OpenCodeEditor();
    void Unfold();
    void Fold();
    bool Folded() const { return Text->isHidden(); }

    QComboBox* Picks;
    QTextEdit* Text;
    QToolButton* EditCodeButton;
    QPushButton* DoneButton;
    std::vector<TSmartEntry> Entries; // of the lines
    std::string LinesText;
    std::vector<std::string> Names, Templates; // of every pick-list entry; templates end in two blanks
    int SelectedIndex = -1;                    // the entry loaded last
    int CaretPos = 0;
    bool ReadOnlyState = true; // whether the text was read-only before the last caret move
    std::string Code;          // the code of the value set last, or of the code editor
    // Told the value text whenever the text or the chosen template changes.
    std::function<void(const std::string&)> ValueChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceParts();
    bool Contains(const QWidget* widget) const;
    bool CaretInParameter() const;
    void SetEditable(bool editable);
    void CaretMoved();
    void InsertParameterBlank();
    void StoreValue();
};

} // namespace kq::gui
