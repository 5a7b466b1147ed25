/*
 * Keeps one file at a time open for the script, in text or binary mode. Text output collects in
 * Lines and reaches the disk on closing, while binary output goes through Writer and is completed
 * by Finish. Mode tells which of the two is in use, so opening another file first goes through
 * CloseForSwitch. Calls in the wrong mode are reported to the interpreter, whereas a failed disk
 * write on CloseFile throws.
 */
#include "kernel/model_file.h"

#include <filesystem>
#include <fstream>
#include <utility>

#include "kernel/binary_filer.h"
#include "kernel/compression.h"
#include "kernel/general_routines.h"
#include "kernel/interpreter.h"
#include "kernel/lang_texts.h"
#include "kernel/number_text.h"
#include "kernel/paths.h"

namespace kq {

std::unique_ptr<TFile> gFile = std::make_unique<TFile>();

namespace {

void ReportError(const std::string& text) {
    if (gInterpreter != nullptr) gInterpreter->ReportError(text);
}

void WriteLines(std::ostream& out, const TTextLines& lines, bool compressed) {
    if (compressed) {
        CompressStringListToFile(out, lines);
        return;
    }
    out.write(lines.Bytes().data(), static_cast<std::streamsize>(lines.Bytes().size()));
}

// Target with Lines appended: the whole new file is written beside it and renamed over it.
void AppendLinesReplacing(const std::string& target, const TTextLines& lines, bool compressed) {
    const std::string temp = TempNameBeside(target);
    std::error_code error;
    // A missing target counts as copied: the stream opened for appending below then creates the
    // temporary file itself.
    const bool copied = !std::filesystem::exists(target, error) || CopyFileBuffered(target, temp);
    bool ok = copied;
    if (ok) {
        std::ofstream out(temp, std::ios::binary | std::ios::app);
        WriteLines(out, lines, compressed);
        // Closed before the test, because buffered bytes may fail to reach the disk only at this
        // point.
        out.close();
        ok = !out.fail();
    }
    if (ok && MoveReplacing(temp, target)) return;
    std::filesystem::remove(temp, error);
    throw EInOutError("Cannot write the file '" + target + "'");
}

} // namespace

// Lines still buffered are not written here; CloseFile does that. The exception is swallowed
// because one that leaves a destructor ends the program.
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
        if (keepLines) AppendBufferedLines();
        Lines.clear();
    } else if (Mode == kFileModeBinary) {
        Writer.reset(); // abandons the temporary file; the target stays as it was
    }
}

void TFile::AppendBufferedLines() {
    // Lines is emptied before the write, so after a failure a later close does not try the same
    // lines again.
    const TTextLines lines = std::exchange(Lines, {});
    if (!lines.empty()) AppendLinesReplacing(ResolvePath(FileName), lines, Compressed);
}

void TFile::OpenWriter(const std::string& fileName) {
    Writer = std::make_unique<TKQScriptWriter>(*gInterpreter);
    Writer->Open(ResolvePath(fileName));
}

void TFile::CloseForSwitch() {
    try {
        // A failure to save the former file is reported instead of thrown, so that the new one
        // still gets opened.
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
    mTextFile.CreateIfMissing();
    mTextFile.Reset();
    // Set last: if creating or opening the file throws, Mode stays at none from CloseForSwitch.
    Mode = kFileModeText;
}

void TFile::StartFileSave(const std::string& fileName) {
    CloseForSwitch();
    try {
        OpenWriter(fileName);
    } catch (...) {
        Writer.reset();
        FileName.clear();
        throw;
    }
    FileName = fileName;
    Mode = kFileModeBinary;
}

bool TFile::AppendFile(const std::string& caller) {
    if (!CheckOpenText(caller)) return false;
    mTextFile.Append();
    return true;
}

bool TFile::ResetFile(const std::string& caller) {
    if (!CheckOpenText(caller)) return false;
    mTextFile.Reset();
    return true;
}

void TFile::CloseFile() {
    // Mode is cleared before anything is written, so an exception from the steps below leaves no
    // file marked as open.
    const std::uint8_t mode = std::exchange(Mode, kFileModeNone);
    if (mode == kFileModeText) {
        mTextFile.Close();
        AppendBufferedLines();
    } else if (mode == kFileModeBinary) {
        // The local owner destroys the writer even when Finish throws.
        const std::unique_ptr<TKQScriptWriter> writer = std::move(Writer);
        writer->Finish();
    }
}

bool TFile::ClearFile(const std::string& caller) {
    if (Mode == kFileModeText) {
        mTextFile.Rewrite();
        Lines.clear();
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
    // Starts again from the top of the file. N counts from 1, so MoveTo(1) skips no line.
    mTextFile.Assign(ResolvePath(FileName));
    mTextFile.Reset();
    return 1 + mTextFile.SkipLines(n - 1);
}

bool TFile::EraseFile(const std::string& caller) {
    if (!CheckOpen(caller)) return false;
    const std::uint8_t mode = Mode;
    // Buffered lines are discarded, since writing them would bring back the file that is about to
    // be deleted.
    CloseInternal(false);
    Mode = kFileModeNone;
    if (mode != kFileModeText) return true;
    std::error_code error;
    // A file that is already gone gives false without an error code and counts as erased.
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
    // Reached only when the rename succeeded. Buffered lines are written to the path of FileName
    // on closing, so they follow the file to its new name.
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
    // At the end of the file the caller gets the language's end-of-file text as the line, and the
    // result is still true.
    line = mTextFile.Eof() ? GetLangText(kEndOfFileText) : mTextFile.ReadLine();
    return true;
}

long double TFile::ReadNumber(const std::string& caller) {
    if (!CheckOpenText(caller) || mTextFile.Eof()) return 0;
    long double value = 0;
    // The qualifier is needed because this member hides the free function of the same name.
    return kq::ReadNumber(mTextFile.ReadLine(), value) ? value : 0;
}

} // namespace kq
