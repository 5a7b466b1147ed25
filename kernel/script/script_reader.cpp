#include "kernel/script/script_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/base/restore_on_exit.h"
#include "kernel/files/compression.h"
#include "kernel/script/break_watch.h"
#include "kernel/script/interpreter.h"
#include "kernel/script/kept_trees.h"
#include "kernel/script/script_text_window.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"

namespace kq {

namespace {

// Text constants are read in pieces of this size, so that a length the data does not back up
// fails before much is allocated.
constexpr std::size_t kTextPiece = std::size_t{1} << 20;
constexpr std::uint64_t kProgressInterval = 256;
// A text file is run from a window that reads it on in pieces of this size.
constexpr std::size_t kTextWindowPiece = std::size_t{256} << 10;

[[noreturn]] void FailFormat() {
    throw std::runtime_error(kInvalidFileFormat);
}

// Owns a tree while it is read or handed on.
struct TTreeOwner {
    PScriptNode Tree = nullptr;
    TTreeOwner() = default;
    explicit TTreeOwner(PScriptNode tree) : Tree(tree) {}
    TTreeOwner(const TTreeOwner&) = delete;
    TTreeOwner& operator=(const TTreeOwner&) = delete;
    ~TTreeOwner() { FreeExprNode(Tree); }
};

// A call of the statement being read whose parameters are still to come; Node is nullptr while
// the statement is only read, not built.
struct TOpenCall {
    PScriptNode Node;
    int Missing;
};

bool IsVariableEntry(const TInfoRecord& entry) {
    return !entry.Name.empty() && entry.Name.front() == kVariableMarker;
}

// The name of a function or of a variable without its marker.
std::string EntryName(const TInfoRecord& entry) {
    return IsVariableEntry(entry) ? entry.Name.substr(1) : entry.Name;
}

int ClampToInt(std::uint64_t value) {
    return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
}

// The bytes of the tokens after Token in a statement: index bytes and parameter count, or a value's
// payload (of a text: its length's bytes alone, 0 for the rest when its length is unread). Tokens
// that no sound statement holds give SIZE_MAX.
std::size_t TokenBytes(std::uint8_t token) {
    switch (token) {
    case kTagLongText:
    case kTagNegInt:
    case kTagCardinal:
        return 4;
    case kTagMediumText:
    case kTagNegWord:
    case kTagWord:
        return 2;
    case kTagShortText:
    case kTagNegByte:
    case kTagByte:
        return 1;
    case kTagDouble:
        return 8;
    case kTagEmptyText:
    case kTagOne:
    case kTagZero:
        return 0;
    case kTokenEnd:
    case kTokenInvalid:
        return SIZE_MAX;
    case kTokenWideCall:
        return 3;
    case kTokenHighCall:
        return 2;
    default:
        return 1; // a direct call index, then the parameter count
    }
}

// The length of the token at the start of Bytes (Size of them read, at least one) with its payload
// and the characters of a text, its parameter count (of a call; else 0) at Params; 0 when it does
// not end inside them or is a token no sound statement holds.
std::size_t TokenLength(const std::uint8_t* bytes, std::size_t size, std::size_t& params) {
    const std::uint8_t token = bytes[0];
    const std::size_t payload = TokenBytes(token);
    if (payload == SIZE_MAX || size - 1 < payload) return 0;
    const std::uint8_t* const at = bytes + 1;
    std::size_t text = 0;
    if (token == kTagShortText) text = at[0];
    if (token == kTagMediumText) text = static_cast<std::size_t>(at[0] | at[1] << 8);
    if (token == kTagLongText) text = ReadLE32(at);
    params = token < kTagLongText ? at[payload - 1] : 0;
    if (size - 1 - payload < text) return 0;
    return 1 + payload + text;
}

// The length of the statement whose tokens begin Bytes, told from the bytes alone; 0 when it does
// not end inside them or holds a token no sound statement holds. Two statements of the same bytes
// read as the same tree.
std::size_t StatementLength(const std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    for (std::size_t missing = 1; missing > 0; --missing) {
        std::size_t params = 0;
        const std::size_t length = at < size ? TokenLength(bytes + at, size - at, params) : 0;
        if (length == 0) return 0;
        at += length;
        missing += params;
    }
    return at;
}

bool IsNumberTag(std::uint8_t token) {
    return token >= kTagDouble;
}

// The number of the tagged number Tag whose payload (TokenBytes of Tag, little-endian) is at Payload.
long double TaggedNumberOf(std::uint8_t tag, const std::uint8_t* payload) {
    std::uint64_t bits = 0;
    for (std::size_t i = TokenBytes(tag); i-- > 0;)
        bits = bits << 8 | payload[i];
    switch (tag) {
    case kTagZero:
        return 0;
    case kTagOne:
        return 1;
    case kTagNegByte:
        return static_cast<std::int8_t>(bits);
    case kTagNegWord:
        return static_cast<std::int16_t>(bits);
    case kTagNegInt:
        return static_cast<std::int32_t>(bits);
    case kTagDouble:
        return std::bit_cast<double>(bits);
    default:
        return static_cast<long double>(bits); // byte, word, cardinal
    }
}

// Puts the constant of the Length bytes of the token at Token (a number or a text) into Node, as a
// fresh read makes it.
void SetConstantOf(TScriptNode& node, const std::uint8_t* token, std::size_t length) {
    const std::size_t payload = TokenBytes(token[0]);
    if (IsNumberTag(token[0]))
        node.Value = TaggedNumberOf(token[0], token + 1);
    else
        node.Text.assign(reinterpret_cast<const char*>(token) + 1 + payload, length - 1 - payload);
}

} // namespace

// The trees of the statements of a binary file, kept by their tokens and run again, as the text of
// a script keeps its statements' trees: a saved model repeats a dozen statements for every atom. A
// kept tree serves while a fresh read would give the same tree: no function was registered,
// replaced or removed and no variable made (NameEdits, the variables), the function table is of the
// same edition (its calls still have the table's routines), the debug state is the same; a tree
// with variables is not kept (the reader looks them up for each statement), nor one that a statement
// or the debugger holds on to. A statement whose tokens differ from a kept one only in its constants
// (the number of each saved atom) takes the kept tree with its constant nodes set to them: a fresh
// read gives a tree of the same calls with those constants.
class TKeptStatementTrees {
public:
    explicit TKeptStatementTrees(const TInterpreter& interpreter) : fInterpreter(interpreter) {}
    ~TKeptStatementTrees() { Clear(); }
    TKeptStatementTrees(const TKeptStatementTrees&) = delete;
    TKeptStatementTrees& operator=(const TKeptStatementTrees&) = delete;

