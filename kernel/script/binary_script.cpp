/*
 * Turns script text into the binary form: the interpreter compiles each statement, and its call
 * tree goes depth first, as tokens, into the record of the current section. The first use of a
 * function or variable enters its name in mFunctions, and tokens refer to it by its place there,
 * so the table is written at the end. Finish closes the last section, adds the trailer and then
 * fills in the header, whose offset and check value are not known earlier.
 */
#include "kernel/script/binary_script.h"

#include <zlib.h>

#include <bit>
#include <limits>
#include <stdexcept>

#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"
#include "kernel/script/script_prepare.h"
#include "kernel/script/script_variable.h"

namespace kq {

namespace {

enum : int {
    kTextNestingRefused = 3785,
    kTextNestingLevels = 3786,
};

// Frees a compiled tree when it goes out of scope.
struct TTreeGuard {
    PScriptNode Tree;
    ~TTreeGuard() { FreeExprNode(Tree); }
};

// True when the tree has more than Depth levels. With Depth 2, a root and its parameters pass,
// while a parameter's own parameter arrives with 0 and gives true. The search stops there, so it
// recurses at most one level past the limit.
bool DeeperThan(const TScriptNode* node, int depth) {
    if (depth <= 0) return true;
    for (const TScriptNode* param : node->Params)
        if (DeeperThan(param, depth - 1)) return true;
    return false;
}

} // namespace

// The rotation repeats after 16 sections: index 1 rotates by 2 bits, index 16 by 32 % 32 = 0
// again.
std::uint32_t SectionKey(int index) {
    return std::rotr(kScrambleSeed, (2 * index) % 32);
}

std::uint32_t ReadLE32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint32_t ScriptCheckValue(const std::uint8_t* header, std::uint64_t fileLength) {
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<std::uint8_t>(fileLength >> (8 * i));
    uLong crc = crc32(0L, header, kHeaderCheckValue);
    crc = crc32(crc, length, sizeof length);
    return static_cast<std::uint32_t>(crc);
}

void TKQScriptWriter::Reset() {
    TKQWriter::Reset();
    mSections.Clear();
    mSizes.Clear();
    mFunctions.Clear();
    // These indexes point into mFunctions and must go with it. mNamedIds stays, as its ids depend
    // on the interpreter and not on the file.
    mIndexOfId = {};
    mIndexOfVariable.clear();
}

void TKQScriptWriter::AllocateBuffers() {
    TKQWriter::AllocateBuffers();
    std::string header(kScriptHeaderSize, '\0');
    std::copy(kScriptSignature.begin(), kScriptSignature.end(), header.begin());
    ReserveHeader(std::move(header));
}

void TKQScriptWriter::WriteScriptText(std::string_view text) {
    ScanStatements(
        text, [this](std::string_view name) { BeginSection(name); },
        [this](std::string_view statement) { WriteStatement(std::string(statement)); });
}

void TKQScriptWriter::WriteStatement(std::string text) {
    PrepareScriptText(text);
    if (text.empty()) return;
    TTreeGuard guard{mInterpreter.CompileText(text)};
    // The depth is checked before the first token is written, so a refused statement leaves no
    // partial tree in the record.
    if (guard.Tree == nullptr || RefuseTooDeep(guard.Tree)) return;
    WriteNode(guard.Tree);
}

bool TKQScriptWriter::RefuseTooDeep(const TScriptNode* tree) {
    if (!DeeperThan(tree, kMaxTreeDepth)) return false;
    mInterpreter.ReportError(GetLangText(kTextNestingRefused) + " " + std::to_string(kMaxTreeDepth) + " " +
                             GetLangText(kTextNestingLevels) + " " + mInterpreter.SourceText);
    return true;
}

void TKQScriptWriter::WriteNode(const TScriptNode* node) {
    if (node->Flags & kNodeNumber) return WriteTaggedFloat(node->Value);
    if (node->Flags & kNodeText) return WriteTaggedString(node->Text);
    if (node->Flags & kNodeVariable) return WriteVariable(node->Variable->Name);
    if (node->FunctionId == 0) return;
    WriteCall(node->FunctionId, static_cast<int>(node->Params.size()));
    for (const TScriptNode* param : node->Params)
        WriteNode(param);
}

void TKQScriptWriter::WriteCall(int functionId, int paramCount) {
    if (functionId <= 0 || paramCount < 0 || paramCount > kMaxCallParams)
        throw std::invalid_argument("A call token needs a function id and at most 255 parameters");
    const auto id = static_cast<std::size_t>(functionId);
    if (id >= mIndexOfId.size()) mIndexOfId.resize(id + 1, 0);
    // The index is kept plus 1: 0 can then mean not entered yet, and the first entry gets token 1,
    // since 0 is kTokenEnd.
    if (mIndexOfId[id] == 0)
        mIndexOfId[id] = mFunctions.AddValue(mInterpreter.FunctionName(functionId), functionId) + 1;
    WriteCallToken(mIndexOfId[id], paramCount);
}

void TKQScriptWriter::WriteNamedCall(std::string_view name, int paramCount) {
    const auto address = reinterpret_cast<std::uintptr_t>(name.data());
    TNamedId& slot = mNamedIds[(address >> 3 ^ name.size()) % kNamedIdSlots];
    // The address alone proves nothing, as a buffer may hold another name later, so the characters
    // are compared too. A changed NameEdits drops ids found before the functions changed. Names
    // that share a slot just replace each other.
    if (slot.At != name.data() || slot.NameEdits != mInterpreter.NameEdits || slot.Name != name) {
        slot.At = name.data();
        slot.Name = name;
        slot.NameEdits = mInterpreter.NameEdits;
        slot.FunctionId = mInterpreter.FunctionId(name);
    }
    WriteCall(slot.FunctionId, paramCount);
}

void TKQScriptWriter::WriteVariable(const std::string& name) {
    auto [entry, added] = mIndexOfVariable.try_emplace(name, 0);
    // The marker keeps a variable apart from a function of the same name in the shared table.
    if (added) entry->second = mFunctions.Add(kVariableMarker + name) + 1;
    WriteCallToken(entry->second, 0);
}

void TKQScriptWriter::WriteCallToken(int index, int paramCount) {
    if (index <= kTokenLastDirectCall) {
        WriteByte(static_cast<std::uint8_t>(index));
    } else if (index < kTokenLastDirectCall + 1 + 256) {
        // Indexes 240 to 495 take two bytes: 300 gives 241 and 60. From 496 on, the index follows
        // kTokenWideCall as a word.
        WriteByte(kTokenHighCall);
        WriteByte(static_cast<std::uint8_t>(index - kTokenWideCall));
    } else {
        WriteByte(kTokenWideCall);
        WriteWord(static_cast<std::uint16_t>(index));
    }
    WriteByte(static_cast<std::uint8_t>(paramCount));
}

// The current file position as a 32-bit offset; a file beyond 4 GiB cannot be written.
std::uint32_t TKQScriptWriter::FileOffset() const {
    const std::int64_t position = Position();
    if (position > std::numeric_limits<std::uint32_t>::max()) throw std::runtime_error(kCanNotWriteFile);
    return static_cast<std::uint32_t>(position);
}

void TKQScriptWriter::BeginSection(std::string_view name) {
    const std::uint32_t length = EndRecord();
    // Statements before the first header become a section with an empty name at offset 24; without
    // any, no such section is made.
    if (mSections.Count() == 0 && length > 0)
        mSections.AddValue("", static_cast<std::int32_t>(kScriptHeaderSize));
    if (mSections.Count() > 0) mSizes.Add(length);
    SetKey(SectionKey(mSections.Count()));
    // The table holds names as zero-terminated texts.
    mSections.AddValue(std::string(name.substr(0, name.find('\0'))), static_cast<std::int32_t>(FileOffset()));
}

void TKQScriptWriter::PutHeaderValue(std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        mHeaderText[offset + i] = static_cast<char>(value >> (8 * i));
}

void TKQScriptWriter::Finish() {
    if (!IsOpen()) return;
    mSizes.Add(EndRecord());
    // The trailer is a record too, but its key is the seed itself, whatever the number of
    // sections.
    SetKey(kScrambleSeed);
    PutHeaderValue(kHeaderTrailerOffset, FileOffset());
    WriteTrailer();
    EndRecord();
    // Only now is the position the full file length, and the trailer offset, which the check value
    // covers, is already in the header.
    PutHeaderValue(kHeaderCheckValue,
                   ScriptCheckValue(reinterpret_cast<const std::uint8_t*>(mHeaderText.data()), FileOffset()));
    Close();
}

void TKQScriptWriter::WriteTrailer() {
    WriteWord(static_cast<std::uint16_t>(mSections.Count()));
    for (int i = 0; i < mSections.Count(); ++i) {
        WriteZString(mSections[i].Name);
        // The table keeps offsets as signed values; the cast restores those of 2 GiB and more,
        // such as 3000000000, kept as -1294967296.
        WriteInteger(static_cast<std::uint32_t>(mSections[i].Value));
    }
    for (int i = 0; i < mSizes.Count(); ++i)
        WriteInteger(mSizes[i]);
    WriteWord(static_cast<std::uint16_t>(mFunctions.Count()));
    for (int i = 0; i < mFunctions.Count(); ++i)
        WriteZString(mFunctions[i].Name);
    WriteInteger(kScriptEndMarker);
}

} // namespace kq
