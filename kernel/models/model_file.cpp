#include "kernel/models/model_file.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/files/binary_filer.h"
#include "kernel/script/interpreter.h"
#include "kernel/settings/paths.h"

namespace kq {

std::unique_ptr<TFile> gFile = std::make_unique<TFile>();

namespace {

void ReportError(const std::string& text) {
    if (gInterpreter != nullptr) gInterpreter->ReportError(text);
}

// The binary writer's error ("Can not write file") with the file and the system's reason, when the
// failed step gave one.
[[noreturn]] void RaiseNamingTheFile(const std::runtime_error& error, const std::string& path) {
    const int reason = errno;
    throw EInOutError(std::string(error.what()) + " '" + path + "'" + (reason != 0 ? ": " + SystemErrorText(reason) : ""));
}

// Lines move to the new file in pieces of this size (see the header): large enough that the writes
// cost little each, small enough that the buffer stays in the second-level cache.
constexpr std::size_t kSpillSize = std::size_t{512} << 10;

} // namespace

TFile::TFile() {
    Lines.SpillTo(*this, kSpillSize);
}

TFile::~TFile() {
    try {
        mTextFile.Close();
    } catch (const EInOutError&) {
    }
}

void TFile::ReportFileError(const std::string& caller, int code) {
    if (code != kFileErrorNone) ReportError(caller + " " + GetLangText(kEndOfFileText + code));
}

bool TFile::CheckOpen(const std::string& caller) const {
    if (Mode != kFileModeNone) return true;
    ReportFileError(caller, kFileErrorNoFile);
    return false;
}

bool TFile::CheckOpenText(const std::string& caller) const {
    if (Mode == kFileModeText) return true;
    ReportFileError(caller, Mode == kFileModeNone ? kFileErrorNoFile : kFileErrorNotText);
    return false;
}

void TFile::CloseInternal(bool keepLines) {
    if (Mode == kFileModeText) {
        mTextFile.Close();
        if (keepLines)
            AppendBufferedLines();
        else
            DropBufferedLines();
    } else if (Mode == kFileModeBinary) {
        Writer.reset(); // abandons the temporary file; the target stays as it was
    }
}

void TFile::AppendBufferedLines() {
    if (mAppend.Started() || !Lines.empty() || mReplace) {
        try {
            mAppend.Finish(ResolvePath(FileName), Compressed, Lines.Bytes(), mReplace);
        } catch (...) {
            DropBufferedLines();
            RemoveIfMadeEmpty();
            throw;
        }
    }
    DropBufferedLines();
    mMadeByOpen = false;
}

void TFile::DropBufferedLines() {
    Lines.clear();
    mAppend.Abandon();
    mReplace = false;
}

// A clear that waits for the lines is carried out on disk now: the file is replaced by an empty one.
void TFile::ClearNow() {
    if (!mReplace) return;
    const std::string target = ResolvePath(FileName);
    if (!ReplaceFileWith(target, {}))
        throw EInOutError("Cannot write the file '" + target + "': " + SystemErrorText(errno));
    mReplace = false;
}

// A file that OpenFile made and nothing has been written to goes again, so that a save that fails or
// is cut short leaves no file where there was none.
void TFile::RemoveIfMadeEmpty() {
    if (!std::exchange(mMadeByOpen, false)) return;
    // A link to the file stays: the file it leads to goes.
    const std::string made = FollowLinks(ResolvePath(FileName));
    std::error_code error;
    if (!made.empty() && std::filesystem::file_size(made, error) == 0 && !error) std::filesystem::remove(made, error);
}

bool TFile::TakeLines(std::string_view bytes) {
    if (Mode != kFileModeText) return false;
    const bool first = !mAppend.Started();
    if (first && !mAppend.Start(ResolvePath(FileName), Compressed)) return false;
    mAppend.Write(bytes);
    // Lines that cannot move at all wait for the close in the buffer.
    if (!first || !mAppend.Failed()) return true;
    mAppend.Abandon();
    return false;
}

void TFile::OpenWriter(const std::string& fileName) {
    Writer = std::make_unique<TKQScriptWriter>(*gInterpreter);
    Writer->Open(ResolvePath(fileName));
}

void TFile::CloseForSwitch() {
    try {
        CloseInternal(true);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    Mode = kFileModeNone;
}

void TFile::OpenFile(const std::string& fileName) {
    CloseForSwitch();
    FileName = fileName;
    mTextFile.Assign(ResolvePath(fileName));
    std::error_code error;
    mMadeByOpen = !std::filesystem::exists(mTextFile.Name(), error);
    mTextFile.CreateIfMissing();
    mTextFile.Reset();
    Mode = kFileModeText;
    Lines.SpillTo(*this, kSpillSize);
}

void TFile::StartFileSave(const std::string& fileName) {
    CloseForSwitch();
    errno = 0;
    try {
        OpenWriter(fileName);
    } catch (const std::runtime_error& error) {
        Writer.reset();
        FileName.clear();
        // Raised on, to be reported by the built-in: a writer that failed in silence would let the
        // script go on as if the model were being saved.
        RaiseNamingTheFile(error, ResolvePath(fileName));
    }
    FileName = fileName;
    Mode = kFileModeBinary;
}

bool TFile::AppendFile(const std::string& caller) {
    if (!CheckOpenText(caller)) return false;
    ClearNow();
    mTextFile.Append();
    return true;
}

bool TFile::ResetFile(const std::string& caller) {
    if (!CheckOpenText(caller)) return false;
    ClearNow();
    mTextFile.Reset();
    return true;
}

void TFile::CloseFile() {
    const std::uint8_t mode = std::exchange(Mode, kFileModeNone);
    if (mode == kFileModeText) {
        mTextFile.Close();
        AppendBufferedLines();
    } else if (mode == kFileModeBinary) {
        const std::unique_ptr<TKQScriptWriter> writer = std::move(Writer);
        errno = 0;
        try {
            writer->Finish();
        } catch (const std::runtime_error& error) {
            RaiseNamingTheFile(error, ResolvePath(FileName));
        }
    }
}

bool TFile::ClearFile(const std::string& caller) {
    if (Mode == kFileModeText) {
        mTextFile.Close();
        DropBufferedLines();
        RemoveIfMadeEmpty();
        mReplace = true;
        Lines.SpillTo(*this, kSpillSize);
        return true;
    }
    if (Mode == kFileModeNone) {
        ReportFileError(caller, kFileErrorNoFile);
        return false;
    }
    Writer.reset();
    try {
        OpenWriter(FileName);
        return true;
    } catch (const std::exception&) {
        Writer.reset();
        Mode = kFileModeNone;
        ReportFileError(caller, kFileErrorNoRestart);
        return false;
    }
}

int TFile::MoveTo(int n) {
    ClearNow();
    mTextFile.Assign(ResolvePath(FileName));
    mTextFile.Reset();
    return 1 + mTextFile.SkipLines(n - 1);
}

bool TFile::EraseFile(const std::string& caller) {
    if (!CheckOpen(caller)) return false;
    const std::uint8_t mode = Mode;
    CloseInternal(false);
    Mode = kFileModeNone;
    if (mode != kFileModeText) return true;
    mMadeByOpen = false;
    std::error_code error;
    if (!std::filesystem::remove(mTextFile.Name(), error) && error)
        throw EInOutError("Cannot delete the file '" + mTextFile.Name() + "'");
    return true;
}

void TFile::RenameFile(const std::string& newName) {
    if (Mode == kFileModeText) {
        mTextFile.RenameTo(ResolvePath(newName));
    } else if (Mode == kFileModeBinary && !newName.empty()) {
        Writer->SetTargetName(ResolvePath(newName));
    } else {
        return;
    }
    // The file now lives under the new name: reset, append and close after a rename must reach it,
    // not the name that no longer exists.
    FileName = newName;
}

void TFile::WriteText(std::string text) {
    if (Mode == kFileModeText)
        Lines.push_back(text);
    else if (Mode == kFileModeBinary)
        Writer->WriteScriptText(text);
}

void TFile::WriteNumber(long double value) {
    if (Mode == kFileModeText)
        Lines.push_back(FormatShortest(value));
    else if (Mode == kFileModeBinary)
        Writer->WriteTaggedFloat(value);
}

bool TFile::ReadText(const std::string& caller, std::string& line) {
    if (!CheckOpenText(caller)) return false;
    line = mTextFile.Eof() ? GetLangText(kEndOfFileText) : mTextFile.ReadLine();
    return true;
}

bool TFile::ReadDataLine(const std::string& caller, std::string& line) {
    if (!CheckOpenText(caller) || mTextFile.Eof()) return false;
    line = mTextFile.ReadLine();
    return true;
}

} // namespace kq