    // The kept entry of the statement at the start of Bytes (of which Size are read), and its
    // length; nullptr when none is kept. The statement that followed the last one the time before
    // is tried first, without telling the length.
    const void* Find(const std::uint8_t* bytes, std::size_t size, std::size_t& length) {
        if (!(TreeStampOf(fInterpreter) == fStamp)) Restamp();
        TEntry* entry = fLast != nullptr ? fLast->Next : nullptr;
        fVaries = false;
        if (entry != nullptr && size >= entry->Tokens.size() &&
            std::memcmp(entry->Tokens.data(), bytes, entry->Tokens.size()) == 0)
            length = entry->Tokens.size();
        else
            entry = FindUnexpected(entry, bytes, size, length);
        if (entry == nullptr) {
            fPrevious = fLast;
            fLast = nullptr;
            return nullptr;
        }
        if (fLast != nullptr) fLast->Next = entry;
        fLast = entry;
        return entry;
    }
    PScriptNode TreeOf(const void* entry) const { return static_cast<const TEntry*>(entry)->Tree; }

    // Keeps Tree, read from the tokens Tokens, when it may serve again: its entry (the table then
    // owns the tree), else nullptr. A statement in a place where the statements already differed
    // twice is not kept: they differ from atom to atom in more than their constants.
    const void* Make(std::string_view tokens, PScriptNode tree) {
        if (fVaries) return nullptr;
        std::vector<TScriptNode*> nodes;
        if (!ListNodes(tree, nodes)) return nullptr;
        if (fEntries.size() >= kMaxKept) Clear();
        auto entry = std::make_unique<TEntry>(TEntry{std::string(tokens), std::string(tokens), tree,
                                                     ConstantTokens(tokens, nodes), std::move(nodes),
                                                     TNodeFlags::Holds() - 1, nullptr});
        TEntry* made = entry.get();
        if (!fEntries.emplace(made->Key, std::move(entry)).second) return nullptr;
        if (fPrevious != nullptr) fPrevious->Next = made;
        fLast = made;
        return made;
    }

