#pragma once
// Loading of Q7 Script files in any of their three forms: the binary script form (run section by
// section straight from its call trees), the compressed text form and plain text (both handed to
// the interpreter as text).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/files/binary_filer.h"
#include "kernel/script/binary_script.h"
#include "kernel/script/file_site.h"
#include "kernel/script/script_node.h"

namespace kq {

class TInterpreter;
class TKeptStatementTrees;

// The most nodes one statement of a binary file may build.
inline constexpr std::size_t kMaxStatementNodes = std::size_t{1} << 20;
// The largest uncompressed trailer a reader accepts.
inline constexpr std::uint64_t kMaxTrailerContent = std::uint64_t{64} << 20;

// Called with the tree of each sound statement; the reader frees the tree afterwards.
using TStatementHandler = std::function<void(TScriptNode* tree)>;

class TKQScriptReader : public TKQReader {
public:
    // Interpreter resolves the function names and receives the error reports.
    explicit TKQScriptReader(TInterpreter& interpreter) : mInterpreter(interpreter) {}

    void Reset() override;

    // Opens FileName and tells its form: true for the binary form, whose trailer is then read,
    // false for text. Raises "Can not open file" or, for a damaged binary file, "Invalid file
    // format" (and the filer's other errors).
    bool Open(const std::string& fileName);
    void ReadTrailer();
    // The whole file as one text; the compressed text form comes back decompressed.
    std::string ReadText();
    // The same without a copy: the text lies in Bytes as read, or in Decompressed (Bytes then freed).
    std::string_view ReadText(std::unique_ptr<char[]>& bytes, std::string& decompressed);

    // Reads the statements of the open binary file, of all sections or of those named
    // SectionName (ignoring ASCII case; empty for all), and hands each statement's tree to
    // Handler. A statement naming an unknown function or passing a wrong number of parameters is
    // reported and skipped, and so is one naming a variable that does not exist. Damaged data
    // raises the filer's errors.
    void ReadSections(const std::string& sectionName, const TStatementHandler& handler);

    // Runs the statements of the open binary file, of all sections or of those named SectionName,
    // each through the interpreter's guarded evaluation; the last one's number and text.
    long double ExecuteSections(const std::string& sectionName, std::string& resultText);
    // Loads and runs the file FileName: a binary file section by section, text through the
    // interpreter. A file that cannot be opened, or a binary file damaged in its header or trailer,
    // runs nothing and is reported, naming the file and the reason; later failures pass on. The
    // reader is reset at the end.
    long double ExecuteFile(const std::string& fileName, const std::string& sectionName,
                            std::string& resultText);

    bool IsBinary() const { return mIsBinary; }
    const TInfoList& Sections() const { return mSections; }
    const TInfoList& Functions() const { return mFunctions; }
    const TSizeList& Sizes() const { return mSizes; }
    std::uint32_t EndMarker() const { return mEndMarker; }
    std::uint32_t TrailerOffset() const { return ReadLE32(mHeader.data() + kHeaderTrailerOffset); }
    std::uint32_t SectionOffset(int index) const {
        return static_cast<std::uint32_t>(mSections[index].Value);
    }

private:
    // Whether the open text file holds the compressed text form; the file is left at its start.
    bool StartsCompressed();
    // Whether the open text file begins as a DXF drawing does; the file is left at its start.
    bool StartsAsDrawing();
    // Runs the open file of the compressed text form.
    long double ExecuteCompressedText(const std::string& sectionName);
    std::size_t ReadTextPiece(char* into, std::size_t room);
    // What made the statement being read unfit to run; only the first is kept.
    struct TReadError {
        enum class Kind { None, ParamCount, UnknownFunction } Kind = Kind::None;
        int Id = 0;
        int Count = 0;
        int Index = 0; // function-name index of an unknown function
    };

    void ReadSectionTable(std::uint32_t trailerOffset);
    void ReadFunctionTable();
    void CheckTrailerSize() const;
    void ReadSectionsKeeping(const std::string& sectionName, const TStatementHandler& handler,
                             TKeptStatementTrees* kept);
    // Reads the record at Offset of Size compressed bytes with Key and hands its statements on;
    // with Kept, the trees of repeated statements are kept and handed on again.
    void ReadSectionRecord(std::uint32_t offset, std::uint32_t size, std::uint32_t key,
                           const TStatementHandler& handler, TKeptStatementTrees* kept);
    // The kept tree of the statement at the read position, which it then passes; nullptr when none.
    PScriptNode FindKept(TKeptStatementTrees& kept);
    // Reads one tree whose first token is Token; nullptr when an error was recorded.
    PScriptNode ReadStatement(std::uint8_t token);
    // One token: a constant or a call node (when Build and it resolves), with the count of the
    // parameters that follow it.
    PScriptNode ReadToken(std::uint8_t token, bool build, int& paramCount);
    PScriptNode ReadConstant(std::uint8_t tag, bool build);
    long double ReadTaggedNumber(std::uint8_t tag);
    std::size_t ReadTextLength(std::uint8_t tag);
    int ReadCallIndex(std::uint8_t token);
    // The call node of function-name index Index with Count parameters, or nullptr with an error.
    PScriptNode ResolveCall(int index, int count);
    PScriptNode ResolveVariable(int index, int count);
    void ReportReadError() const;
    void AdvanceProgress();

    TInterpreter& mInterpreter;
    TInfoList mSections; // name and file offset
    // Name and resolution: 0 not yet, above 0 the function id, below 0 unknown; variables (their
    // names marked) are looked up anew each time.
    TInfoList mFunctions;
    TSizeList mSizes;
    std::array<std::uint8_t, kScriptHeaderSize> mHeader{};
    std::uint32_t mEndMarker = 0;
    bool mIsBinary = false;
    TReadError mError;
    TFileSite mSite; // the statement being run, while ExecuteFile runs the file
};

} // namespace kq
