#pragma once
// The icon box (TImageInScroll): a white box showing one 2D icon of the model's icon list by its
// number. A double-click lets the modeller pick another icon; a 2D icon dragged from the resource
// manager and dropped on the box becomes its icon.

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
    // A drop of a 2D icon: shown and announced like a picked one.
    void TakeIcon(int n);
    std::function<void()> OnIconChange;

    // The program's way to pick an icon (the resource manager, starting at Current); none when the
    // modeller cancelled. Unset, a double-click does nothing.
    using TIconChooser = std::function<std::optional<int>(int current)>;
    static TIconChooser& Chooser();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QLabel* Image_;
    int Icon_ = 0;
};

// The height of icon N's picture in pixels; 0 when it has none.
int IconPictureHeight(int n);

} // namespace kq::gui