    // After the run of the kept Entry: true when its tree stays kept; false when a node took a hold
    // (the tree is then the caller's to free).
    bool Keep(const void* kept) {
        auto* entry = static_cast<TEntry*>(const_cast<void*>(kept));
        if (entry->HoldsSeen == TNodeFlags::Holds()) return true;
        if (AnyNodeHeld(entry->Nodes)) {
            Erase(entry);
            return false;
        }
        entry->HoldsSeen = TNodeFlags::Holds();
        return true;
    }

    // The statement just read was not kept: no statement follows it.
    void Forget() { fLast = fPrevious = nullptr; }

private:
    // A constant token of a statement: its place and length in the tokens, and its node in the tree.
    struct TConstantToken {
        std::size_t Start;
        std::size_t Length;
        TScriptNode* Node;
    };
    struct TEntry {
        std::string Key;    // the tokens the tree was read from: its key in the table
        std::string Tokens; // the tokens the tree stands for now: Key, or Key with other constants
        PScriptNode Tree;
        std::vector<TConstantToken> Constants; // those of Tokens, in their order
        std::vector<TScriptNode*> Nodes;       // one per token, in the order of the tokens
        std::uint64_t HoldsSeen;
        TEntry* Next;       // the statement that followed this one the last time
        int NextMisses = 0; // times the statement after this one was another than Next
    };
    // Enough for the statements of a model's classes; the atoms' own numbers fill it, and then it
    // starts again.
    static constexpr std::size_t kMaxKept = 4096;
    static constexpr std::size_t kMaxKeptNodes = 256;

    // The nodes of Tree in the order of its tokens (each call before its parameters); false when it
    // holds a variable or is too large to keep.
    static bool ListNodes(TScriptNode* tree, std::vector<TScriptNode*>& nodes) {
        std::vector<TScriptNode*> pending{tree};
        while (!pending.empty()) {
            TScriptNode* node = pending.back();
            pending.pop_back();
            if ((node->Flags & kNodeVariable) != 0 || nodes.size() == kMaxKeptNodes) return false;
            nodes.push_back(node);
            pending.insert(pending.end(), node->Params.rbegin(), node->Params.rend());
        }
        return true;
    }

    // The constant tokens of the sound statement Tokens, whose tree has Nodes, one per token.
    static std::vector<TConstantToken> ConstantTokens(std::string_view tokens,
                                                      const std::vector<TScriptNode*>& nodes) {
        std::vector<TConstantToken> constants;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(tokens.data());
        std::size_t at = 0;
        for (TScriptNode* node : nodes) {
            std::size_t params = 0;
            const std::size_t length = TokenLength(bytes + at, tokens.size() - at, params);
            if (bytes[at] >= kTagLongText) constants.push_back({at, length, node});
            at += length;
        }
        return constants;
    }

    [[gnu::noinline]] void Restamp() {
        Clear();
        fStamp = TreeStampOf(fInterpreter);
    }

    // The entry of the statement at Bytes where it is not Expected as it stands: Expected with other
    // constants, else the entry kept for its tokens (with the constants it last took, put back).
    [[gnu::noinline]] TEntry* FindUnexpected(TEntry* expected, const std::uint8_t* bytes, std::size_t size,
                                             std::size_t& length) {
        if (expected != nullptr) {
            if ((length = TakeOtherConstants(*expected, bytes, size)) != 0) return expected;
            fLast->NextMisses = std::min(fLast->NextMisses + 1, 2);
            fVaries = fLast->NextMisses == 2;
        }
        const std::size_t n = StatementLength(bytes, size);
        if (n == 0) return nullptr;
        const auto found = fEntries.find(std::string_view(reinterpret_cast<const char*>(bytes), n));
        if (found == fEntries.end()) return nullptr;
        TEntry* entry = found->second.get();
        length = entry->Tokens == found->first ? n : TakeOtherConstants(*entry, bytes, size);
        return length != 0 ? entry : nullptr;
    }

