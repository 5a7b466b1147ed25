#pragma once
// Lines added to a file, or put in place of its content, without putting the file at risk.
//
// - Added (appended): the lines go at the file's end in place, in one write under an exclusive lock
//   of the file (kernel/files/binary_filer.h AppendToFile), so that several processes appending to one
//   file all arrive whole, and an append costs the lines it adds, not the file. A failed write cuts
//   the file back to what it was.
// - Put in place (replaced): the new content is written to a hidden file beside the file, synced and
//   renamed over it, so that the old file keeps its name until the new one is complete, whether the
//   write fails, the process is killed or the machine stops.
//
// The lines, in their final form (the compressed text form when asked for), can be fed in pieces while
// they are still being written: they then wait in a hidden file beside the target (Start).

#include <cstddef>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace kq {

class TTextDeflater;

class TReplacingAppend {
public:
    TReplacingAppend();
    // Abandons an unfinished new file.
    ~TReplacingAppend();
    TReplacingAppend(const TReplacingAppend&) = delete;
    TReplacingAppend& operator=(const TReplacingAppend&) = delete;

    bool Started() const { return fStarted; }
    // A write since Start failed.
    bool Failed() const { return fFailed; }
    // Begins the hidden file beside Target that takes the lines (CreateTempBeside). False, and nothing
    // begun, when it cannot be made.
    bool Start(const std::string& target, bool compressed);
    // Adds Bytes (whole lines with their CR LF). A failure is kept for Finish, and nothing more is
    // written after it.
    void Write(std::string_view bytes);
    // Adds Rest, then appends the lines to Target, or with Replace puts them in place of its content
    // (see above). Raises EInOutError "Cannot write the file '<Target>': <reason>" (the system's, or
    // the compressed form's error), with Target as it was and no hidden file left.
    void Finish(const std::string& target, bool compressed, std::string_view rest, bool replace = false);
    // Removes the hidden file.
    void Abandon();

private:
    // The lines fed so far, read back from the hidden file (inflated when compressed).
    std::string ReadBack();
    // Ends the compressed stream, syncs and closes the hidden file; false when that fails.
    bool Close();
    void NoteFailure(const std::exception& error);
    [[noreturn]] void Fail(const std::string& target, int error);

    bool fStarted = false;
    std::string fTemp;
    int fTempHandle = -1; // keeps the hidden file's name this process's own (CreateTempBeside)
    bool fCompressed = false;
    std::ofstream fOut;
    std::unique_ptr<TTextDeflater> fDeflater;
    bool fFailed = false;
    int fError = 0;           // errno of the failure
    std::string fFailureText; // the compressed form's error
};

} // namespace kq
