#pragma once
// The program's one current file, gFile: no file, a text file whose written lines wait in a buffer
// until the file is closed, or a binary script file written through a script writer. The file
// built-ins read and write through it.
//
// Buffered lines belong to the text file they were written for: a close appends them to that file,
// a switch to another file (OpenFile, StartFileSave) appends them first, and erasing or clearing the
// file drops them. So the buffer is empty whenever no text file is open. The lines are appended at
// the file's end in place, in one write under a lock of the file, so that several processes appending
// to one file all arrive, and a failed append leaves the file as it was (kernel/files/replacing_append.h).
// Clearing a file leaves it on disk as it is: the lines written after the clear are written beside it
// and take its place when they are complete, and only a step that reads or appends to the file itself
// first puts an empty file in its place. So a save that fails or is killed leaves the saved file
// whole, and a file that OpenFile made for a save that fails goes again. Once the buffer holds
// kSpillSize bytes, the hidden file beside the target is begun and the lines move there in pieces of
// about that size while more are written: a saved model of millions of lines then stays in the cache
// on its way to the file.
//
// Operating-system failures raise EInOutError (kernel/files/text_file.h) or the binary writer's errors;
// the file errors of the checks are reported with the caller's name.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/files/replacing_append.h"
#include "kernel/files/text_file.h"
#include "kernel/files/text_lines.h"
#include "kernel/script/binary_script.h"

namespace kq {

struct TAtom;

enum : std::uint8_t { kFileModeNone = 0, kFileModeText = 1, kFileModeBinary = 2 };

// File errors and their language texts (9402 + code).
enum : int {
    kFileErrorNone = 0,
    kFileErrorNoFile = 1,    // no file is open
    kFileErrorNotText = 2,   // the open file is not a text file
    kFileErrorNotBinary = 3, // the open file is not a binary script file
    kFileErrorNoRestart = 4, // the binary script file could not be started again
};

// The result text of ReadText at the end of the file.
inline constexpr int kEndOfFileText = 9402;

class TFile final : private TLineSink {
public:
    TFile();
    // A text file is closed without its buffered lines; a binary file is abandoned.
    ~TFile();
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Reports Caller, a blank and the language text of Code; nothing for code 0.
    static void ReportFileError(const std::string& caller, int code);
    // Mode 1 or 2; else file error 1.
    bool CheckOpen(const std::string& caller) const;
    // Mode 1; else file error 1 (mode 0) or 2 (mode 2).
    bool CheckOpenText(const std::string& caller) const;

    // Closes the current file, creates FileName when missing and opens it for reading: mode 1.
    void OpenFile(const std::string& fileName);
    // Closes the current file and opens a script writer on FileName: mode 2. When the writer
    // cannot be opened the mode stays 0, FileName is cleared and the error raised.
    void StartFileSave(const std::string& fileName);
    // Text file: reopen for appending, or for reading at the first line.
    bool AppendFile(const std::string& caller);
    bool ResetFile(const std::string& caller);
    // Text file: appends the buffered lines (compressed when Compressed is set) and closes it.
    // Binary file: finishes the script file and frees the writer. Mode 0 afterwards.
    void CloseFile();
    // Text file: emptied (see above), buffer emptied. Binary file: started again under
    // FileName (file error 4 and mode 0 when that fails). No file: file error 1.
    bool ClearFile(const std::string& caller);
    // Reopens the text file for reading and drops up to N - 1 lines; 1 + the number dropped.
    int MoveTo(int n);
    // Text file: closed without its buffered lines and deleted. Binary file: abandoned, nothing is
    // written under its name. No file: file error 1. Mode 0 afterwards.
    bool EraseFile(const std::string& caller);
    // Text file: renamed on disk (refused when NewName exists). Binary file: finished under NewName
    // (an empty NewName changes nothing). FileName follows.
    void RenameFile(const std::string& newName);

    // Mode 1: one line for the buffer; mode 2: the statements of Text for the writer; mode 0: nothing.
    void WriteText(std::string text);
    // The number as one line (shortest form), or as one tagged number in mode 2.
    void WriteNumber(long double value);
    // Text file: the next line, or language text 9402 at the end; false after a file error.
    bool ReadText(const std::string& caller, std::string& line);
    // Text file: the next line; false at the end of the file and after a file error.
    bool ReadDataLine(const std::string& caller, std::string& line);

    // Saving (kernel/models/model_writer.cpp): statements that rebuild the model when the file runs, as
    // text lines in mode 1 and as call trees in mode 2.
    // The whole model file of the model atom Atom, as text lines or as call trees; mode 0: nothing.
    void SaveModel(TAtom* atom, bool intermediate);
    // The model file: optional first lines, resources, every atom under Atom with its connections
    // and events, the experiment settings. Intermediate marks a save in the middle of a run.
    void WriteModel(TAtom* atom, bool intermediate);
    // The statements that create and set up one atom, its connections, its pending events. Nothing
    // in mode 0.
    void SaveAtom(TAtom* atom);
    void SaveAtomConnect(TAtom* atom);
    void SaveAtomEvents(TAtom* atom);
    // The tables and attributes of the experiment atom; nothing without one.
    void SaveExperimentSettings();
    // The waiting statements; file error 1 in mode 0.
    void SaveWait(const std::string& caller);
    // The closing statement "int007;"; file error 1 in mode 0.
    void SaveFinish(const std::string& caller);
    // Writes nothing; kept for the obsolete built-in SaveInit.
    void SaveInit() {}

    std::uint8_t Mode = kFileModeNone;
    std::string FileName; // as the script gave it; the handle and the writer use its resolved path
    TTextLines Lines;
    bool Compressed = false;
    bool Intermediate = false; // the model being written is saved in the middle of a run
    std::unique_ptr<TKQScriptWriter> Writer;

private:
    // Closes the file for a switch to another one: a text file gets its buffered lines when
    // KeepLines is set, else they are dropped; a binary file is abandoned. The mode stays.
    void CloseInternal(bool keepLines);
    // CloseInternal keeping the lines, its failure reported; mode 0.
    void CloseForSwitch();
    void AppendBufferedLines();
    void DropBufferedLines();
    // A clear that waits for the lines is carried out on disk now.
    void ClearNow();
    void RemoveIfMadeEmpty();
    bool TakeLines(std::string_view bytes) override;
    void OpenWriter(const std::string& fileName);

    TTextFile mTextFile;
    TReplacingAppend mAppend;
    bool mReplace = false;    // cleared: the appended lines replace the file's content
    bool mMadeByOpen = false; // OpenFile made the file, and no line has reached it yet
};

// The one current file of the program.
extern std::unique_ptr<TFile> gFile;

} // namespace kq
