#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

#include "environment/resources/media_player.h"

namespace kq {
namespace {

class MediaPlayerTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const {
        return QDir(Folder.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    // A second of silence, 8 kHz mono 16 bit.
    void WriteWave(const std::string& name) {
        const std::uint32_t samples = 8000, dataBytes = samples * 2;
        std::ofstream file(Path(name), std::ios::binary);
        auto put = [&file](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) file.put(static_cast<char>((value >> (8 * i)) & 0xFF));
        };
        file << "RIFF";
        put(36 + dataBytes, 4);
        file << "WAVEfmt ";
        put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
        file << "data";
        put(dataBytes, 4);
        for (std::uint32_t i = 0; i < samples; ++i) put(0, 2);
    }

    QTemporaryDir Folder;
    std::vector<std::string> Errors;
    MediaErrorLine Collect = [this](const std::string& text) { Errors.push_back(text); };
};

// A player that cannot be made is said once; the files asked for later add nothing.
class TUnmadeBackend : public MediaBackend {
public:
    bool Open(const std::string&, const MediaErrorLine& error) override {
        if (!Said_) error("no player");
        Said_ = true;
        return false;
    }
    void Close() override {}
    void Play() override { ADD_FAILURE() << "played without a player"; }
    void Stop() override {}

private:
    bool Said_ = false;
};

TEST_F(MediaPlayerTest, APlayerThatCannotBeMadeIsOneErrorLineAndNoFileStaysOpen) {
    WriteWave("tune.wav");
    TformMediaPlayer player(std::make_unique<TUnmadeBackend>(), Collect);
    player.PlayFile(Path("tune.wav"));
    player.PlayFile(Path("tune.wav"));
    player.Stop();
    EXPECT_EQ(Errors, std::vector<std::string>{"no player"});
    EXPECT_FALSE(player.FileOpen);
}

// With GStreamer's elements hidden (an empty plugin folder and a registry of its own) Qt's player
// would crash while it is made: the player says what is missing and the process goes on.
TEST_F(MediaPlayerTest, WithoutGStreamersElementsPlayingIsAnErrorLineNotACrash) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteWave("tune.wav");
    const std::string empty = Path("no-plugins"), registry = Path("registry.bin");
    QDir().mkpath(QString::fromStdString(empty));
    EXPECT_EXIT(
        {
            setenv("GST_PLUGIN_SYSTEM_PATH_1_0", empty.c_str(), 1);
            setenv("GST_PLUGIN_PATH_1_0", empty.c_str(), 1);
            setenv("GST_REGISTRY_1_0", registry.c_str(), 1);
            unsetenv("QT_MEDIA_BACKEND");
            TformMediaPlayer player(MakeQtMediaBackend(), Collect);
            player.PlayFile(Path("tune.wav"));
            player.PlayFile(Path("tune.wav"));
            const bool said = Errors.size() == 1 && Errors[0].starts_with("The media player is not available: "
                                                                          "GStreamer lacks the elements uridecodebin");
            std::exit(said && !player.FileOpen ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// With the elements the install brings, a sound plays (silently without a sound device) and a file
// that is no sound is one error line naming it.
TEST_F(MediaPlayerTest, WithGStreamerASoundPlaysAndAFileItCannotPlayIsAnErrorLine) {
    ASSERT_EQ(MissingPlayerElements(), std::vector<std::string>{}) << "scripts/install-deps.sh installs them";
    WriteWave("tune.wav");
    std::ofstream(Path("noise.wav"), std::ios::binary) << "not a sound at all";
    TformMediaPlayer player(MakeQtMediaBackend(), Collect);
    player.PlayFile(Path("tune.wav"));
    EXPECT_TRUE(player.FileOpen);
    player.PlayFile(Path("noise.wav"));
    for (QDeadlineTimer bound(20000); Errors.empty() && !bound.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(Errors.empty());
    EXPECT_TRUE(Errors[0].starts_with("The media player cannot play " + Path("noise.wav") + ": ")) << Errors[0];
    player.Stop();
}

} // namespace
} // namespace kq
