/*
 * Shows a pick list of templates over a text in which colour alone marks the parameter parts.
 * SetEntries fills Entries and the pick list in the same order, so one index serves both; Load
 * writes the chosen template into the text, and Runs reads it back by colour to make the value.
 * Loads and edits both end in StoreValue, which passes the value on.
 */
#include "guibuilder/qt/qt_smart_edit.h"

#include <QEvent>
#include <QResizeEvent>
#include <QTextBlock>

#include "guibuilder/qt/qt_text.h"

namespace kq::gui {

TSmartEdit::TSmartEdit(QWidget* parent) : QFrame(parent) {
    resize(185, 24);
    Picks = new QComboBox(this);
    Text = new QTextEdit(this);
    Text->hide();
    Text->installEventFilter(this);
    Picks->installEventFilter(this);
    QObject::connect(Picks, &QComboBox::activated, this, [this](int index) { Load(index); });
    // The format at the caret decides: outside the parameter colour the text turns read-only, so
    // the fixed parts cannot be typed over.
    QObject::connect(Text, &QTextEdit::cursorPositionChanged, this, [this] {
        Text->setReadOnly(Text->textCursor().charFormat().foreground().color() != ParameterColour());
    });
    QObject::connect(Text, &QTextEdit::textChanged, this, [this] { StoreValue(); });
}

void TSmartEdit::SetEntries(const std::string& value, const QStringList& lines) {
    Entries.clear();
    if (!value.empty()) {
        std::string code;
        Entries.push_back(ParseSmartValue(value, code));
    }
    for (const QString& line : lines) Entries.push_back(SplitSmartEntry(FromQt(line)));
    const QSignalBlocker blocker(Picks);
    Picks->clear();
    for (const TSmartEntry& entry : Entries) Picks->addItem(ToQt(entry.Template).remove('~').left(255));
    if (!Entries.empty()) Load(0);
}

void TSmartEdit::Load(int index) {
    Selected = index;
    // Blocked while the text is rebuilt, or each insert would report a half-built value;
    // StoreValue at the end reports once.
    const QSignalBlocker blocker(Text);
    Text->clear();
    QTextCursor cursor(Text->document());
    for (const TTemplateRun& run : TemplateRuns(Entries[static_cast<std::size_t>(index)].Template + "  ")) {
        QTextCharFormat format;
        format.setForeground(run.Parameter ? ParameterColour() : palette().color(QPalette::Text));
        cursor.insertText(ToQt(run.Text), format);
    }
    StoreValue();
}

std::string TSmartEdit::ValueText() const {
    if (Selected < 0) return {};
    return SmartValueText(Entries[static_cast<std::size_t>(Selected)].Name, Runs());
}

// Paragraphs "a" and "b" give the runs a, line break, b, with the break counted as fixed text.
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

QColor TSmartEdit::ParameterColour() { return ColourOf(15890462); }

// Entering shows the text below the pick list; leaving folds it away.
bool TSmartEdit::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::FocusIn && Text->isHidden()) {
        resize(width(), 80);
        Text->setGeometry(0, 24, width(), 56);
        Text->show();
        raise();
    } else if (event->type() == QEvent::FocusOut && !Picks->hasFocus() && !Text->hasFocus()) {
        // Qt moves the focus before it sends FocusOut, so going between pick list and text does
        // not fold it.
        Text->hide();
        resize(width(), 24);
    }
    return false;
}

void TSmartEdit::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Picks->setGeometry(0, 0, width(), 24);
}

void TSmartEdit::StoreValue() {
    if (ValueChanged && Selected >= 0) ValueChanged(ValueText());
}

} // namespace kq::gui
