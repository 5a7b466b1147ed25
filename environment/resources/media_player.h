#pragma once
// The media player (gFormMediaPlayer): plays sound and video files without showing anything and
// keeps the file last played open.

#include <memory>
#include <string>

namespace kq {

// What plays the media: the multimedia library, or a stand-in in tests.
class MediaBackend {
public:
    virtual ~MediaBackend() = default;
    virtual void Open(const std::string& fileName) = 0;
    virtual void Close() = 0;
    // Plays from the current position; a finished file starts again from its beginning.
    virtual void Play() = 0;
    virtual void Stop() = 0;
};

// Qt Multimedia's player with an audio output; without an audio device nothing is heard.
std::unique_ptr<MediaBackend> MakeQtMediaBackend();

class TformMediaPlayer {
public:
    explicit TformMediaPlayer(std::unique_ptr<MediaBackend> backend) : MediaPlayer_(std::move(backend)) {}
    // Nothing for a missing file. Another file than the last closes that one and opens the new one.
    void PlayFile(const std::string& fileName);
    void Stop();

    std::string LastFile;
    bool FileOpen = false;

private:
    std::unique_ptr<MediaBackend> MediaPlayer_;
};

} // namespace kq