    // The length of the statement at the start of Bytes (of which Size are read) when its tokens are
    // those of Entry but for constants of the same kind (a number for a number, a text for a text),
    // which Entry's tree and tokens then take; 0, Entry left as it was, when they differ otherwise.
    std::size_t TakeOtherConstants(TEntry& entry, const std::uint8_t* bytes, std::size_t size) {
        if (entry.Constants.empty()) return 0;
        const auto* kept = reinterpret_cast<const std::uint8_t*>(entry.Tokens.data());
        fFound.clear();
        std::size_t at = 0;
        std::size_t keptAt = 0;
        for (const TConstantToken& constant : entry.Constants) {
            const std::size_t same = constant.Start - keptAt;
            if (size - at <= same || std::memcmp(bytes + at, kept + keptAt, same) != 0) return 0;
            at += same;
            std::size_t params = 0;
            const std::size_t length = TokenLength(bytes + at, size - at, params);
            if (length == 0 || bytes[at] < kTagLongText ||
                IsNumberTag(bytes[at]) != IsNumberTag(kept[constant.Start]))
                return 0;
            fFound.push_back({at, length, constant.Node});
            at += length;
            keptAt = constant.Start + constant.Length;
        }
        const std::size_t rest = entry.Tokens.size() - keptAt;
        if (size - at < rest || std::memcmp(bytes + at, kept + keptAt, rest) != 0) return 0;
        for (std::size_t i = 0; i < fFound.size(); ++i) {
            TConstantToken& constant = entry.Constants[i];
            const TConstantToken& found = fFound[i];
            if (found.Length != constant.Length ||
                std::memcmp(bytes + found.Start, kept + constant.Start, found.Length) != 0)
                SetConstantOf(*constant.Node, bytes + found.Start, found.Length);
            constant.Start = found.Start;
            constant.Length = found.Length;
        }
        entry.Tokens.assign(reinterpret_cast<const char*>(bytes), at + rest);
        return at + rest;
    }

    void Erase(TEntry* entry) {
        for (auto& [tokens, other] : fEntries)
            if (other->Next == entry) other->Next = nullptr;
        if (fLast == entry) fLast = nullptr;
        if (fPrevious == entry) fPrevious = nullptr;
        const std::string key = entry->Key; // the key views the entry's own tokens
        fEntries.erase(key);
    }

    void Clear() {
        for (auto& [tokens, entry] : fEntries)
            FreeExprNode(entry->Tree);
        fEntries.clear();
        fLast = fPrevious = nullptr;
    }

