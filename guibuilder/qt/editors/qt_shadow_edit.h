#pragma once
// A one-line field for a piece of script code. With its marker shown, a click into it or a typed
// character opens the script-code editor instead of editing in place; without it, it is a plain
// edit. The GUI builder's ScriptEdit control and the Edit dialog's text, value and script rows use it.

#include <QLabel>
#include <QLineEdit>

#include <functional>

namespace kq::gui {

class TShadowEdit : public QLineEdit {
public:
    explicit TShadowEdit(QWidget* parent = nullptr);
    void SetScriptMarker(bool show);
    bool ScriptMarker() const { return !Marker_->isHidden(); }
    // Told after the code editor changed the text.
    std::function<void()> CodeChanged;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OpenCodeEditor();
    QLabel* Marker_;
};

// A code marker's look: its caption in the colour of button faces on the window's colour (a
// little darker, as the faces of Qt's styles are almost white).
void ColourCodeMarker(QLabel& marker);

} // namespace kq::gui
