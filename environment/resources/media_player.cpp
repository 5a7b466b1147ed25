#include "environment/resources/media_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <filesystem>

namespace kq {

namespace {

// The player is made with the first file, so that a program that plays nothing never starts the
// multimedia library.
class TQtMediaBackend : public MediaBackend {
public:
    void Open(const std::string& fileName) override {
        if (!Player_) {
            Player_ = std::make_unique<QMediaPlayer>();
            Output_ = std::make_unique<QAudioOutput>();
            Player_->setAudioOutput(Output_.get());
        }
        Player_->setSource(QUrl::fromLocalFile(QString::fromStdString(fileName)));
    }
    void Close() override {
        if (Player_) Player_->setSource(QUrl());
    }
    void Play() override {
        if (!Player_) return;
        if (Player_->mediaStatus() == QMediaPlayer::EndOfMedia) Player_->setPosition(0);
        Player_->play();
    }
    void Stop() override {
        if (Player_) Player_->stop();
    }

private:
    std::unique_ptr<QAudioOutput> Output_;
    std::unique_ptr<QMediaPlayer> Player_; // goes before the output it plays on
};

} // namespace

std::unique_ptr<MediaBackend> MakeQtMediaBackend() {
    return std::make_unique<TQtMediaBackend>();
}

void TformMediaPlayer::PlayFile(const std::string& fileName) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) return;
    if (fileName != LastFile) {
        if (FileOpen) MediaPlayer_->Close();
        MediaPlayer_->Open(fileName);
        LastFile = fileName;
        FileOpen = true;
    }
    MediaPlayer_->Play();
}

void TformMediaPlayer::Stop() {
    MediaPlayer_->Stop();
}

} // namespace kq
