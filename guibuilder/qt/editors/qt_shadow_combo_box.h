#pragma once
// A drop-down whose entries carry script code. In code mode a read-only overlay over the combo's
// text shows the chosen code with a marker at its left, a click or key in the overlay opens the
// script-code editor on the result code, and choosing an entry from the dropped-down list makes
// that entry's code the result code. The GUI builder's SyntaxComboBox control and the Edit
// dialog's list rows use it.

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

#include "guibuilder/qt/instances/qt_control_adapters.h"

namespace kq::gui {

class TShadowComboBox : public QFrame {
public:
    static constexpr int kMarkerWidth = 25;

    explicit TShadowComboBox(QWidget* parent = nullptr);
    // Places and fills the box for an Edit dialog row. Editable puts Text in front of the entries
    // as the result code; HasText keeps a text (typed or in code mode) instead of a pick-only list,
    // where Index (1-based, clamped to the entries) is chosen.
    void Setup(int left, int top, const std::vector<std::string>& items, bool editable, const std::string& text,
               int index, bool hasText, bool codeModeFlag, const std::string& hint, QWidget* parent, int tag,
               int height, int width);
    void SetCodeMode(bool on);
    void SetItems(const std::vector<std::string>& list);
    void InsertItem(int index, const std::string& text);
    void SetCodeItems(const std::string& text);
    void SetResultCode(const std::string& text);
    const std::string& GetResultCode() const { return ResultCode_; }
    void SetFieldVisible(bool visible);
    // In code mode: the script-code editor on the result code; a confirmed code becomes it.
    void EditResultCode();

    bool CodeMode = false;
    std::string CodeItemsText;
    QComboBox* Combo;
    std::vector<std::string> CodeList; // the code of each entry
    bool Dropped = false;
    QLineEdit* Overlay;
    int HasTextMode = 0;
    QLabel* Marker;
    int Tag = 0;
    // Told after an entry chosen from the dropped-down list changed the result code.
    std::function<void()> OnCodeChange;
    // Told whenever the result code changes, however it changed.
    std::function<void()> ResultCodeChanged;
    // Told when the list drops down, after Dropped is set.
    std::function<void()> DroppedDown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ComboChange(int index);
    void ChangeResultCode(const std::string& text);
    void PlaceOverlay();
    void ShowInOverlay(const std::string& text);
    void FitMarkerFont();
    std::string ResultCode_;
};

} // namespace kq::gui
