#include "guibuilder/qt/editors/qt_shadow_combo_box.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QSignalBlocker>

#include <algorithm>

#include "guibuilder/core/instances/item_records.h"
#include "guibuilder/qt/editors/qt_shadow_edit.h"
#include "guibuilder/qt/editors/qt_text.h"
#include "guibuilder/qt/editors/qt_value_editors.h"
#include "kernel/base/lang_texts.h"

namespace kq::gui {

namespace {

constexpr int kCodeMargin = 30;
// An entry chosen from the list is shown, and one chosen by keys kept, followed by these blanks.
const std::string kEntryPadding(24, ' ');

} // namespace

TShadowComboBox::TShadowComboBox(QWidget* parent)
    : QFrame(parent), Combo(new TDropDownCombo(this)), Overlay(new QLineEdit(this)),
      Marker(new QLabel(ToQt(GetLangText(4402)), this)) {
    setFocusProxy(Combo);
    Overlay->setFrame(false);
    Overlay->setReadOnly(true);
    Overlay->installEventFilter(this);
    Marker->setObjectName("marker");
    Marker->setToolTip(ToQt(GetLangText(4403)));
    ColourCodeMarker(*Marker);
    QObject::connect(Combo, &QComboBox::activated, this, [this](int index) { ComboChange(index); });
    static_cast<TDropDownCombo*>(Combo)->DroppedDown = [this] {
        Dropped = true;
        if (DroppedDown) DroppedDown();
    };
    resize(145, 25);
    SetCodeMode(true);
}

void TShadowComboBox::Setup(int left, int top, const std::vector<std::string>& items, bool editable,
                            const std::string& text, int index, bool hasText, bool codeModeFlag,
                            const std::string& hint, QWidget* parent, int tag, int height, int width) {
    SetCodeMode(codeModeFlag);
    setParent(parent);
    setGeometry(left, top, width, height);
    Tag = tag;
    Combo->setToolTip(ToQt(hint));
    Overlay->setToolTip(ToQt(hint));
    SetItems(items);
    if (editable) InsertItem(0, text);
    if (CodeMode) {
        const QFont courier("Courier New");
        Combo->setFont(courier);
        Overlay->setFont(courier);
    }
    const QSignalBlocker blocker(Combo);
    if (hasText) {
        if (!CodeMode) {
            Combo->setEditable(true);
            Combo->setInsertPolicy(QComboBox::NoInsert);
            Overlay->hide();
        }
        HasTextMode = 1;
        Combo->setCurrentIndex(0);
        if (editable) SetResultCode(text);
    } else {
        Combo->setEditable(false);
        Overlay->hide();
        Combo->setCurrentIndex(std::max(0, std::min(Combo->count() - 1, index - 1)));
    }
}

void TShadowComboBox::SetCodeMode(bool on) {
    CodeMode = on;
    Marker->setVisible(on);
    PlaceOverlay();
}

// The entries are replaced, none of them chosen.
void TShadowComboBox::SetItems(const std::vector<std::string>& list) {
    CodeList = list;
    const QSignalBlocker blocker(Combo);
    Combo->clear();
    for (const std::string& item : list) Combo->addItem(ToQt(item));
    Combo->setCurrentIndex(-1);
}

void TShadowComboBox::InsertItem(int index, const std::string& text) {
    index = std::clamp(index, 0, static_cast<int>(CodeList.size()));
    const QSignalBlocker blocker(Combo);
    const bool noneChosen = Combo->currentIndex() < 0;
    Combo->insertItem(index, ToQt(text));
    if (noneChosen) Combo->setCurrentIndex(-1);
    CodeList.insert(CodeList.begin() + index, text);
    ChangeResultCode(text);
}

void TShadowComboBox::SetCodeItems(const std::string& text) {
    CodeItemsText = text;
    std::string consumed = text;
    TCodeListContainer codes;
    codes.ReadCodeItems(consumed);
    SetItems(codes.Items);
}

void TShadowComboBox::SetResultCode(const std::string& text) {
    ChangeResultCode(text);
    ShowInOverlay(text);
}

// The overlay reads from the start of its text, as a field set from outside does.
void TShadowComboBox::ShowInOverlay(const std::string& text) {
    Overlay->setText(ToQt(text));
    Overlay->setCursorPosition(0);
}

void TShadowComboBox::SetFieldVisible(bool visible) {
    Combo->setVisible(visible);
    setVisible(visible);
    Marker->setVisible(CodeMode && visible);
    Overlay->setVisible(CodeMode && visible);
}

void TShadowComboBox::EditResultCode() {
    if (!CodeMode) return;
    if (const std::optional<std::string> code = EditScriptCode(GetLangText(4404), ResultCode_)) SetResultCode(*code);
}

// After a drop-down the chosen entry's code becomes the result; chosen by keys, the entry itself.
// Typing a text that is no entry changes nothing.
void TShadowComboBox::ComboChange(int index) {
    if (index < 0) return;
    const std::string entry = FromQt(Combo->itemText(index));
    if (!Dropped) {
        ChangeResultCode(entry + kEntryPadding);
        return;
    }
    Dropped = false;
    const auto at = static_cast<std::size_t>(index);
    ChangeResultCode(at < CodeList.size() ? CodeList[at] : entry);
    ShowInOverlay(entry + kEntryPadding);
    if (OnCodeChange) OnCodeChange();
}

void TShadowComboBox::ChangeResultCode(const std::string& text) {
    ResultCode_ = text;
    if (ResultCodeChanged) ResultCodeChanged();
}

// A click or a typed character in the overlay opens the code editor; Tab still moves on.
bool TShadowComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Overlay) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        EditResultCode();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->text().isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
        EditResultCode();
        return true;
    }
    return false;
}

void TShadowComboBox::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Combo->setGeometry(rect());
    PlaceOverlay();
}

// The overlay covers the combo's text and leaves its arrow free; the marker sits at its left.
void TShadowComboBox::PlaceOverlay() {
    const QRect combo = Combo->geometry();
    Overlay->setGeometry(combo.left() + 2, combo.top() + 3, combo.width() - 20, combo.height() - 8);
    Overlay->setTextMargins(CodeMode ? kCodeMargin : 0, 0, 0, 0);
    Marker->setGeometry(Overlay->x() + 2, Overlay->y() + 2, kMarkerWidth, Overlay->height() - 6);
    FitMarkerFont();
}

// The marker's caption in the largest narrow bold italic face that fits it (6 pixels at least).
void TShadowComboBox::FitMarkerFont() {
    QFont font("Arial Narrow");
    font.setBold(true);
    font.setItalic(true);
    for (int size = std::max(6, Marker->height());; --size) {
        font.setPixelSize(size);
        if (size == 6 || QFontMetrics(font).horizontalAdvance(Marker->text()) <= kMarkerWidth) break;
    }
    Marker->setFont(font);
}

} // namespace kq::gui
