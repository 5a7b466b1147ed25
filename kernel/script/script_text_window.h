#pragma once
// The part of a script text that its runner holds. A file's text is read in pieces while its
// statements run: a model file of tens of megabytes then needs no buffer of its size, whose fresh
// pages cost more than reading the file, and one buffer serves every piece.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace kq {

class TScriptTextWindow {
public:
    // Reads up to Room bytes of the text on into Into and returns how many, 0 at the end of the text.
    using TReadPiece = std::function<std::size_t(char* into, std::size_t room)>;

    // A text that lies whole in memory: the window holds it from the start.
    explicit TScriptTextWindow(std::string_view whole) : fText(whole), fComplete(true) {}
    // A text that ReadPiece reads, at least PieceSize bytes at a time; the window starts empty.
    TScriptTextWindow(TReadPiece readPiece, std::size_t pieceSize);

    // The text held: from the place the runner last kept on to what has been read.
    std::string_view Text() const { return fText; }
    // True when Text reaches the end of the text.
    bool Complete() const { return fComplete; }
    // Drops Text before From and reads on behind the rest, into room for a piece or for as much as
    // is kept, so that a statement that outgrows the window is scanned again only as often as it
    // doubles. Complete when nothing more came. Views of the old Text are no longer valid.
    // Nothing changes once the window is complete.
    void ReadOn(std::size_t from);

    // The statement that runs, by its place in Text, and the line of the whole text (from 1) on
    // which its first character other than blanks and comments stands. Lines are counted up to
    // the places asked for and over the text that ReadOn drops, each character once.
    void SetRunning(std::size_t start) { fRunning = start; }
    std::size_t RunningLine() const;

private:
    // The line feeds before Pos of Text counted on from the last count; a place before that is
    // counted from the start of Text.
    std::size_t LineFeedsBefore(std::size_t pos) const;

    TReadPiece fReadPiece;
    std::size_t fPieceSize = 0;
    std::unique_ptr<char[]> fBuffer; // not cleared when it is made: the pieces fill it
    std::size_t fBufferSize = 0;
    std::string_view fText;
    bool fComplete = false;
    std::size_t fRunning = 0;
    std::size_t fLinesDropped = 0;       // the line feeds of the text before Text
    mutable std::size_t fCountedTo = 0;  // a place in Text, and the line feeds of Text before it
    mutable std::size_t fCountedLines = 0;
};

} // namespace kq
