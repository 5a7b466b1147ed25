/*
 * Shows a numbered 2D icon in a white scroll box and lets a double-click replace it. The
 * double-click asks the shared chooser for a number, ShowIcon displays it, and OnIconChange is
 * called if the stored number changed. Pictures are loaded from the icon list's files at each
 * showing and are not cached here.
 */
#include "guibuilder/qt/qt_icon_box.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include "environment/resource_manager_window.h"
#include "guibuilder/qt/qt_text.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"

namespace kq::gui {

namespace {

QPixmap IconPicture(int n) {
    return Views().Icons2D().Exists(n) ? QPixmap(ToQt(Views().Icons2D().GetFileName(n))) : QPixmap();
}

} // namespace

TImageInScroll::TImageInScroll(QWidget* parent) : QScrollArea(parent), Image_(new QLabel) {
    setStyleSheet("background-color: white;");
    Image_->setAlignment(Qt::AlignCenter);
    Image_->setFont(QFont("Arial", 8));
    // An explicit minimum replaces the label's own size hint in Qt, so a large picture does not
    // force the label beyond the box.
    Image_->setMinimumSize(1, 1);
    setWidget(Image_);
    setWidgetResizable(true);
}

void TImageInScroll::ShowIcon(int n) {
    if (!Views().Icons2D().Exists(n)) {
        Image_->clear();
        return;
    }
    // The number is kept even if its file gives no picture; the text below then stands in for it.
    Icon_ = n;
    const QPixmap picture = IconPicture(n);
    if (picture.isNull())
        Image_->setText("No\nPreview\nAvailable");
    else
        Image_->setPixmap(picture);
}

void TImageInScroll::PickIcon() {
    if (!Chooser()) return;
    const std::optional<int> chosen = Chooser()(Icon_);
    if (!chosen) return;
    const int before = Icon_;
    ShowIcon(*chosen);
    // Comparing the stored number, not the chosen one, covers an unknown choice: with icon 3
    // shown, choosing 3 or a number not in the list leaves Icon_ at 3, and nothing is announced.
    if (Icon_ != before && OnIconChange) OnIconChange();
}

TImageInScroll::TIconChooser& TImageInScroll::Chooser() {
    // One chooser serves the boxes together, and the returned reference lets the program replace
    // or empty it.
    static TIconChooser chooser = [](int current) -> std::optional<int> {
        return ChooseResource(QApplication::activeWindow(), kPageIcons2D, current);
    };
    return chooser;
}

void TImageInScroll::mouseDoubleClickEvent(QMouseEvent* event) {
    QScrollArea::mouseDoubleClickEvent(event);
    PickIcon();
}

int IconPictureHeight(int n) {
    return IconPicture(n).height();
}

} // namespace kq::gui