    const TInterpreter& fInterpreter;
    std::unordered_map<std::string_view, std::unique_ptr<TEntry>> fEntries; // keys view the entries' keys
    TEntry* fLast = nullptr;     // the entry of the statement just read
    TEntry* fPrevious = nullptr; // the entry before a statement that was not found
    bool fVaries = false; // the statements after fPrevious differed more than once
    std::vector<TConstantToken> fFound; // the constants of the statement TakeOtherConstants compares
    TTreeStamp fStamp;
};

void TKQScriptReader::Reset() {
    TKQReader::Reset();
    mSections.Clear();
    mFunctions.Clear();
    mSizes.Clear();
    mHeader = {};
    mEndMarker = 0;
    mIsBinary = false;
}

bool TKQScriptReader::Open(const std::string& fileName) {
    OpenFile(fileName);
    if (FileSize() <= static_cast<std::int64_t>(kScriptHeaderSize)) return false;
    ReadRaw(mHeader.data(), mHeader.size());
    if (!std::equal(kScriptSignature.begin(), kScriptSignature.end(), mHeader.begin())) return false;
    mIsBinary = true;
    const std::uint32_t trailer = TrailerOffset();
    if (ReadLE32(mHeader.data() + kScriptSignatureSize) != 0 || trailer <= kScriptHeaderSize ||
        trailer >= FileSize() ||
        ReadLE32(mHeader.data() + kHeaderCheckValue) !=
            ScriptCheckValue(mHeader.data(), static_cast<std::uint64_t>(FileSize())))
        FailFormat();
    ReadTrailer();
    return true;
}

void TKQScriptReader::ReadTrailer() {
    const std::uint32_t trailer = TrailerOffset();
    Seek(trailer);
    const std::int64_t length = FileSize() - trailer;
    if (length <= 0 || length > kMaxCompressedRecord) FailFormat();
    AllocateBuffers(static_cast<std::uint32_t>(length));
    SetKey(kScrambleSeed);
    ReadRecord(static_cast<std::uint32_t>(length));
    ReadSectionTable(trailer);
    const int sizes = std::max(mSections.Count(), 1);
    for (int i = 0; i < sizes; ++i)
        mSizes.Add(ReadInteger());
    ReadFunctionTable();
    mEndMarker = ReadInteger(); // kept as read: the marker says nothing the checks around it do not
    CheckRecordEnd();
}

// Section offsets must rise from 24 and stay at or below the trailer.
void TKQScriptReader::ReadSectionTable(std::uint32_t trailerOffset) {
    const int count = ReadWord();
    std::uint32_t previous = kScriptHeaderSize;
    for (int i = 0; i < count; ++i) {
        TInfoRecord entry;
        ReadZString(entry);
        CheckTrailerSize();
        const std::uint32_t offset = ReadInteger();
        if (offset < previous || offset > trailerOffset) FailFormat();
        previous = offset;
        mSections.AddValue(std::move(entry.Name), static_cast<std::int32_t>(offset));
    }
}

void TKQScriptReader::ReadFunctionTable() {
    const int count = ReadWord();
    for (int i = 0; i < count; ++i) {
        TInfoRecord entry;
        ReadZString(entry);
        CheckTrailerSize();
        mFunctions.Add(std::move(entry.Name));
    }
}

void TKQScriptReader::CheckTrailerSize() const {
    if (RecordPosition() > kMaxTrailerContent) FailFormat();
}

std::string TKQScriptReader::ReadText() {
    std::unique_ptr<char[]> bytes;
    std::string decompressed;
    const std::string_view text = ReadText(bytes, decompressed);
    return decompressed.empty() ? std::string(text) : std::move(decompressed);
}

std::string_view TKQScriptReader::ReadText(std::unique_ptr<char[]>& bytes, std::string& decompressed) {
    if (FileSize() > static_cast<std::int64_t>(kMaxScriptTextSize)) FailFormat();
    // The bytes are read into memory that is not cleared first: a text file of a large model is
    // tens of megabytes.
    const auto size = static_cast<std::size_t>(FileSize());
    bytes.reset(new char[size]);
    Seek(0);
    ReadRaw(bytes.get(), size);
    const std::string_view text(bytes.get(), size);
    if (!HasCompressedTextMarker(text)) return text;
    decompressed = DecompressText(text);
    bytes.reset();
    return decompressed;
}

void TKQScriptReader::ReadSections(const std::string& sectionName, const TStatementHandler& handler) {
    ReadSectionsKeeping(sectionName, handler, nullptr);
}

void TKQScriptReader::ReadSectionsKeeping(const std::string& sectionName, const TStatementHandler& handler,
                                          TKeptStatementTrees* kept) {
    const int count = mSections.Count();
    if (count == 0) {
        if (!sectionName.empty()) return;
        if (gProgressBarForOpen) Environment().SetStatusProgressMax(ClampToInt(mSizes.Total()));
        mSite.Section.clear();
        ReadSectionRecord(kScriptHeaderSize, TrailerOffset() - kScriptHeaderSize, kScrambleSeed, handler, kept);
        return;
    }
    std::vector<std::uint32_t> sizes(static_cast<std::size_t>(count));
    std::uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        const bool chosen = sectionName.empty() || NamesEqualIgnoringCase(mSections[i].Name, sectionName);
        sizes[static_cast<std::size_t>(i)] = chosen ? mSizes[i] : 0;
        total += sizes[static_cast<std::size_t>(i)];
    }
    if (gProgressBarForOpen) Environment().SetStatusProgressMax(ClampToInt(total));
    for (int i = 0; i < count; ++i) {
        if (sizes[static_cast<std::size_t>(i)] == 0) continue;
        const std::uint32_t end = i + 1 < count ? SectionOffset(i + 1) : TrailerOffset();
        mSite.Section = mSections[i].Name;
        ReadSectionRecord(SectionOffset(i), end - SectionOffset(i), SectionKey(i), handler, kept);
    }
}

long double TKQScriptReader::ExecuteSections(const std::string& sectionName, std::string& resultText) {
    long double result = 0;
    TKeptStatementTrees kept(mInterpreter);
    ReadSectionsKeeping(
        sectionName,
        [&](TScriptNode* tree) {
            if (!gScriptFilesEnding) result = mInterpreter.EvaluateGuarded(tree, resultText);
        },
        &kept);
    return result;
}

