#include "kernel/files/replacing_append.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <sstream>

#include "kernel/files/binary_filer.h"
#include "kernel/files/compression.h"
#include "kernel/files/text_file.h"

namespace kq {

namespace {

// Bytes in the compressed text form; without bytes nothing, not even the marker.
std::string Deflated(std::string_view bytes) {
    if (bytes.empty()) return {};
    std::ostringstream out;
    TTextDeflater deflater(out);
    deflater.AddText(bytes);
    deflater.Finish();
    return std::move(out).str();
}

} // namespace

TReplacingAppend::TReplacingAppend() = default;

TReplacingAppend::~TReplacingAppend() {
    Abandon();
}

bool TReplacingAppend::Start(const std::string& target, bool compressed) {
    Abandon();
    std::string temp;
    const int handle = CreateTempBeside(target, temp);
    if (handle < 0) return false;
    fOut.open(temp, std::ios::binary | std::ios::trunc);
    fStarted = true;
    fTemp = temp;
    fTempHandle = handle;
    fCompressed = compressed;
    if (fOut) return true;
    Abandon();
    return false;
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
        if (!fOut) {
            fFailed = true;
            fError = errno;
        }
    } catch (const std::exception& error) {
        NoteFailure(error);
    }
}

void TReplacingAppend::NoteFailure(const std::exception& error) {
    fFailed = true;
    fError = errno;
    fFailureText = error.what();
}

bool TReplacingAppend::Close() {
    if (fDeflater && !fFailed) {
        try {
            fDeflater->Finish();
        } catch (const std::exception& error) {
            NoteFailure(error);
        }
    }
    fDeflater.reset();
    errno = 0;
    fOut.close();
    if (!fFailed && (fOut.fail() || ::fsync(fTempHandle) != 0)) {
        fFailed = true;
        fError = errno;
    }
    return !fFailed;
}

std::string TReplacingAppend::ReadBack() {
    if (!Close()) return {};
    std::ifstream in(fTemp, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        fFailed = true;
        fError = errno;
    }
    // The lines were written here in full, so no limit of a script text applies to them.
    return fCompressed && !fFailed && !bytes.empty() ? DecompressText(bytes, bytes.max_size()) : bytes;
}

void TReplacingAppend::Finish(const std::string& target, bool compressed, std::string_view rest, bool replace) {
    try {
        if (!fStarted) {
            const std::string bytes = compressed ? Deflated(rest) : std::string(rest);
            const bool done = replace ? ReplaceFileWith(target, bytes) : bytes.empty() || AppendToFile(target, bytes);
            if (!done) Fail(target, errno);
            return;
        }
        if (compressed != fCompressed) { // the form was changed after the first lines were fed
            const std::string fed = ReadBack();
            if (fFailed) Fail(target, fError);
            if (!Start(target, compressed)) Fail(target, errno);
            Write(fed);
        }
        Write(rest);
        if (!Close()) Fail(target, fError);
        if (replace ? !MoveReplacing(fTemp, target) : !AppendFileToFile(target, fTemp)) Fail(target, errno);
        // Under that name there may be another process's file now.
        if (replace) fTemp.clear();
        Abandon();
    } catch (...) {
        Abandon();
        throw;
    }
}

// The system's reason, or the compressed form's own text when the system gave none.
void TReplacingAppend::Fail(const std::string& target, int error) {
    const std::string reason = error != 0 ? SystemErrorText(error) : fFailureText;
    Abandon();
    throw EInOutError("Cannot write the file '" + target + "'" + (reason.empty() ? "" : ": " + reason));
}

void TReplacingAppend::Abandon() {
    fDeflater.reset();
    fOut.close();
    fOut.clear();
    if (fStarted && !fTemp.empty()) std::remove(fTemp.c_str());
    if (fTempHandle >= 0) ::close(fTempHandle);
    fTempHandle = -1;
    fTemp.clear();
    fStarted = false;
    fFailed = false;
    fError = 0;
    fFailureText.clear();
}

} // namespace kq
