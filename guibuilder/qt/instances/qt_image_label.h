#pragma once
// The window of an Image control: a label showing the control's picture at its own size (top left,
// or centred with Center) or filling the control (Stretch). A metafile is played by our metafile
// player at the size it is shown at, onto a transparent picture, so the form shows through where
// the metafile draws nothing; the other graphic classes are read by Qt.

#include <QLabel>

#include <optional>

#include "guibuilder/core/forms/image_picture.h"
#include "views/pictures/metafile_player.h"

namespace kq::gui {

class TImageLabel : public QLabel {
public:
    explicit TImageLabel(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignLeft | Qt::AlignTop); }

    // Shows Picture; a graphic that cannot be read shows nothing.
    void ShowPicture(const TImagePicture& picture);
    void SetStretch(bool on);
    void SetCenter(bool on);
    bool ShowsMetafile() const { return Metafile_.has_value(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlayMetafile();
    std::optional<TMetaFilePicture> Metafile_;
};

} // namespace kq::gui
