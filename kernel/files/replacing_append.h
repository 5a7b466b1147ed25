#pragma once
// Lines appended to a file, or put in place of its content, without putting the file at risk: the
// whole new file (a copy of the file unless it is replaced, then the lines as they stand or in the
// compressed form) is written beside it and renamed over it at the end, so that a failed append
// leaves the file as it was.
//
// The new file can be begun early and fed the lines in pieces while they are still being written.
// The end then checks that the target is still the file that was copied (same name, same file, not
// changed since) and that the form is still the same; when either differs it begins the new file
// again from the lines fed so far, so the result is always the target as it is at the end with
// every line appended.

#include <sys/stat.h>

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
    // Begins the new file beside Target, under a name no other file has: a copy of Target when it
    // exists, else empty; empty also when Replace is set (the lines take the place of Target's
    // content). False, and nothing begun, when it cannot be made.
    bool Start(const std::string& target, bool compressed, bool replace = false);
    // Appends Bytes (whole lines with their CR LF). A failure is kept for Finish, and nothing more
    // is written after it.
    void Write(std::string_view bytes);
    // Appends Rest and renames the new file over Target; when not started, begins it first under
    // TempNameBeside(Target) (kernel/files/binary_filer.h). Raises
    // EInOutError "Cannot write the file '<Target>'", or the compressed form's error, with the new
    // file removed and Target as it was.
    void Finish(const std::string& target, bool compressed, std::string_view rest, bool replace = false);
    // Removes the new file.
    void Abandon();

private:
    // What tells that a file is still the one that was copied.
    struct TFileState {
        bool Exists = false;
        dev_t Device = 0;
        ino_t Inode = 0;
        off_t Size = 0;
        timespec Modified{};
        bool operator==(const TFileState& other) const;
    };
    static TFileState StateOf(const std::string& name);

    // Start with the new file Temp (made empty or replaced).
    bool Begin(const std::string& target, bool compressed, bool replace, const std::string& temp);
    // The lines fed so far, read back from the new file (inflated when compressed).
    std::string ReadBack();
    // Ends the compressed stream and closes the new file; false when that fails.
    bool Close();
    [[noreturn]] void Fail(const std::string& target);

    bool fStarted = false;
    std::string fTarget;
    std::string fTemp;
    TFileState fCopied;
    std::size_t fCopiedSize = 0; // where the lines begin in the new file
    bool fCompressed = false;
    bool fReplace = false;
    std::ofstream fOut;
    std::unique_ptr<TTextDeflater> fDeflater;
    bool fFailed = false;
    std::exception_ptr fFailure; // the compressed form's error, raised as it is
};

} // namespace kq
