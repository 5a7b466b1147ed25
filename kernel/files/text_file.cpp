#include "kernel/files/text_file.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "kernel/settings/preferences.h"

namespace kq {

void TTextFile::Assign(std::string fileName) {
    Close();
    mName = std::move(fileName);
}

void TTextFile::CreateIfMissing() {
    std::error_code error;
    if (std::filesystem::exists(mName, error)) return;
    std::ofstream created(mName, std::ios::binary | std::ios::app);
    if (!created) Fail("Cannot create the file");
}

void TTextFile::Open(std::ios::openmode mode, TState state) {
    Close();
    if (mName.empty()) Fail("No file name");
    mStream.open(mName, mode | std::ios::binary);
    if (!mStream.is_open()) Fail("Cannot open the file");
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
    mState = TState::Closed;
    mStream.close();
    if (writing && mStream.fail()) {
        mStream.clear();
        Fail("Cannot write the file");
    }
    mStream.clear();
}

void TTextFile::RenameTo(std::string newName) {
    std::error_code error;
    if (std::filesystem::exists(newName, error))
        throw EInOutError("The file '" + newName + "' already exists");
    std::filesystem::rename(mName, newName, error);
    if (error) Fail("Cannot rename the file");
    mName = std::move(newName);
}

void TTextFile::RequireReading() {
    if (mState != TState::Reading) Fail("File not open for input");
}

bool TTextFile::Eof() {
    RequireReading();
    if (mStream.peek() != std::char_traits<char>::eof()) return false;
    if (mStream.bad()) Fail("Cannot read the file");
    return true;
}

std::string TTextFile::ReadLine() {
    std::string line;
    if (Eof()) return line;
    // A file without line breaks must not be read whole into one text.
    const auto limit = static_cast<std::size_t>(std::max(gPreferences.TextBytes, 0));
    char ch = 0;
    while (mStream.get(ch) && ch != '\n') {
        if (line.size() >= limit)
            Fail("A line longer than " + std::to_string(limit) + " bytes (the option Text Bytes) is not read from");
        line += ch;
    }
    if (mStream.bad()) Fail("Cannot read the file");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

int TTextFile::SkipLines(int count) {
    int dropped = 0;
    while (dropped < count && !Eof()) {
        ReadLine();
        ++dropped;
    }
    return dropped;
}

void TTextFile::WriteLine(std::string_view text) {
    if (mState != TState::Appending && mState != TState::Writing) Fail("File not open for output");
    mStream << text << kLineEnd;
    if (!mStream) Fail("Cannot write the file");
}

void TTextFile::Flush() {
    if (mState == TState::Appending || mState == TState::Writing) {
        mStream.flush();
        if (!mStream) Fail("Cannot write the file");
    }
}

void TTextFile::Fail(const std::string& what) const {
    throw EInOutError(what + " '" + mName + "'");
}

} // namespace kq
