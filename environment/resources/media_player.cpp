/*
 * Plays media files through Qt, making the player on the first file that is opened.
 * TformMediaPlayer decides whether a file has to be opened or can just be played again, and passes
 * the work to its MediaBackend. The Qt backend first asks MissingPlayerElements, which looks the
 * elements up through TGStreamer, and constructs the player only when none is missing. Failures go
 * to the error line as text: those of making the player during Open, those of playing a file
 * later, from Qt's signal.
 */
#include "environment/resources/media_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "kernel/services/trace.h"

namespace kq {

namespace {

// The elements Qt's GStreamer player and its audio and video outputs are built from.
constexpr const char* kPlayerElements[] = {"uridecodebin", "input-selector", "queue",        "tee",
                                           "identity",     "fakesink",       "audioconvert", "audioresample",
                                           "volume",       "autoaudiosink",  "videoconvert", "videoscale"};

// Qt picks GStreamer unless QT_MEDIA_BACKEND names another backend.
bool GStreamerPlays() {
    const char* backend = std::getenv("QT_MEDIA_BACKEND");
    // An empty variable counts as unset. With "ffmpeg" this gives false, and the element check is
    // skipped.
    return backend == nullptr || *backend == '\0' || std::string(backend) == "gstreamer";
}

// The player is made with the first file, so that a program that plays nothing never starts the
// multimedia library; a player that cannot be made is said once and never tried again.
class TQtMediaBackend : public MediaBackend {
public:
    bool Open(const std::string& fileName, const MediaErrorLine& error) override {
        if (!Player_ && !MakePlayer(error)) return false;
        // Kept because errorOccurred can fire after Open has returned. True from Open therefore
        // means that a player exists, not that the file can be played.
        Error_ = error;
        Player_->setSource(QUrl::fromLocalFile(QString::fromStdString(fileName)));
        return true;
    }
    void Close() override {
        if (Player_) Player_->setSource(QUrl());
    }
    void Play() override {
        if (!Player_) return;
        // The same file is not opened again for a replay, so a finished one arrives here still at
        // its end.
        if (Player_->mediaStatus() == QMediaPlayer::EndOfMedia) Player_->setPosition(0);
        Player_->play();
    }
    void Stop() override {
        if (Player_) Player_->stop();
    }

private:
    bool MakePlayer(const MediaErrorLine& error) {
        // Silent, since the first failure has already been reported; Open still returns false.
        if (Unavailable_) return false;
        if (GStreamerPlays()) {
            std::vector<std::string> missing = MissingPlayerElements();
            if (!missing.empty()) {
                std::string names;
                for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
                error("The media player is not available: GStreamer lacks the elements " + names +
                      " (packages gstreamer1.0-plugins-base and gstreamer1.0-plugins-good).");
                Unavailable_ = true;
                return false;
            }
        }
        Player_ = std::make_unique<QMediaPlayer>();
        Output_ = std::make_unique<QAudioOutput>();
        Player_->setAudioOutput(Output_.get());
        // Capturing this is sound because the connection ends with Player_, which this object
        // owns.
        QObject::connect(Player_.get(), &QMediaPlayer::errorOccurred, [this](QMediaPlayer::Error, const QString& text) {
            if (Error_) Error_("The media player cannot play " + Player_->source().toLocalFile().toStdString() + ": " +
                               text.toStdString());
        });
        return true;
    }

    bool Unavailable_ = false;
    MediaErrorLine Error_;
    std::unique_ptr<QAudioOutput> Output_;
    std::unique_ptr<QMediaPlayer> Player_; // goes before the output it plays on
};

// GStreamer's own calls, looked up in the library that Qt's GStreamer backend loads as well, so that
// the program builds and runs without GStreamer's headers or the library.
struct TGStreamer {
    using InitCheck = int (*)(int*, char***, void**);
    using FactoryFind = void* (*)(const char*);
    using Unref = void (*)(void*);
    InitCheck initCheck = nullptr;
    FactoryFind factoryFind = nullptr;
    Unref unref = nullptr;

    static const TGStreamer* Load() {
        // The lookup runs once per process, and its failure is kept too. The handle stays open
        // because the function pointers point into the library.
        static const TGStreamer library = [] {
            TGStreamer found;
            void* handle = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) return found;
            found.initCheck = reinterpret_cast<InitCheck>(dlsym(handle, "gst_init_check"));
            found.factoryFind = reinterpret_cast<FactoryFind>(dlsym(handle, "gst_element_factory_find"));
            found.unref = reinterpret_cast<Unref>(dlsym(handle, "gst_object_unref"));
            // gst_init_check returns 0 on failure; clearing the pointer makes the test below treat
            // that like a missing library.
            if (found.initCheck != nullptr && found.initCheck(nullptr, nullptr, nullptr) == 0) found.initCheck = nullptr;
            return found;
        }();
        return library.initCheck != nullptr && library.factoryFind != nullptr && library.unref != nullptr ? &library
                                                                                                             : nullptr;
    }
};

} // namespace

std::vector<std::string> MissingPlayerElements() {
    const TGStreamer* gstreamer = TGStreamer::Load();
    std::vector<std::string> missing;
    for (const char* name : kPlayerElements) {
        void* factory = gstreamer != nullptr ? gstreamer->factoryFind(name) : nullptr;
        // The factory found is a counted reference, so it is given back once its presence is
        // known.
        if (factory == nullptr) missing.emplace_back(name);
        else gstreamer->unref(factory);
    }
    return missing;
}

std::unique_ptr<MediaBackend> MakeQtMediaBackend() {
    return std::make_unique<TQtMediaBackend>();
}

void TformMediaPlayer::DefaultErrorLine(const std::string& text) {
    AddTraceLine(text, true);
}

void TformMediaPlayer::PlayFile(const std::string& fileName) {
    std::error_code error;
    // With the error code a failed lookup does not throw. Returning here leaves the current file
    // open and playing.
    if (!std::filesystem::is_regular_file(fileName, error)) return;
    if (fileName != LastFile) {
        if (FileOpen) MediaPlayer_->Close();
        FileOpen = MediaPlayer_->Open(fileName, Error_);
        // A failed open empties LastFile, so the same name is tried again next time. Playing a, a,
        // b opens a, replays it, then closes it and opens b.
        LastFile = FileOpen ? fileName : std::string();
        if (!FileOpen) return;
    }
    MediaPlayer_->Play();
}

void TformMediaPlayer::Stop() {
    // The file stays open and LastFile stands, so playing it again skips Open.
    MediaPlayer_->Stop();
}

} // namespace kq
