#pragma once
// A line-oriented text file handle: opened for reading at its first line, for appending at its end
// or for writing from empty. Lines end in CR LF when written; LF and CR LF both end a line when
// read. Every failure raises EInOutError.

#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kq {

// A failure of the operating system on a file: it cannot be created, opened, read, written, renamed
// or deleted, or it is read while open for writing.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The line end of the text files that scripts write.
inline constexpr std::string_view kLineEnd = "\r\n";

class TTextFile {
public:
    enum class TState { Closed, Reading, Appending, Writing };

    // Binds the handle to a file (closing it first); the name is used as it stands.
    void Assign(std::string fileName);
    const std::string& Name() const { return mName; }
    TState State() const { return mState; }

    // Creates the bound file empty when it does not exist.
    void CreateIfMissing();
    // Open for reading at the first line.
    void Reset();
    // Open for writing at the end.
    void Append();
    // Truncates the file to length 0 and opens it for writing.
    void Rewrite();
    // Flushes and closes; nothing when closed.
    void Close();
    // Renames the bound file to NewName, which must not exist yet; an open handle stays open on it.
    void RenameTo(std::string newName);

    // Reading: true when no line is left.
    bool Eof();
    // Reading: the next line without its line end; at the end of the file an empty text.
    std::string ReadLine();
    // Reading: drops up to Count lines, fewer at the end of the file; the number dropped.
    int SkipLines(int count);
    // Appending or writing: Text followed by the line end.
    void WriteLine(std::string_view text);
    void Flush();

private:
    void Open(std::ios::openmode mode, TState state);
    void RequireReading();
    [[noreturn]] void Fail(const std::string& what) const;
    // Fail with the system's reason (errno) after the name.
    [[noreturn]] void FailWithReason(const std::string& what) const;

    std::string mName;
    std::fstream mStream;
    TState mState = TState::Closed;
};

} // namespace kq
