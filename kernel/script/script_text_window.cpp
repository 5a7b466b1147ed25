/*
 * Slides one buffer over a script text that a callback delivers in pieces, while keeping line
 * numbers of the whole text. Reading on first counts the line feeds about to be dropped, then
 * moves the kept tail to the front and fills in behind it.
 */
#include "kernel/script/script_text_window.h"

#include <algorithm>
#include <cstring>

namespace kq {

TScriptTextWindow::TScriptTextWindow(TReadPiece readPiece, std::size_t pieceSize)
    : fReadPiece(std::move(readPiece)), fPieceSize(std::max<std::size_t>(pieceSize, 1)) {}

void TScriptTextWindow::ReadOn(std::size_t from) {
    if (fComplete) return;
    const std::size_t kept = fText.size() - std::min(from, fText.size());
    // Counts before the buffer changes, as the dropped characters cannot be counted afterwards.
    fLinesDropped += LineFeedsBefore(fText.size() - kept);
    fCountedTo = fCountedLines = fRunning = 0;
    // With pieces of 100 bytes, keeping 30 asks for 130 bytes and keeping 300 asks for 600.
    const std::size_t needed = kept + std::max(fPieceSize, kept);
    if (needed > fBufferSize) {
        std::unique_ptr<char[]> grown(new char[needed]);
        if (kept != 0) std::memcpy(grown.get(), fText.data() + (fText.size() - kept), kept);
        fBuffer = std::move(grown);
        fBufferSize = needed;
    } else if (kept != 0) {
        // The kept tail can overlap its new place, which memcpy does not allow.
        std::memmove(fBuffer.get(), fText.data() + (fText.size() - kept), kept);
    }
    const std::size_t count = fReadPiece(fBuffer.get() + kept, fBufferSize - kept);
    fComplete = count == 0;
    fText = std::string_view(fBuffer.get(), kept + count);
}

std::size_t TScriptTextWindow::LineFeedsBefore(std::size_t pos) const {
    if (pos < fCountedTo) fCountedTo = fCountedLines = 0;
    const char* const from = fText.data() + fCountedTo;
    fCountedLines += static_cast<std::size_t>(std::count(from, fText.data() + pos, '\n'));
    fCountedTo = pos;
    return fCountedLines;
}

std::size_t TScriptTextWindow::RunningLine() const {
    std::size_t pos = std::min(fRunning, fText.size());
    while (pos < fText.size()) {
        const char ch = fText[pos];
        // A doubled brace, or one ending the held text, is not skipped as a comment.
        if (ch == '{' && pos + 1 < fText.size() && fText[pos + 1] != '{') {
            const std::size_t close = fText.find('}', pos + 1);
            if (close == std::string_view::npos) break;
            pos = close + 1;
        } else if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
            ++pos;
        } else {
            break;
        }
    }
    return fLinesDropped + LineFeedsBefore(pos) + 1;
}

} // namespace kq
