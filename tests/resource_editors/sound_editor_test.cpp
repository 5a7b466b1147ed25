// The sound editor: what its values do to the sound list, and the "3D" switch that only a mono file
// allows.

#include "environment/resources/sound_editor.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "tests/kernel/files/wave_builder.h"
#include "tests/resource_editors/editor_fixture.h"

namespace kq::test {
namespace {

// Fills in the sound form as a user would, hands it to ApplySoundEdit, and reads the result from
// the sound list and from the errors Env collects. Id 0 stands for a new sound, another id for the
// one being edited. The wave files are written on the spot and differ in their channel count,
// which decides whether the 3D box can be used.
class GLSoundEditor : public EditorTest {
protected:
    std::string WriteWave(const std::string& name, int channels) {
        const std::string path = (Folder.Path / name).string();
        const auto bytes = kq::testing::WaveBytes({kq::testing::FormatChunk(channels, 22050, 16), kq::testing::DataChunk(400)});
        // Binary mode keeps the bytes unchanged on platforms that translate line ends. The
        // temporary stream closes at the end of the statement, so the file is complete before its
        // path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

TEST_F(GLSoundEditor, ABrowsedWaveFileIsAddedUnderItsName) {
    // The answer the file dialog will give, so it must be set before the click.
    Env->Chosen = WriteWave("bell.wav", 1);
    TformSoundEdit editor(nullptr, 0);
    EXPECT_EQ(editor.windowTitle(), "Sound editor");
    editor.BrowseButton->click();
    EXPECT_EQ(Env->Filters, std::vector<std::string>{"Wave files (*.wav)|*.wav|All Files (*.*)|*.*"});
    EXPECT_EQ(editor.Name->text(), "bell.wav");
    EXPECT_TRUE(ApplySoundEdit(editor, 0));

    TSounds& sounds = Views().Sounds();
    ASSERT_EQ(sounds.Count(), 1);
    const std::int32_t id = sounds.First();
    EXPECT_EQ(sounds.GetName(id), "bell.wav");
    EXPECT_EQ(sounds.GetFileName(id), Env->Chosen);
}

TEST_F(GLSoundEditor, AFileThatDoesNotLoadIsLeftOutAndSaysWhy) {
    TformSoundEdit editor(nullptr, 0);
    editor.FileName->setText(QString::fromStdString(Folder.Write("noise.wav", "not a wave")));
    editor.Name->setText("Noise");
    EXPECT_FALSE(ApplySoundEdit(editor, 0));
    EXPECT_EQ(Views().Sounds().Count(), 0);
    ASSERT_EQ(Env->Errors.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(Env->Errors[0].rfind("Cannot load sound ", 0), 0u);
}

TEST_F(GLSoundEditor, EditingRenamesAndReloadsOnlyForANewFile) {
    const std::string bell = WriteWave("bell.wav", 1), horn = WriteWave("horn.wav", 2);
    TSounds& sounds = Views().Sounds();
    const std::int32_t id = sounds.AddSound(bell, "Bell", false);

    TformSoundEdit editor(nullptr, id);
    EXPECT_EQ(editor.Name->text(), "Bell");
    EXPECT_EQ(editor.FileName->text().toStdString(), bell);
    editor.Name->setText("Horn");
    editor.FileName->setText(QString::fromStdString(horn));
    EXPECT_TRUE(ApplySoundEdit(editor, id));
    // Still one entry under the same id: the sound is changed in place, not added again.
    EXPECT_EQ(sounds.Count(), 1);
    EXPECT_EQ(sounds.GetName(id), "Horn");
    EXPECT_EQ(sounds.GetFileName(id), horn);

    // A new file that does not load keeps the sound as it was, and says why.
    TformSoundEdit broken(nullptr, id);
    broken.Name->setText("Broken");
    broken.FileName->setText(QString::fromStdString(Folder.Write("broken.wav", "RIFF")));
    EXPECT_FALSE(ApplySoundEdit(broken, id));
    // The new name was valid, yet it is not taken either: a failing file holds back the whole
    // edit.
    EXPECT_EQ(sounds.GetName(id), "Horn");
    EXPECT_EQ(sounds.GetFileName(id), horn);
    ASSERT_EQ(Env->Errors.size(), 1u);
    EXPECT_EQ(Env->Errors[0].rfind("Cannot load sound ", 0), 0u);
}

TEST_F(GLSoundEditor, OnlyAMonoWaveFileAllowsThreeD) {
    TformSoundEdit editor(nullptr, 0);
    EXPECT_FALSE(editor.ThreeD->isEnabled());
    // Setting the text is enough for the form to check the file; no browsing is needed.
    editor.FileName->setText(QString::fromStdString(WriteWave("mono.wav", 1)));
    EXPECT_TRUE(editor.ThreeD->isEnabled());
    // Ticked while allowed, so that the stereo file has a tick to clear; disabling the box alone
    // would leave it set.
    editor.ThreeD->setChecked(true);
    editor.FileName->setText(QString::fromStdString(WriteWave("stereo.wav", 2)));
    EXPECT_FALSE(editor.ThreeD->isEnabled());
    EXPECT_FALSE(editor.ThreeD->isChecked());
}

} // namespace
} // namespace kq::test