long double TKQScriptReader::ExecuteFile(const std::string& fileName, const std::string& sectionName,
                                         std::string& resultText) {
    resultText.clear();
    struct TResetOnExit {
        TKQScriptReader& Reader;
        ~TResetOnExit() { Reader.Reset(); }
    } reset{*this};
    // A break ends the file's statements (gScriptFilesEnding), also those of a binary file.
    TInterruptWatch interrupt(mInterpreter.BreakCounter);
    bool binary = false;
    errno = 0;
    try {
        binary = Open(fileName);
    } catch (const EDebugger&) {
        throw;
    } catch (const std::exception& error) {
        // A file that cannot be run is named with the reason: a script that went on without it would
        // only fail later on the names the file should have made.
        const int reason = errno;
        const bool opened = std::string_view(error.what()) != kCanNotOpenFile;
        mInterpreter.ReportError(std::string(error.what()) + " \"" + fileName + "\"" +
                                 (!opened && reason != 0 ? ": " + SystemErrorText(reason) : ""));
        return 0;
    }
    const bool compressed = !binary && StartsCompressed();
    if (!binary && !compressed && StartsAsDrawing()) {
        // Run as script, each of its words would be an error.
        mInterpreter.ReportError("Not a script or model file \"" + fileName + "\": it begins as a DXF drawing does");
        return 0;
    }
    mSite = TFileSite{fileName, nullptr, {}, 0};
    const TRestoreOnExit<const TFileSite*> site(mInterpreter.FileSite, &mSite);
    if (binary) return ExecuteSections(sectionName, resultText);
    if (compressed) return ExecuteCompressedText(sectionName);
    if (FileSize() > static_cast<std::int64_t>(kMaxScriptTextSize)) FailFormat();
    if (FileSize() == 0) return 0;
    if (gProgressBarForOpen) Environment().SetStatusProgressMax(ClampToInt(FileSize()));
    TScriptTextWindow window([this](char* into, std::size_t room) { return ReadTextPiece(into, room); },
                             kTextWindowPiece);
    mSite.Window = &window;
    return mInterpreter.ExecuteTextSection(window, sectionName);
}

// The compressed bytes are read whole (they are small) and the text inflated piece by piece into
// the window as its statements run, as a plain text file is read: a text of tens of megabytes would
// cost more in fresh memory than in inflating. The stream is checked whole first, so that a damaged
// file runs nothing; the second inflate, of a stream known sound, leaves its check value alone.
long double TKQScriptReader::ExecuteCompressedText(const std::string& sectionName) {
    if (FileSize() > static_cast<std::int64_t>(kMaxScriptTextSize)) FailFormat();
    const auto size = static_cast<std::size_t>(FileSize());
    const std::unique_ptr<char[]> bytes(new char[size]);
    Seek(0);
    ReadRaw(bytes.get(), size);
    const std::string_view source(bytes.get(), size);
    const std::size_t length = CheckedTextLength(source);
    if (length == 0) return 0;
    if (gProgressBarForOpen) Environment().SetStatusProgressMax(ClampToInt(length));
    TTextInflater inflater(source, kMaxScriptTextSize, true);
    TScriptTextWindow window([&inflater](char* into, std::size_t room) { return inflater.Read(into, room); },
                             kTextWindowPiece);
    mSite.Window = &window;
    return mInterpreter.ExecuteTextSection(window, sectionName);
}

bool TKQScriptReader::StartsCompressed() {
    std::array<char, kCompressedTextMarker.size() + 1> start{};
    const std::size_t size = std::min(static_cast<std::size_t>(FileSize()), start.size());
    Seek(0);
    ReadRaw(start.data(), size);
    Seek(0);
    return HasCompressedTextMarker(std::string_view(start.data(), size));
}

// A DXF drawing begins with the group code 0 and "SECTION", or with a comment (group code 999).
bool TKQScriptReader::StartsAsDrawing() {
    std::array<char, 64> start{};
    const std::size_t size = std::min(static_cast<std::size_t>(FileSize()), start.size());
    Seek(0);
    ReadRaw(start.data(), size);
    Seek(0);
    std::string_view text(start.data(), size);
    auto nextLine = [&text] {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t first = line.find_first_not_of(" \t");
        const std::size_t last = line.find_last_not_of(" \t\r");
        return first == std::string_view::npos ? std::string_view() : line.substr(first, last - first + 1);
    };
    const std::string_view code = nextLine();
    return code == "999" || (code == "0" && nextLine() == "SECTION");
}

