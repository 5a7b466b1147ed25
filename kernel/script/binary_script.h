#pragma once
// The binary script form of Q7 Script files. Every statement is stored compiled, as its call tree
// written depth first; function names stand once in a table at the end of the file; each named
// section of the script is one record of the binary filer.
//
// File layout: a plain 24-byte header (signature, trailer offset, check value), the section
// records from offset 24 on, and the trailer record (section table, size list, function-name
// table, end marker). A tree token is 1..239 (a call of that function-name index), 240 (a call,
// 16-bit index), 241 (a call of index 240 + the next byte), each followed by the parameter count
// byte and the parameters, or a tagged value (243..255) for a constant. A script variable or named
// constant is a call without parameters of a table entry that holds kVariableMarker and its name:
// the reader looks the variable up when it reads the statement, as the compiler does.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/files/binary_filer.h"
#include "kernel/script/script_node.h"

namespace kq {

class TInterpreter;

inline constexpr std::size_t kScriptHeaderSize = 24;
inline constexpr std::size_t kScriptSignatureSize = 12;
inline constexpr std::array<std::uint8_t, kScriptSignatureSize> kScriptSignature{
    0x00, 'K', 'Q', 0xEC, 0x08, 0x08, 0x08, 0x08, 0x1A, 0x48, 0x45, 0x00};
inline constexpr std::size_t kHeaderTrailerOffset = 16;
inline constexpr std::size_t kHeaderCheckValue = 20;
inline constexpr std::uint32_t kScriptEndMarker = 0x00010104;
// The first character of a function-name entry that names a script variable.
inline constexpr char kVariableMarker = '\x01';

// Tree tokens besides the direct indexes 1..239 and the tagged values.
enum : std::uint8_t {
    kTokenEnd = 0,
    kTokenLastDirectCall = 239,
    kTokenWideCall = 240, // 16-bit index
    kTokenHighCall = 241, // index 240 + the next byte
    kTokenInvalid = 242,
};

// The deepest call tree the form holds (the root has depth 1); reader and evaluator recurse
// over trees, so a file must not be able to demand more.
inline constexpr int kMaxTreeDepth = 1000;

// The start key of the scramble of section I: the seed rotated right by 2*I bits.
std::uint32_t SectionKey(int index);

// The check value of header bytes 20..23: CRC-32 of header bytes 0..19 (signature, reserved,
// trailer offset) followed by the file length as 8 little-endian bytes.
std::uint32_t ScriptCheckValue(const std::uint8_t* header, std::uint64_t fileLength);

// The 32-bit little-endian value at Bytes.
std::uint32_t ReadLE32(const std::uint8_t* bytes);

class TKQScriptWriter : public TKQWriter {
public:
    // Interpreter compiles the statements and names the functions.
    explicit TKQScriptWriter(TInterpreter& interpreter) : mInterpreter(interpreter) {}

    // Cuts Text into statements and section headers and writes them in text order.
    void WriteScriptText(std::string_view text);
    // Prepares and compiles one statement and writes its tree. A statement that does not compile,
    // or whose calls nest deeper than kMaxTreeDepth, is reported and left out.
    void WriteStatement(std::string text);
    // One tree, depth first. A call without a function writes nothing.
    void WriteNode(const TScriptNode* node);
    // The call token of FunctionId (its function-name index, entered at first use) and the
    // parameter count byte.
    void WriteCall(int functionId, int paramCount);
    // The same for the function named Name (the saved statements' own names): each name is looked
    // up once while no function is registered, replaced or removed.
    void WriteNamedCall(std::string_view name, int paramCount);
    // Ends the current section and starts the one named Name.
    void BeginSection(std::string_view name);
    // Writes the trailer and the header and puts the file in place. Nothing when no file is open.
    void Finish();

    void Reset() override;

protected:
    // Reserves the header's 24 bytes at the start of the file.
    void AllocateBuffers() override;

private:
    // Index in the one-, two- or three-byte form, then the parameter count byte.
    void WriteCallToken(int index, int paramCount);
    void WriteVariable(const std::string& name);
    std::uint32_t FileOffset() const;
    void PutHeaderValue(std::size_t offset, std::uint32_t value);
    void WriteTrailer();
    // Reports a tree deeper than the form holds; false when it fits.
    bool RefuseTooDeep(const TScriptNode* tree);

    // A function id found by name, kept in a slot chosen by the name's address: the saved statements
    // name their calls by literals, so a name mostly comes back at the same address.
    struct TNamedId {
        const char* At = nullptr;
        std::string Name;
        std::uint64_t NameEdits = 0;
        int FunctionId = 0;
    };
    static constexpr std::size_t kNamedIdSlots = 128;

    TInterpreter& mInterpreter;
    std::array<TNamedId, kNamedIdSlots> mNamedIds;
    TInfoList mSections;         // name and file offset
    TSizeList mSizes;            // uncompressed length of each section's record
    TInfoList mFunctions;        // name and function id, in order of first use
    std::vector<int> mIndexOfId; // function id -> index in mFunctions + 1, 0 when not there yet
    std::map<std::string, int> mIndexOfVariable; // exact variable name -> index in mFunctions + 1
};

} // namespace kq
