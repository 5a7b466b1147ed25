#include "kernel/script/script_text_window.h"

#include <algorithm>
#include <cstring>

namespace kq {

TScriptTextWindow::TScriptTextWindow(TReadPiece readPiece, std::size_t pieceSize)
    : fReadPiece(std::move(readPiece)), fPieceSize(std::max<std::size_t>(pieceSize, 1)) {}

void TScriptTextWindow::ReadOn(std::size_t from) {
    if (fComplete) return;
    const std::size_t kept = fText.size() - std::min(from, fText.size());
    const std::size_t needed = kept + std::max(fPieceSize, kept);
    if (needed > fBufferSize) {
        std::unique_ptr<char[]> grown(new char[needed]);
        if (kept != 0) std::memcpy(grown.get(), fText.data() + (fText.size() - kept), kept);
        fBuffer = std::move(grown);
        fBufferSize = needed;
    } else if (kept != 0) {
        std::memmove(fBuffer.get(), fText.data() + (fText.size() - kept), kept);
    }
    const std::size_t count = fReadPiece(fBuffer.get() + kept, fBufferSize - kept);
    fComplete = count == 0;
    fText = std::string_view(fBuffer.get(), kept + count);
}

} // namespace kq
