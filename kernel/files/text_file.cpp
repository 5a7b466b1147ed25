/*
 * Reads and writes one named file line by line, with mState deciding which calls are allowed.
 * Assign comes first, then Reset, Append or Rewrite, which go through Open and so close whatever
 * was open before. Steps that report a system reason clear errno beforehand, so that
 * FailWithReason adds only their own. Written bytes may wait in the stream's buffer, so a failed
 * write can surface as late as Flush or Close.
 */
#include "kernel/files/text_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "kernel/files/binary_filer.h"
#include "kernel/settings/preferences.h"

namespace kq {

void TTextFile::Assign(std::string fileName) {
    Close();
    mName = std::move(fileName);
}

void TTextFile::CreateIfMissing() {
    std::error_code error;
    if (std::filesystem::exists(mName, error)) return;
    errno = 0;
    // Append mode keeps the content should the file appear after the check.
    std::ofstream created(mName, std::ios::binary | std::ios::app);
    if (!created) FailWithReason("Cannot create the file");
}

void TTextFile::Open(std::ios::openmode mode, TState state) {
    Close();
    if (mName.empty()) Fail("No file name");
    errno = 0;
    // Binary mode keeps CR LF as written. The state changes only after success, so a failed open
    // leaves the handle closed.
    mStream.open(mName, mode | std::ios::binary);
    if (!mStream.is_open()) FailWithReason("Cannot open the file");
    mState = state;
}

void TTextFile::Reset() {
    Open(std::ios::in, TState::Reading);
}

void TTextFile::Append() {
    Open(std::ios::out | std::ios::app, TState::Appending);
}

void TTextFile::Rewrite() {
    Open(std::ios::out | std::ios::trunc, TState::Writing);
}

void TTextFile::Close() {
    if (mState == TState::Closed) return;
    const bool writing = mState != TState::Reading;
    // Set before closing, so that a failure raised below still leaves the handle closed and a
    // second Close does nothing.
    mState = TState::Closed;
    errno = 0;
    mStream.close();
    if (writing && mStream.fail()) {
        mStream.clear();
        FailWithReason("Cannot write the file");
    }
    mStream.clear();
}

void TTextFile::RenameTo(std::string newName) {
    std::error_code error;
    // On POSIX a rename replaces an existing file, so the new name is checked first.
    if (std::filesystem::exists(newName, error))
        throw EInOutError("The file '" + newName + "' already exists");
    std::filesystem::rename(mName, newName, error);
    if (error) throw EInOutError("Cannot rename the file '" + mName + "': " + error.message());
    mName = std::move(newName);
}

void TTextFile::RequireReading() {
    if (mState != TState::Reading) Fail("File not open for input");
}

bool TTextFile::Eof() {
    RequireReading();
    errno = 0;
    // peek consumes nothing, so the next ReadLine still gets this byte.
    if (mStream.peek() != std::char_traits<char>::eof()) return false;
    if (mStream.bad()) FailWithReason("Cannot read the file");
    return true;
}

std::string TTextFile::ReadLine() {
    std::string line;
    if (Eof()) return line;
    // A file without line breaks must not be read whole into one text.
    const auto limit = static_cast<std::size_t>(std::max(gPreferences.TextBytes, 0));
    char ch = 0;
    while (mStream.get(ch) && ch != '\n') {
        // The CR counts too: with a limit of 5, "abcde" and CR LF fails at the CR.
        if (line.size() >= limit)
            Fail("A line longer than " + std::to_string(limit) + " bytes (the option Text Bytes) is not read from");
        line += ch;
    }
    if (mStream.bad()) FailWithReason("Cannot read the file");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

int TTextFile::SkipLines(int count) {
    int dropped = 0;
    // Eof is asked before each line, so that the number returned counts only lines that were
    // there.
    while (dropped < count && !Eof()) {
        ReadLine();
        ++dropped;
    }
    return dropped;
}

void TTextFile::WriteLine(std::string_view text) {
    if (mState != TState::Appending && mState != TState::Writing) Fail("File not open for output");
    errno = 0;
    mStream << text << kLineEnd;
    if (!mStream) FailWithReason("Cannot write the file");
}

void TTextFile::Flush() {
    if (mState == TState::Appending || mState == TState::Writing) {
        errno = 0;
        mStream.flush();
        if (!mStream) FailWithReason("Cannot write the file");
    }
}

void TTextFile::Fail(const std::string& what) const {
    throw EInOutError(what + " '" + mName + "'");
}

// The system's reason follows the file's name when the failed step set one.
void TTextFile::FailWithReason(const std::string& what) const {
    // Copied first, since building the message could change errno.
    const int error = errno;
    if (error == 0) Fail(what);
    throw EInOutError(what + " '" + mName + "': " + SystemErrorText(error));
}

} // namespace kq
