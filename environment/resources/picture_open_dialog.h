#pragma once
// The open dialog for pictures: beside the file list it shows the picture of the file under the
// cursor, scaled into the preview box.

#include <QFileDialog>

class QLabel;

namespace kq {

class TPictureOpenDialog : public QFileDialog {
public:
    TPictureOpenDialog(QWidget* parent, const QString& fileName, const QString& filter, bool multiSelect);
    QLabel& Preview() { return *Preview_; }
    // The picture of File in the preview box; an empty box when it is no picture.
    void ShowPreview(const QString& file);

private:
    QLabel* Preview_;
};

} // namespace kq
