/*
 * Sends clicks and typed keys of a script field to the script-code editor while the marker shows,
 * and to the plain QLineEdit handling otherwise. Both event handlers go through OpenCodeEditor(),
 * which writes the field and calls CodeChanged only for confirmed code that differs from the old
 * text. The marker's visibility is itself the switch between the two modes.
 */
#include "guibuilder/qt/editors/qt_shadow_edit.h"

#include <QKeyEvent>

#include "guibuilder/qt/editors/qt_text.h"
#include "guibuilder/qt/editors/qt_value_editors.h"
#include "kernel/base/lang_texts.h"

namespace kq::gui {

TShadowEdit::TShadowEdit(QWidget* parent) : QLineEdit(parent), Marker_(new QLabel(ToQt(GetLangText(4502)), this)) {
    Marker_->setObjectName("marker");
    QFont font = Marker_->font();
    font.setBold(true);
    font.setItalic(true);
    font.setPointSize(6);
    Marker_->setFont(font);
    Marker_->setGeometry(3, 2, 25, 16);
    ColourCodeMarker(*Marker_);
    SetScriptMarker(true);
}

void ColourCodeMarker(QLabel& marker) {
    // Without auto-fill a child label paints no background, and the Window colour set below would
    // not show.
    marker.setAutoFillBackground(true);
    QPalette colours = marker.palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::Button).darker(125));
    marker.setPalette(colours);
}

void TShadowEdit::SetScriptMarker(bool show) {
    Marker_->setVisible(show);
    // The left margin keeps the text from starting under the marker.
    setTextMargins(show ? 25 : 0, 0, 0, 0);
}

void TShadowEdit::mousePressEvent(QMouseEvent* event) {
    if (ScriptMarker())
        OpenCodeEditor();
    else
        QLineEdit::mousePressEvent(event);
}

// A key that types a character opens the editor; one that types none (Shift before a capital, an
// arrow) acts as in any edit.
void TShadowEdit::keyPressEvent(QKeyEvent* event) {
    if (ScriptMarker() && !event->text().isEmpty())
        OpenCodeEditor();
    else
        QLineEdit::keyPressEvent(event);
}

void TShadowEdit::OpenCodeEditor() {
    const std::string before = FromQt(text());
    const std::optional<std::string> code = EditScriptCode("Edit Q7 Script", before);
    if (!code || *code == before) return;
    setText(ToQt(*code));
    setCursorPosition(0); // the code reads from its start
    if (CodeChanged) CodeChanged();
}

} // namespace kq::gui
