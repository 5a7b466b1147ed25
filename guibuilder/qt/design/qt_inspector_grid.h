#pragma once
// The Form Inspector's grid on the screen: two columns painted from the grid model, an in-place
// edit on the current row with a drop-down or dialog button, and a drop-down list of values.

#include <QWidget>

#include <functional>

#include "guibuilder/core/design/inspector_grid.h"

class QLineEdit;
class QListWidget;
class QScrollBar;
class QToolButton;

namespace kq::gui {

class TCodeEditorForm;

class TInspectorGridWidget : public QWidget {
public:
    TInspectorGridWidget(TInspectorGrid& model, QWidget* parent = nullptr);

    // Shows the model after it was rebuilt or filtered.
    void Reload();
    void SelectRow(int index);
    // Validates and applies a modified edit; false when its text is not a valid value.
    bool Commit();
    // The window lost or gained activation. Only when it lost it to another window of the program
    // (ToOwnWindow) is a modified value applied, or an invalid one reported; a window of another
    // program gets the row's text back into the edit.
    void ActivationChanged(bool active, bool toOwnWindow);
    // The modeller turns to another window of the program (or the design window's selection): a
    // modified value is applied; an invalid one is reported once, the inspector activated again
    // and the old text restored, and the result is false.
    bool LeaveEdit();
    // A character typed on the design surface starts editing the current row; Enter with a valid
    // value then brings the design window forward again (ReturnToDesigner).
    void TypeFromDesigner(int character);
    std::function<void()> ReturnToDesigner;
    void ToggleDropDown();
    void PressButton();
    void CycleOrPress(); // Ctrl+Enter
    void RefreshEdit();

    QLineEdit* Edit;
    QToolButton* Button;
    QListWidget* DropDown;
    QScrollBar* ScrollBar;
    TCodeEditorForm* CodeEditor; // the editor of the event rows' code, made once
    TInspectorGrid& Model;
    // The current row changed (the window shows its description).
    std::function<void()> RowChanged;
    // A right click on a row (-1 none) at a screen point.
    std::function<void(int row, QPoint point)> GridMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The scroll bar for the rows that fit.
    void FitRows();
    void PlaceEditor();
    void ReportPendingError();
    void TextEdited(const QString& text);
    bool EditKey(int key, Qt::KeyboardModifiers modifiers);
    void ChooseEntry();
    void EditEventCode();
    void PaintRow(QPainter& painter, int index, int top);
    QString CellText(const TGridHit& hit) const;
    bool KeyboardEditing_ = false;
    bool TypedFromDesigner_ = false;
    bool Splitting_ = false;
    bool MessageShowing_ = false; // an error box is up: activation changes are its own
};

} // namespace kq::gui
