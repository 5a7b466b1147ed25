#pragma once
// A drop-down list of colours with their names: the sixteen standard colours, four extended ones and
// a last item "Custom..." that asks for any colour. Colours are 0x00BBGGRR.

#include <QComboBox>

#include <cstdint>
#include <functional>

namespace kq {

class TColorBox : public QComboBox {
public:
    explicit TColorBox(QWidget* parent = nullptr);
    std::int32_t Selected() const { return Selected_; }
    // Selects the colour's item; a colour without a name becomes the custom one.
    void Select(std::int32_t color);
    // Runs when the user picks a colour (not when Select is called).
    std::function<void(std::int32_t color)> OnChange;

private:
    void Picked(int index);
    void ShowCustom(std::int32_t color);
    std::int32_t Selected_ = 0;
    int CustomIndex_ = 0;
};

} // namespace kq
