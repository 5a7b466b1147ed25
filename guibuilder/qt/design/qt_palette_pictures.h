#pragma once
// The pictures of the control kinds: 24 x 24 on the Form Inspector's palette buttons and on the
// 28 x 28 placeholders of components without a window of their own.

#include <QPixmap>

namespace kq::gui {

class TControlClassInfo;

inline constexpr int kPalettePictureSize = 24;

// The picture of Kind, transparent around its drawing; null for a kind without palette button.
QPixmap PalettePicture(const TControlClassInfo& kind);

} // namespace kq::gui
