/*
 * Shows one 2D icon in a scroll area and lets the modeller replace it. A double-click goes through
 * the chooser and a drop through the dragged resource; both end in TakeIcon, which shows the icon
 * and announces it only when the number has changed. Numbers are checked against Views().Icons2D()
 * before a picture is loaded.
 */
#include "guibuilder/qt/editors/qt_icon_box.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QPixmap>

#include "environment/resources/resource_manager_window.h"
#include "guibuilder/qt/editors/qt_text.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"

namespace kq::gui {

namespace {

// The existing 2D icon a drag from the resource manager carries; none for anything else.
std::optional<int> DraggedIcon(const QDropEvent& event) {
    const std::optional<TResourceSelection> entry = DraggedResource(*event.mimeData());
    // The order of the tests counts: Id is read as a 2D icon's number only once there is an entry
    // of that kind.
    if (!entry || entry->Kind != ResourceKind::Icons2D || !Views().Icons2D().Exists(entry->Id)) return std::nullopt;
    return entry->Id;
}

QPixmap IconPicture(int n) {
    return Views().Icons2D().Exists(n) ? QPixmap(ToQt(Views().Icons2D().GetFileName(n))) : QPixmap();
}

} // namespace

TImageInScroll::TImageInScroll(QWidget* parent) : QScrollArea(parent), Image_(new QLabel) {
    setStyleSheet("background-color: white;");
    Image_->setAlignment(Qt::AlignCenter);
    Image_->setFont(QFont("Arial", 8));
    Image_->setMinimumSize(1, 1);
    setWidget(Image_);
    setWidgetResizable(true);
    viewport()->setAcceptDrops(true); // drops reach the box through its viewport
}

void TImageInScroll::ShowIcon(int n) {
    if (!Views().Icons2D().Exists(n)) {
        Image_->clear();
        return;
    }
    // Set only for a number that exists, so TakeIcon sees a refused number as no change. It is set
    // before the picture is loaded, so an icon whose file gives no picture still becomes the icon.
    Icon_ = n;
    const QPixmap picture = IconPicture(n);
    if (picture.isNull())
        Image_->setText("No\nPreview\nAvailable");
    else
        Image_->setPixmap(picture);
}

void TImageInScroll::PickIcon() {
    if (!Chooser()) return;
    if (const std::optional<int> chosen = Chooser()(Icon_)) TakeIcon(*chosen);
}

void TImageInScroll::TakeIcon(int n) {
    const int before = Icon_;
    ShowIcon(n);
    if (Icon_ != before && OnIconChange) OnIconChange();
}

TImageInScroll::TIconChooser& TImageInScroll::Chooser() {
    // One chooser serves all boxes; assigning through the returned reference replaces it for each
    // of them.
    static TIconChooser chooser = [](int current) -> std::optional<int> {
        return ChooseResource(QApplication::activeWindow(), kPageIcons2D, current);
    };
    return chooser;
}

void TImageInScroll::mouseDoubleClickEvent(QMouseEvent* event) {
    QScrollArea::mouseDoubleClickEvent(event);
    PickIcon();
}

void TImageInScroll::dragEnterEvent(QDragEnterEvent* event) {
    if (DraggedIcon(*event)) event->acceptProposedAction();
}

void TImageInScroll::dragMoveEvent(QDragMoveEvent* event) {
    if (DraggedIcon(*event)) event->acceptProposedAction();
}

void TImageInScroll::dropEvent(QDropEvent* event) {
    const std::optional<int> icon = DraggedIcon(*event);
    if (!icon) return;
    event->acceptProposedAction();
    TakeIcon(*icon);
}

int IconPictureHeight(int n) {
    return IconPicture(n).height();
}

} // namespace kq::gui