// Up to Room bytes of the text on; 0 at the size the file had when it was opened.
std::size_t TKQScriptReader::ReadTextPiece(char* into, std::size_t room) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(room), FileSize() - mPosition));
    ReadRaw(into, count);
    return count;
}

void TKQScriptReader::ReadSectionRecord(std::uint32_t offset, std::uint32_t size, std::uint32_t key,
                                        const TStatementHandler& handler, TKeptStatementTrees* kept) {
    Seek(offset);
    SetKey(key);
    ReadRecord(size);
    mSite.Statement = 0;
    for (;;) {
        if (kept != nullptr && mCursor < mLimit) {
            std::size_t length = 0;
            if (const void* entry = kept->Find(mInBuffer.data() + mCursor, mLimit - mCursor, length)) {
                mCursor += length;
                ++mSite.Statement;
                PScriptNode tree = kept->TreeOf(entry);
                handler(tree);
                if (!kept->Keep(entry)) FreeExprNode(tree);
                AdvanceProgress();
                continue;
            }
        }
        const std::size_t start = mCursor;
        const std::uint64_t position = RecordPosition();
        const std::uint8_t token = ReadByte();
        if (token == kTokenEnd) return;
        ++mSite.Statement;
        TTreeOwner statement(ReadStatement(token));
        const void* made = nullptr;
        // The statement's tokens lie whole in the buffer unless it was refilled meanwhile.
        if (kept != nullptr && statement.Tree != nullptr && mCursor > start &&
            mCursor - start == RecordPosition() - position)
            made = kept->Make(
                std::string_view(reinterpret_cast<const char*>(mInBuffer.data() + start), mCursor - start),
                statement.Tree);
        if (kept != nullptr && made == nullptr) kept->Forget();
        if (statement.Tree == nullptr) {
            ReportReadError();
        } else if (made == nullptr) {
            handler(statement.Tree);
        } else {
            PScriptNode tree = std::exchange(statement.Tree, nullptr);
            handler(tree);
            if (!kept->Keep(made)) FreeExprNode(tree);
        }
        AdvanceProgress();
    }
}

void TKQScriptReader::AdvanceProgress() {
    if (mSite.Statement % kProgressInterval == 0 && gProgressBarForOpen)
        Environment().SetStatusProgress(ClampToInt(RecordPosition()));
}

// Reads the tokens of one tree without recursion: each call waits on the stack until its last
// parameter has been read. After the first error nothing more is built, but the rest of the tree
// is still read so that the next statement starts in the right place.
PScriptNode TKQScriptReader::ReadStatement(std::uint8_t token) {
    mError = {};
    TTreeOwner root;
    std::vector<TOpenCall> open;
    for (std::size_t nodes = 1;; ++nodes) {
        if (nodes > kMaxStatementNodes || open.size() >= static_cast<std::size_t>(kMaxTreeDepth))
            FailFormat();
        const bool build = mError.Kind == TReadError::Kind::None;
        int paramCount = 0;
        PScriptNode node = ReadToken(token, build, paramCount);
        if (build && mError.Kind != TReadError::Kind::None) {
            FreeExprNode(root.Tree);
            for (TOpenCall& call : open)
                call.Node = nullptr;
        }
        if (node != nullptr) {
            if (open.empty())
                root.Tree = node;
            else
                open.back().Node->Params.push_back(node);
        }
        if (!open.empty()) --open.back().Missing;
        if (paramCount > 0) open.push_back({node, paramCount});
        while (!open.empty() && open.back().Missing == 0)
            open.pop_back();
        if (open.empty()) break;
        token = ReadByte();
    }
    PScriptNode tree = root.Tree;
    root.Tree = nullptr;
    return tree;
}

PScriptNode TKQScriptReader::ReadToken(std::uint8_t token, bool build, int& paramCount) {
    if (token >= kTagLongText) return ReadConstant(token, build);
    const int index = ReadCallIndex(token);
    paramCount = ReadByte();
    return build ? ResolveCall(index, paramCount) : nullptr;
}

int TKQScriptReader::ReadCallIndex(std::uint8_t token) {
    int index = 0;
    if (token == kTokenWideCall)
        index = ReadWord();
    else if (token == kTokenHighCall)
        index = kTokenWideCall + ReadByte();
    else if (token != kTokenEnd && token != kTokenInvalid)
        index = token;
    if (index == 0 || index > mFunctions.Count()) FailFormat();
    return index;
}

