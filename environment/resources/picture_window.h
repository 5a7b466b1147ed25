#pragma once
// The picture window (gFormUser): one shared window showing one picture file, and the reading of
// the pictures that the picture and presentation windows show.

#include <QLabel>
#include <QPixmap>
#include <QPointer>

#include <string>

namespace kq {

// The picture of a file in any format the program reads (Qt's image formats, placeable WMF and
// EMF); a null pixmap when it does not read.
QPixmap ReadWindowPicture(const std::string& fileName);

class TformUser : public QLabel {
public:
    TformUser();
};

class TPictureWindow {
public:
    ~TPictureWindow();
    // Makes the window when there is none; loads the picture when the file exists (JPG, BMP, ICO and
    // WMF files size the window to the picture) and shows the window. Nothing is reported.
    void ShowPictureWindow(const std::string& fileName);
    // Closes the window when it exists; closing frees it.
    void ClosePictureWindow();
    TformUser* Window() const { return gFormUser_; }

private:
    QPointer<TformUser> gFormUser_;
};

} // namespace kq
