/*
 * Edits a sound's name and wave file in a dialog and writes the result to the sound list.
 * EditSound runs the dialog and, after OK, hands its widgets' values to ApplySoundEdit, which adds
 * or changes the sound. While the dialog is open, each change of the file name has the wave file
 * examined again to decide whether the 3D switch may be used.
 */
#include "environment/resources/sound_editor.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "environment/main/dialog_buttons.h"
#include "kernel/files/wave_file.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "platform/window_translation.h"

namespace kq {

TformSoundEdit::TformSoundEdit(QWidget* owner, std::int32_t id)
    : QDialog(owner), Name(new QLineEdit), FileName(new QLineEdit), BrowseButton(new QPushButton("&Browse..")),
      ThreeD(new QCheckBox("3D")) {
    setWindowTitle("Sound editor");
    auto* file = new QHBoxLayout;
    file->addWidget(FileName, 1);
    file->addWidget(BrowseButton);
    auto* form = new QFormLayout;
    form->addRow(LabelWithTag("Name", 10904), Name);
    form->addRow(LabelWithTag("Filename", 10906), file);
    form->addRow(ThreeD);
    connect(BrowseButton, &QPushButton::clicked, this, &TformSoundEdit::Browse);
    connect(FileName, &QLineEdit::textChanged, this, &TformSoundEdit::FileNameChanged);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancelButtons(*this));
    NumberTexts({{this, 10902}, {BrowseButton, 10908}, {ThreeD, 10910}});
    SetRowBuddies(*this);
    TranslateForm(this);
    resize(400, 130);
    if (const RSound* sound = Views().Sounds().Get(id)) {
        Name->setText(QString::fromStdString(sound->Name));
        FileName->setText(QString::fromStdString(sound->FileName));
    }
    // Setting an empty text sends no change signal, so the 3D switch gets its first state from
    // this direct call.
    FileNameChanged();
}

void TformSoundEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Moves the focus from the first field to the Browse button each time the dialog shows.
    BrowseButton->setFocus();
}

void TformSoundEdit::Browse() {
    const std::string file =
        Environment().ExecuteOpenDialog("", "Wave files (*.wav)|*.wav|All Files (*.*)|*.*", false, false);
    // An empty result leaves both fields untouched.
    if (file.empty()) return;
    FileName->setText(QString::fromStdString(file));
    // A name already typed is kept; an empty one takes the last part of the path with its
    // extension, such as "door.wav".
    if (Name->text().isEmpty())
        Name->setText(QString::fromStdString(std::filesystem::path(file).filename().string()));
}

// Sounds placed in 3D must be mono.
void TformSoundEdit::FileNameChanged() {
    const TWaveInfo wave = GetWaveInfo(FileName->text().toStdString());
    const bool mono = wave.Valid && wave.Channels == 1;
    ThreeD->setEnabled(mono);
    // A disabled box could still be ticked, and ApplySoundEdit reads the tick. Going back to a
    // mono file enables the box but does not tick it again.
    if (!mono) ThreeD->setChecked(false);
}

// A failure is shown rather than swallowed: the modeller who pressed OK would otherwise take a sound
// that never loaded for added, or for changed.
bool ApplySoundEdit(const TformSoundEdit& editor, std::int32_t id) {
    TSounds& sounds = Views().Sounds();
    const std::string file = editor.FileName->text().toStdString(), name = editor.Name->text().toStdString();
    try {
        // The list decides between change and add. The 3D tick is passed on just for a new sound.
        if (sounds.Exists(id))
            sounds.ChangeSound(id, file, name);
        else
            sounds.AddSound(file, name, editor.ThreeD->isChecked());
        return true;
    } catch (const MMException& error) {
        Environment().ShowError(error.what());
        return false;
    }
}

bool EditSound(QWidget* parent, std::int32_t id) {
    TformSoundEdit editor(parent, id);
    // Cancel returns false before the sound list is touched.
    return editor.exec() == QDialog::Accepted && ApplySoundEdit(editor, id);
}

} // namespace kq