PScriptNode TKQScriptReader::ReadConstant(std::uint8_t tag, bool build) {
    if (tag >= kTagDouble) {
        const long double value = ReadTaggedNumber(tag);
        if (!build) return nullptr;
        auto* node = new TScriptNode;
        node->Flags = kNodeNumber;
        node->Value = value;
        return node;
    }
    const std::size_t length = ReadTextLength(tag);
    if (!build) {
        Skip(length);
        return nullptr;
    }
    TTreeOwner node(new TScriptNode);
    node.Tree->Flags = kNodeText;
    for (std::size_t done = 0; done < length;) {
        const std::size_t piece = std::min(length - done, kTextPiece);
        node.Tree->Text.resize(done + piece);
        ReadBlock(node.Tree->Text.data() + done, piece);
        done += piece;
    }
    PScriptNode result = node.Tree;
    node.Tree = nullptr;
    return result;
}

long double TKQScriptReader::ReadTaggedNumber(std::uint8_t tag) {
    std::array<std::uint8_t, 8> payload{};
    for (std::size_t i = 0; i < TokenBytes(tag); ++i)
        payload[i] = ReadByte();
    return TaggedNumberOf(tag, payload.data());
}

std::size_t TKQScriptReader::ReadTextLength(std::uint8_t tag) {
    std::size_t length = 0;
    if (tag == kTagShortText)
        length = ReadByte();
    else if (tag == kTagMediumText)
        length = ReadWord();
    else if (tag == kTagLongText)
        length = ReadInteger();
    if (length > kMaxScriptTextSize) FailFormat();
    return length;
}

PScriptNode TKQScriptReader::ResolveCall(int index, int count) {
    TInfoRecord& entry = mFunctions[index - 1];
    if (IsVariableEntry(entry)) return ResolveVariable(index, count);
    if (entry.Value == 0) entry.Value = std::max(mInterpreter.FunctionIdInIdOrder(entry.Name), -1);
    const TSyntax* syntax = entry.Value > 0 ? mInterpreter.Syntax(entry.Value) : nullptr;
    if (syntax == nullptr) {
        mError = {TReadError::Kind::UnknownFunction, 0, count, index};
        return nullptr;
    }
    const int id = entry.Value;
    if (count < syntax->MinParams || count > syntax->MaxParams) {
        mError = {TReadError::Kind::ParamCount, id, count, index};
        return nullptr;
    }
    auto* node = new TScriptNode;
    node->FunctionId = static_cast<std::uint16_t>(id);
    node->ParamCount = static_cast<std::uint8_t>(count);
    node->Params.reserve(static_cast<std::size_t>(count));
    if (id <= kBuiltinCount)
        node->Routine = mInterpreter.FunctionTable[static_cast<std::size_t>(id)];
    else
        node->Generation = syntax->Generation;
    return node;
}

// A variable is looked up for every statement that names it, since a statement before may have
// created it.
PScriptNode TKQScriptReader::ResolveVariable(int index, int count) {
    if (count != 0) FailFormat();
    TScriptVariable* variable = mInterpreter.FindVariable(EntryName(mFunctions[index - 1]));
    if (variable == nullptr) {
        mError = {TReadError::Kind::UnknownFunction, 0, count, index};
        return nullptr;
    }
    auto* node = new TScriptNode;
    node->Flags = kNodeVariable;
    node->Variable = variable;
    return node;
}

void TKQScriptReader::ReportReadError() const {
    if (mError.Kind == TReadError::Kind::UnknownFunction) {
        mInterpreter.ReportError("Compile error: \"" + EntryName(mFunctions[mError.Index - 1]) +
                                 "\" is not a valid expression");
        return;
    }
    const TSyntax* syntax = mInterpreter.Syntax(mError.Id);
    std::string text = "Compile error: Statement \"" + mInterpreter.FunctionName(mError.Id) + "\" has " +
                       std::to_string(mError.Count) + (mError.Count == 1 ? " parameter" : " parameters") +
                       ", must be " + std::to_string(syntax->MinParams);
    if (syntax->MinParams != syntax->MaxParams)
        text += " minimum, " + std::to_string(syntax->MaxParams) + " maximum";
    mInterpreter.ReportError(text);
}

} // namespace kq
