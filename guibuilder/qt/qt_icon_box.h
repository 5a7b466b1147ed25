#pragma once
// The icon box (TImageInScroll): a white box showing one 2D icon of the model's icon list by its
// number. A double-click lets the modeller pick another icon.

#include <QScrollArea>

#include <functional>
#include <optional>

class QLabel;

namespace kq::gui {

class TImageInScroll : public QScrollArea {
public:
    explicit TImageInScroll(QWidget* parent = nullptr);
    // Shows icon N; a number that names no icon leaves the box white and the icon number as it was.
    void ShowIcon(int n);
    int Icon() const { return Icon_; }
    // The double-click: the chooser picks an icon; another icon than before is shown and announced.
    void PickIcon();
    std::function<void()> OnIconChange;

    // The program's way to pick an icon (the resource manager, starting at Current); none when the
    // modeller cancelled. Unset, a double-click does nothing.
    using TIconChooser = std::function<std::optional<int>(int current)>;
    static TIconChooser& Chooser();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QLabel* Image_;
    int Icon_ = 0;
};

// The height of icon N's picture in pixels; 0 when it has none.
int IconPictureHeight(int n);

} // namespace kq::gui
