#include "kernel/files/replacing_append.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>

#include "kernel/base/general_routines.h"
#include "kernel/files/binary_filer.h"
#include "kernel/files/compression.h"
#include "kernel/files/text_file.h"

namespace kq {

namespace {

constexpr int kMaxNameTries = 100;

} // namespace

bool TReplacingAppend::TFileState::operator==(const TFileState& other) const {
    return Exists == other.Exists && Device == other.Device && Inode == other.Inode && Size == other.Size &&
           Modified.tv_sec == other.Modified.tv_sec && Modified.tv_nsec == other.Modified.tv_nsec;
}

TReplacingAppend::TFileState TReplacingAppend::StateOf(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return {};
    return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

TReplacingAppend::TReplacingAppend() = default;

TReplacingAppend::~TReplacingAppend() {
    Abandon();
}

bool TReplacingAppend::Start(const std::string& target, bool compressed, bool replace) {
    Abandon();
    // The new file lives while the lines are written, and other writers of the target (a copy over
    // it, say) use TempNameBeside for a moment: a name of its own keeps them apart.
    const std::string base = TempNameBeside(target) + "-";
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const std::string temp = base + std::to_string(n);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return Begin(target, compressed, replace, temp);
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool TReplacingAppend::Begin(const std::string& target, bool compressed, bool replace, const std::string& temp) {
    const TFileState state = StateOf(target);
    // A target that is missing or replaced gives an empty new file, whatever an earlier run left
    // under its name.
    const bool copy = state.Exists && !replace;
    const bool copied = !copy || CopyFileBuffered(target, temp);
    if (copied) fOut.open(temp, std::ios::binary | (copy ? std::ios::app | std::ios::ate : std::ios::trunc));
    if (!copied || !fOut) {
        fOut.close();
        std::error_code error;
        std::filesystem::remove(temp, error);
        return false;
    }
    fStarted = true;
    fTarget = target;
    fTemp = temp;
    fCopied = state;
    fCopiedSize = static_cast<std::size_t>(fOut.tellp());
    fCompressed = compressed;
    fReplace = replace;
    return true;
}

// The compressed form begins with the first line: without lines nothing is written, not even the
// marker.
void TReplacingAppend::Write(std::string_view bytes) {
    if (fFailed || bytes.empty()) return;
    try {
        if (fCompressed && !fDeflater) fDeflater = std::make_unique<TTextDeflater>(fOut);
        if (fDeflater)
            fDeflater->AddText(bytes);
        else
            fOut.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        fFailed = !fOut;
    } catch (...) {
        fFailure = std::current_exception();
        fFailed = true;
    }
}

bool TReplacingAppend::Close() {
    if (fDeflater && !fFailed) {
        try {
            fDeflater->Finish();
        } catch (...) {
            fFailure = std::current_exception();
            fFailed = true;
        }
    }
    fDeflater.reset();
    fOut.close();
    fFailed = fFailed || fOut.fail();
    return !fFailed;
}

std::string TReplacingAppend::ReadBack() {
    if (!Close()) return {};
    std::ifstream in(fTemp, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(fCopiedSize));
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fFailed = in.bad();
    // The lines were written here in full, so no limit of a script text applies to them.
    return fCompressed && !fFailed && !bytes.empty() ? DecompressText(bytes, bytes.max_size()) : bytes;
}

void TReplacingAppend::Finish(const std::string& target, bool compressed, std::string_view rest, bool replace) {
    try {
        if (fStarted && !fFailed &&
            (target != fTarget || compressed != fCompressed || replace != fReplace ||
             !(StateOf(target) == fCopied))) {
            const std::string fed = ReadBack();
            if (fFailed) Fail(target);
            Abandon();
            if (!Begin(target, compressed, replace, TempNameBeside(target))) Fail(target);
            Write(fed);
        }
        if (!fStarted && !Begin(target, compressed, replace, TempNameBeside(target))) Fail(target);
        Write(rest);
        if (!Close() || !MoveReplacing(fTemp, target)) Fail(target);
        fStarted = false;
    } catch (...) {
        Abandon();
        throw;
    }
}

void TReplacingAppend::Fail(const std::string& target) {
    const std::exception_ptr failure = fFailure;
    Abandon();
    if (failure) std::rethrow_exception(failure);
    throw EInOutError("Cannot write the file '" + target + "'");
}

void TReplacingAppend::Abandon() {
    fDeflater.reset();
    fOut.close();
    fOut.clear();
    if (fStarted) {
        std::error_code error;
        std::filesystem::remove(fTemp, error);
    }
    fStarted = false;
    fFailed = false;
    fFailure = nullptr;
}

} // namespace kq
