#pragma once
// The media player (gFormMediaPlayer): plays sound and video files without showing anything and
// keeps the file last played open. A player that cannot be made, or a file it cannot play, is one
// line in the error tracer; playing goes on without it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kq {

using MediaErrorLine = std::function<void(const std::string& text)>;

// What plays the media: the multimedia library, or a stand-in in tests.
class MediaBackend {
public:
    virtual ~MediaBackend() = default;
    // False when no player could be made; Error has then been told why.
    virtual bool Open(const std::string& fileName, const MediaErrorLine& error) = 0;
    virtual void Close() = 0;
    // Plays from the current position; a finished file starts again from its beginning.
    virtual void Play() = 0;
    virtual void Stop() = 0;
};

// Qt Multimedia's player with an audio output; without an audio device nothing is heard.
std::unique_ptr<MediaBackend> MakeQtMediaBackend();

// The GStreamer elements that Qt's player builds itself from and that the installed GStreamer lacks
// (the library itself missing counts as all of them); empty when the player can be made. Qt's
// GStreamer player crashes while it is made when one of them is missing.
std::vector<std::string> MissingPlayerElements();

class TformMediaPlayer {
public:
    explicit TformMediaPlayer(std::unique_ptr<MediaBackend> backend, MediaErrorLine error = DefaultErrorLine)
        : MediaPlayer_(std::move(backend)), Error_(std::move(error)) {}
    // Nothing for a missing file. Another file than the last closes that one and opens the new one.
    void PlayFile(const std::string& fileName);
    void Stop();

    std::string LastFile;
    bool FileOpen = false;

private:
    static void DefaultErrorLine(const std::string& text);

    std::unique_ptr<MediaBackend> MediaPlayer_;
    MediaErrorLine Error_;
};

} // namespace kq
