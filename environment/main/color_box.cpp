/*
 * Fills a combo box with named colours, each item carrying its colour as item data, and a last
 * item whose icon and data follow the latest custom colour. Select finds an item by that data,
 * while Picked handles the user's choice and may ask the colour dialog. Both leave the result in
 * Selected_.
 */
#include "environment/main/color_box.h"

#include <QPixmap>

#include <array>

#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"

namespace kq {
namespace {

struct TNamedColor {
    const char* Name;
    std::int32_t Color;
};
constexpr std::array<TNamedColor, 20> kNamedColors{{
    {"Black", 0x000000},     {"Maroon", 0x000080}, {"Green", 0x008000},     {"Olive", 0x008080},
    {"Navy", 0x800000},      {"Purple", 0x800080}, {"Teal", 0x808000},      {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},    {"Red", 0x0000FF},    {"Lime", 0x00FF00},      {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},      {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},     {"White", 0xFFFFFF},
    {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium Gray", 0xA4A0A0},
}};

// Red is the lowest byte: 0x000080 gives QColor(128, 0, 0).
QColor QtColor(std::int32_t color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QIcon Swatch(std::int32_t color) {
    QPixmap pixmap(16, 12);
    pixmap.fill(QtColor(color));
    return QIcon(pixmap);
}

} // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent) {
    for (const TNamedColor& named : kNamedColors) addItem(Swatch(named.Color), named.Name, named.Color);
    CustomIndex_ = count();
    addItem("Custom...", 0);
    connect(this, &QComboBox::activated, this, &TColorBox::Picked);
}

void TColorBox::Select(std::int32_t color) {
    Selected_ = color & 0xFFFFFF;
    // The custom item starts with the same data as Black, 0, but findData returns the first match,
    // so 0 selects Black.
    const int index = findData(Selected_);
    if (index >= 0 && index != CustomIndex_)
        setCurrentIndex(index);
    else
        ShowCustom(Selected_);
}

void TColorBox::ShowCustom(std::int32_t color) {
    setItemIcon(CustomIndex_, Swatch(color));
    setItemData(CustomIndex_, color);
    setCurrentIndex(CustomIndex_);
}

void TColorBox::Picked(int index) {
    std::int32_t color = itemData(index).toInt();
    if (index == CustomIndex_) {
        color = Selected_;
        // The box already shows the custom item here, so when the dialog returns false the earlier
        // colour is selected again and OnChange does not run.
        if (!Environment().ExecuteColorDialog(color)) return Select(Selected_);
        ShowCustom(color);
    }
    Selected_ = color;
    if (OnChange) OnChange(color);
}

} // namespace kq
