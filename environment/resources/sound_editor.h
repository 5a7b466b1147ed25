#pragma once
// The sound editor: a modal dialog with the name and wave file of a sound and the "3D" switch,
// which only a mono wave file allows. The caller adds or changes the sound with the values.

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kq {

class TformSoundEdit : public QDialog {
public:
    // An id that names a sound fills in its name and file name.
    TformSoundEdit(QWidget* owner, std::int32_t id);
    void Browse();

    QLineEdit *Name, *FileName;
    QPushButton* BrowseButton;
    QCheckBox* ThreeD;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FileNameChanged();
};

// What the resource manager does with the editor's values after OK: a new sound (Id 0) is added; an
// existing one is reloaded when its file name changed and takes the name. A sound that does not load
// changes nothing and says why. True when the sound list changed.
bool ApplySoundEdit(const TformSoundEdit& editor, std::int32_t id);

// Opens the sound editor for a new sound (Id 0) or the sound Id; true when the sound list changed.
bool EditSound(QWidget* parent, std::int32_t id);

} // namespace kq
