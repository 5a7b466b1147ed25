/*
 * Reading has two stages. A load walks the chunk headers once and leaves them as records in one
 * array, with no chunk data kept; materials and meshes are decoded later, when an index is first
 * asked for, by reading their chunks again from the file or the byte copy. The object and material
 * lists hold pointers into that array, and the decoded results are cached by index, so a new load
 * drops them all before it replaces the array. Each broken length, count or string ends in an
 * E3DSError, and callers must expect one from the getters as well as from the load.
 */
#include "importers/3ds/file3ds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace kq::f3ds {

const char* const kNotEnoughMemory = "Not enough memory to complete operation.";
const char* const kInvalidChunk =
    "An invalid Chunk structure was encountered while reading\rthe database. Usually caused by a corrupt database or file.";
const char* const kNoDatabase = "The database passed as an argument has not be created yet.";
const char* const kWrongDatabase = "The database passed as an argument is the wrong kind of\rdatabase for this function.";
const char* const kWrongObject =
    "The Name passed to the functions exists but is not the type of object asked for.\rFor example asking for a mesh "
    "object with the GetCameraByName3DS function.";
// FormatIndex looks for the literal %d in this text; without it the replace there would throw
// std::out_of_range.
const char* const kInvalidIndex = "Invalid index %d.";
const char* const kReadError = "Stream read error";

namespace {

// An allocation that fails anywhere in the reader raises the reader's own error.
template <class F> decltype(auto) GuardAllocation(F&& body) {
    // decltype(auto) passes on just what the body returns, so one wrapper serves both the void
    // loads and the getters that return pointers. Exceptions other than std::bad_alloc go through
    // unchanged.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        throw E3DSError(kNotEnoughMemory);
    }
}

// Deeper nesting than any real model has; keeps the recursive walk off the end of the stack.
constexpr int kMaxDepth = 64;
// Strings are kept up to this many bytes; the rest up to the terminating zero is skipped.
constexpr std::size_t kMaxString = 255;

bool IsModelRoot(std::uint16_t id) {
    return id == 0x4D4D || id == 0x3DAA || id == 0xC23D;
}

// Narrower than IsModelRoot: a file whose root is 0x3DAA can give materials, but Mesh refuses it
// with kWrongDatabase and DatabaseRelease answers 3.
bool IsMeshRoot(std::uint16_t id) {
    return id == 0x4D4D || id == 0xC23D;
}

bool In(std::uint16_t id, std::initializer_list<std::uint16_t> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Own data before the children, by id; -1 for ids whose own data is a string or counted list, -2
// for ids whose whole rest is own data.
constexpr int kString = -1;
// A 16-bit count and that many eight-byte records: a count of 3 puts the first child 2 + 3 * 8 =
// 26 bytes after the header.
constexpr int kCounted = -3;
// A string with its zero, then six bytes: "ab" makes 3 + 6 = 9 bytes before the children.
constexpr int kStringAnd6 = -4;
// Two bytes, a string with its zero, then four bytes: "ab" makes 2 + 3 + 4 = 9.
constexpr int kValueStringValue = -5;
constexpr int kRest = -2;

// Gives either a fixed byte count, zero or more, or one of the negative codes above for
// OwnDataLength to work out. Build looks for the first child header right after these bytes, so a
// wrong size here makes it take data for a header. Zero marks a pure container.
int OwnDataKind(std::uint16_t id) {
    if (In(id, {0x1200, 0x2100, 0x2D2D, 0x2D3D, 0x3000, 0x3D3D, 0x3DAA, 0x3DFF, 0x4100, 0x4D4D, 0x8000, 0x8001,
                0xA010, 0xA020, 0xA030, 0xA040, 0xA041, 0xA042, 0xA050, 0xA052, 0xA053, 0xA084, 0xA200, 0xA204,
                0xA210, 0xA220, 0xA230, 0xA33A, 0xA33C, 0xA33D, 0xA33E, 0xA340, 0xA342, 0xA344, 0xA346, 0xA348,
                0xA34A, 0xA34C, 0xAFFF, 0xC23D}) ||
        (id >= 0xB000 && id <= 0xB007))
        return 0;
    // The bump percentage holds its 16-bit value itself; as a container it would make its own two
    // bytes a child header.
    if (In(id, {0x0030, 0x1420, 0x1430, 0xB030, 0xA252})) return 2;
    if (id == 0x0011) return 3;
    if (In(id, {0x0002, 0x0031, 0x0100, 0x1300, 0x1400, 0x1410, 0x3D3E, 0xB009, 0xB015, 0xD000})) return 4;
    if (id == 0xB008) return 8;
    if (id == 0x4641) return 10;
    if (In(id, {0x0010, 0x1500, 0x4600, 0xA310, 0xB013})) return 12;
    if (id == 0x7001) return 14;
    if (In(id, {0x2200, 0x2300, 0x2302, 0x3010, 0x3020, 0x3030, 0x3040, 0x3050, 0x3060})) return 16;
    if (id == 0x4610) return 20;
    if (id == 0xB014) return 24;
    if (id == 0x3070) return 28;
    if (id == 0x4700) return 32;
    if (id == 0x4160) return 48;
    if (In(id, {0x1100, 0x3080, 0x4000, 0x4181, 0xA000, 0xA300, 0xB011})) return kString;
    if (id == 0xB010) return kStringAnd6;
    if (id == 0xB00A) return kValueStringValue;
    if (id == 0x4120) return kCounted;
    // An id not listed becomes a leaf: its content is all own data and is never walked as child
    // headers.
    return kRest;
}

// Little-endian decoding of a chunk's own data; running past its end is a broken chunk.
class TBytes {
public:
    explicit TBytes(std::vector<std::uint8_t> data) : Data(std::move(data)) {}
    std::uint8_t U8() { return Take(1)[0]; }
    std::uint16_t U16() {
        const std::uint8_t* p = Take(2);
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }
    std::uint32_t U32() {
        const std::uint8_t* p = Take(4);
        // Each byte is widened before the shift, because a byte of 0x80 or more shifted by 24 as a
        // plain int would run into the sign bit.
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    float F32() {
        const std::uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Only the returned text is cut; the position moves past the whole string. A name of 300
    // characters returns 255 of them and advances 301 bytes, so the fields after it are still read
    // from the right place. A missing zero raises kInvalidChunk.
    std::string Str() {
        const auto begin = Data.begin() + static_cast<std::ptrdiff_t>(At);
        const auto zero = std::find(begin, Data.end(), std::uint8_t(0));
        if (zero == Data.end()) throw E3DSError(kInvalidChunk);
        const std::size_t length = static_cast<std::size_t>(zero - begin);
        std::string text(begin, begin + static_cast<std::ptrdiff_t>(std::min(length, kMaxString)));
        At += length + 1;
        return text;
    }
    TColor3DS Bytes3() {
        TColor3DS c;
        c.R = U8() / 255.0f;
        c.G = U8() / 255.0f;
        c.B = U8() / 255.0f;
        return c;
    }
    TColor3DS Floats3() {
        TColor3DS c;
        c.R = F32();
        c.G = F32();
        c.B = F32();
        return c;
    }
    // A count of items of the given size, checked against the bytes left.
    std::size_t Count(std::size_t itemSize) {
        const std::size_t count = U16();
        // Callers size a vector by this count, so it is tested before they allocate: 3 vertices of
        // 12 bytes need 36 bytes after the count itself. The product stays small, as the count is
        // at most 65535.
        if (count * itemSize > Data.size() - At) throw E3DSError(kInvalidChunk);
        return count;
    }
    std::vector<std::uint8_t> Rest() {
        std::vector<std::uint8_t> rest(Data.begin() + static_cast<std::ptrdiff_t>(At), Data.end());
        At = Data.size();
        return rest;
    }

private:
    const std::uint8_t* Take(std::size_t n) {
        // At never passes Data.size(), so the subtraction cannot wrap. Every fixed-size read goes
        // through this test.
        if (Data.size() - At < n) throw E3DSError(kInvalidChunk);
        const std::uint8_t* p = Data.data() + At;
        At += n;
        return p;
    }
    std::vector<std::uint8_t> Data;
    std::size_t At = 0;
};

std::string FormatIndex(std::size_t index) {
    std::string text = kInvalidIndex;
    text.replace(text.find("%d"), 2, std::to_string(index));
    return text;
}

} // namespace

const TChunk* FindChunk(const TChunk* from, std::uint16_t id) {
    if (from == nullptr) return nullptr;
    if (from->Id == id) return from;
    // Each child's whole subtree is searched before the next child, so a match deep under an early
    // child wins over a direct child further on. Use FindChild where the level matters. The
    // recursion goes no deeper than the tree, which Build limits.
    for (const TChunk* child = from->FirstChild(); child != nullptr; child = child->NextSibling())
        if (const TChunk* found = FindChunk(child, id)) return found;
    return nullptr;
}

// Only later siblings are looked at, so a loop of FindChunk and then NextChunk lists the matches
// of a single level: that of the first one found.
const TChunk* NextChunk(const TChunk* chunk) {
    if (chunk == nullptr) return nullptr;
    for (const TChunk* sibling = chunk->NextSibling(); sibling != nullptr; sibling = sibling->NextSibling())
        if (sibling->Id == chunk->Id) return sibling;
    return nullptr;
}

const TChunk* FindChild(const TChunk* parent, std::uint16_t id) {
    if (parent == nullptr) return nullptr;
    for (const TChunk* child = parent->FirstChild(); child != nullptr; child = child->NextSibling())
        if (child->Id == id) return child;
    return nullptr;
}

// Unlike the searches above, this one needs a parent that is not null.
std::vector<const TChunk*> ChildrenOf(const TChunk* parent) {
    std::vector<const TChunk*> children;
    for (const TChunk* child = parent->FirstChild(); child != nullptr; child = child->NextSibling())
        children.push_back(child);
    return children;
}

// ---- the file and its chunk tree

TFile3DS::TFile3DS() : MaterialList(*this), ObjectList(*this) {}

// The delegated constructor has finished before the load starts, so when the load throws, the
// destructor still runs and closes the file.
TFile3DS::TFile3DS(const std::string& fileName) : TFile3DS() {
    LoadFromFile(fileName);
}

TFile3DS::~TFile3DS() {
    if (File >= 0) close(File);
}

// Brings the reader back to empty and closes the descriptor it owns. The lists and caches point
// into Chunks, so they must go together with it. Name and Progress are left alone: each load sets
// the name itself, and a progress callback stays for the next load.
void TFile3DS::Reset() {
    MaterialList.Clear();
    ObjectList.Clear();
    Chunks.clear();
    Objects_.reset();
    Materials_.reset();
    if (File >= 0) close(File);
    File = -1;
    // Swapping with an empty string gives the memory back, which clear() need not do.
    std::string().swap(Bytes);
    Size = 0;
}

// The file stays open for the chunk data that extractors ask for after the load. Other programs are
// not kept from writing to it meanwhile (locks here are advisory only, and a program that saves a
// model takes none): what is read later is checked as all of the file's content is, so a file changed
// or cut short under the reader gives another model or the read error, never a read outside the file.
void TFile3DS::LoadFromFile(const std::string& fileName) {
    GuardAllocation([&] {
        Reset();
        File = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        // fstat is asked only about a descriptor that opened. If it fails, the Reset below closes
        // that descriptor before the error is raised.
        if (File < 0 || fstat(File, &status) != 0) {
            Reset();
            throw E3DSError("Cannot open file \"" + fileName + "\".");
        }
        Name = fileName;
        try {
            Load(static_cast<std::uint64_t>(status.st_size));
        } catch (const E3DSError& error) {
            // The reader's texts do not say which file they are about.
            throw E3DSError("\"" + fileName + "\": " + error.what());
        }
    });
}

void TFile3DS::LoadFromBytes(std::string_view bytes) {
    GuardAllocation([&] {
        Reset();
        Name.clear();
        // Reset has set File to -1, by which ReadAt knows to read from this copy.
        Bytes = bytes;
        Load(Bytes.size());
    });
}

void TFile3DS::Load(std::uint64_t size) {
    // Positions and lengths are held in 32 bits, so a larger file could not be addressed.
    if (size > 0xFFFFFFFFu) throw E3DSError(kInvalidChunk);
    Size = static_cast<std::uint32_t>(size);
    // Frees the window on every way out, by return or by exception. The next load relies on this:
    // an empty window satisfies no read, so bytes of the previous file cannot be served from it.
    struct TDropWindow {
        std::vector<char>& Window;
        ~TDropWindow() { std::vector<char>().swap(Window); }
    } dropWindow{Window};
    // Every chunk takes its six bytes of header: room for that many records, of which only those
    // the file holds take memory.
    TChunk root;
    ReadHeader(0, root);
    Chunks.reserve(Size / 6 + 1);
    Chunks.push_back(root);
    // Some other kind of file is no error here: its first header stays as the only record, and
    // HoldsModel then answers false. This must come before the length tests, since the length of
    // such a header means nothing.
    if (!IsModelRoot(root.Id)) return;
    // OwnDataLength subtracts the six header bytes from the length, which would wrap for anything
    // shorter.
    if (root.Length < 6) throw E3DSError(kInvalidChunk);
    if (root.Length > Size) throw E3DSError(kReadError);
    if (Progress) Progress(0, Size);
    Build(0, false, 0);
}

bool TFile3DS::HoldsModel() const { return Root() != nullptr && IsModelRoot(Root()->Id); }

// A read past the end of the file, as it was at the load or as it is now, is the read error.
void TFile3DS::ReadAt(std::uint32_t position, void* buffer, std::size_t size) {
    // The sum is made in 64 bits, so a position near the 32-bit limit cannot wrap round to a small
    // number and pass.
    if (std::uint64_t(position) + size > Size) throw E3DSError(kReadError);
    if (File < 0) {
        std::memcpy(buffer, Bytes.data() + position, size);
        return;
    }
    auto* at = static_cast<char*>(buffer);
    for (std::size_t done = 0; done < size;) {
        // pread takes its position as an argument and leaves the descriptor's own offset alone. It
        // may return fewer bytes than asked for, hence the loop.
        const ssize_t read = pread(File, at + done, size - done, static_cast<off_t>(position + done));
        if (read < 0 && errno == EINTR) continue;
        // Zero means the end of the file, reached when the file has become shorter since the load
        // took its size.
        if (read <= 0) throw E3DSError(kReadError);
        done += static_cast<std::size_t>(read);
    }
}

// A header is a 16-bit id and a 32-bit length, low byte first. The length counts the header too:
// 4D 4D 1C 00 00 00 is id 0x4D4D with 28 bytes, 22 of them content.
void TFile3DS::ReadHeader(std::uint32_t position, TChunk& chunk) {
    std::uint8_t header[6];
    ReadAhead(position, header, sizeof header);
    chunk.Id = static_cast<std::uint16_t>(header[0] | header[1] << 8);
    chunk.Length = std::uint32_t(header[2]) | std::uint32_t(header[3]) << 8 | std::uint32_t(header[4]) << 16 |
                   std::uint32_t(header[5]) << 24;
    chunk.Position = position;
}

// The number of bytes between the header and the first child, never more than the chunk's content.
// The chunk's length must already be known to be at least 6.
std::uint32_t TFile3DS::OwnDataLength(const TChunk& chunk) {
    const std::uint32_t room = chunk.Length - 6;
    const std::uint32_t start = chunk.Position + 6;
    // Length of the zero-terminated string at the offset, its zero included.
    auto stringLength = [&](std::uint32_t offset) -> std::uint32_t {
        char block[64];
        std::uint32_t length = 0;
        while (offset + length < room) {
            // Each block is cut to the room left in the chunk, so a zero that lies beyond the
            // chunk's end does not count as the end of its string.
            const std::uint32_t n = std::min<std::uint32_t>(sizeof block, room - offset - length);
            ReadAhead(start + offset + length, block, n);
            if (const void* zero = std::memchr(block, 0, n))
                return length + static_cast<std::uint32_t>(static_cast<const char*>(zero) - block) + 1;
            length += n;
        }
        throw E3DSError(kInvalidChunk);
    };
    std::uint64_t own = 0;
    switch (const int kind = OwnDataKind(chunk.Id)) {
    case kRest: return room;
    case kString: own = stringLength(0); break;
    case kStringAnd6: own = stringLength(0) + 6u; break;
    // A chunk too short for its leading two bytes gets room + 1, a length that cannot fit, so the
    // common test after the switch rejects it. The counted case does the same.
    case kValueStringValue: own = room < 2 ? room + 1u : 2u + stringLength(2) + 4u; break;
    case kCounted: {
        std::uint8_t count[2] = {0, 0};
        if (room >= 2) ReadAhead(start, count, 2);
        own = room < 2 ? room + 1u : 2u + 8u * (count[0] | count[1] << 8);
        break;
    }
    default: own = static_cast<std::uint32_t>(kind);
    }
    if (own > room) throw E3DSError(kInvalidChunk);
    return static_cast<std::uint32_t>(own);
}

// The tree walk's small reads (headers, the strings and counts before children) come from a window
// of the file read ahead, so that a file of many small chunks is not read six bytes a call. The
// window goes once the tree stands: chunk data is read from the file when it is asked for. Bytes in
// memory take the same way, so that the fuzz target walks it too.
void TFile3DS::ReadAhead(std::uint32_t position, void* buffer, std::size_t size) {
    // A read past the end goes to ReadAt for its error. After this line Size - position is at
    // least size, so the new window holds all that is asked for.
    if (size > kReadAhead || std::uint64_t(position) + size > Size) return ReadAt(position, buffer, size);
    // A read only partly inside replaces the window. In a file of 100000 bytes with the window at
    // 0 to 65535, six bytes at 65534 start a new window there, 34466 bytes long.
    if (position < WindowStart || position + size > WindowStart + Window.size()) {
        Window.resize(std::min<std::uint32_t>(kReadAhead, Size - position));
        WindowStart = position;
        ReadAt(position, Window.data(), Window.size());
    }
    std::memcpy(buffer, Window.data() + (position - WindowStart), size);
}

// Chunk is an index, since adding records may move them.
void TFile3DS::Build(std::size_t chunk, bool section, int depth) {
    if (depth > kMaxDepth) throw E3DSError(kInvalidChunk);
    const std::uint64_t end = std::uint64_t(Chunks[chunk].Position) + Chunks[chunk].Length;
    std::uint64_t position = Chunks[chunk].Position + 6u + OwnDataLength(Chunks[chunk]);
    // Zero can stand for "no child yet" because record 0 is the root, which is nobody's child.
    std::size_t last = 0;
    while (position < end) {
        if (!section && Progress) Progress(static_cast<std::uint32_t>(position), 0);
        // Fewer than six bytes cannot hold a header. Inside a 0x8001 chunk such a remainder is
        // passed over; elsewhere it is an error.
        if (end - position < 6) {
            if (section) break;
            throw E3DSError(kInvalidChunk);
        }
        TChunk child;
        ReadHeader(static_cast<std::uint32_t>(position), child);
        const std::uint64_t childEnd = position + child.Length;
        // Inside a 0x8001 chunk the first header with a foreign id, or one that reaches past the
        // end, quietly ends the list of children, and the rest of that chunk stays out of the
        // tree.
        if (section && (child.Id < 0x8002 || child.Id > 0x800F || childEnd > end)) break;
        // A length of at least 6 also makes the position grow on every turn; a zero length would
        // keep the loop on the same header for ever.
        if (child.Length < 6 || childEnd > end) throw E3DSError(kInvalidChunk);
        const std::size_t added = Chunks.size();
        Chunks.push_back(child);
        // The first child needs only the flag, as it is pushed right after its parent. A later one
        // is linked by distance in records, which spans the descendants of its predecessor: with a
        // child at 1, its descendants at 2 and 3 and the next child at 4, record 1 gets offset 3.
        if (last == 0)
            Chunks[chunk].HasChildren = true;
        else
            Chunks[last].SiblingOffset = static_cast<std::uint32_t>(added - last);
        last = added;
        // Must follow the push at once, so that the descendants land between this child and its
        // next sibling. The section flag is passed down to every level below a 0x8001 chunk.
        Build(added, section || child.Id == 0x8001, depth + 1);
        // Goes on from the child's declared end, wherever the walk inside it stopped.
        position = childEnd;
    }
}

// Returns everything after the header, so the bytes of child chunks follow the chunk's own data.
// Decoders take their fields from the front and ignore the rest. The length must be at least 6, as
// the load has checked for the chunks of a model.
std::vector<std::uint8_t> TFile3DS::ChunkData(const TChunk& chunk) {
    std::vector<std::uint8_t> data(chunk.Length - 6);
    if (!data.empty()) ReadAt(chunk.Position + 6, data.data(), data.size());
    return data;
}

const std::vector<const TChunk*>& TFile3DS::NamedObjects() {
    if (!Objects_) {
        Objects_.emplace();
        // With no such chunk the search below starts from null and finds nothing. The empty list
        // is still kept, so the tree is not searched again.
        const TChunk* editor = FindChunk(Root(), 0x3D3D);
        for (const TChunk* c = FindChunk(editor, 0x4000); c != nullptr; c = NextChunk(c)) Objects_->push_back(c);
    }
    return *Objects_;
}

const std::vector<const TChunk*>& TFile3DS::MaterialEntries() {
    if (!Materials_) {
        Materials_.emplace();
        const TChunk* editor = FindChunk(Root(), 0x3D3D);
        // In a file without 0x3D3D the material entries are looked for under 0x3DAA.
        if (editor == nullptr) editor = FindChunk(Root(), 0x3DAA);
        for (const TChunk* c = FindChunk(editor, 0xAFFF); c != nullptr; c = NextChunk(c)) Materials_->push_back(c);
    }
    return *Materials_;
}

int TFile3DS::DatabaseRelease() const {
    if (Root() == nullptr || !IsMeshRoot(Root()->Id)) return 3;
    const TChunk* version = FindChunk(Root(), 0x3D3E);
    if (version == nullptr) return 3;
    // The cast is needed because ChunkData is not const, though reading a chunk changes no member
    // of the reader.
    TBytes data(const_cast<TFile3DS*>(this)->ChunkData(*version));
    switch (data.U32()) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    default: return 3;
    }
}

// ---- materials

namespace {

// The integer form is in hundredths and is preferred: 45 gives 0.45. The float form is taken as it
// stands, without division. With neither, the result is 0.
float ReadPercent(TFile3DS& file, const TChunk* container) {
    if (const TChunk* i = FindChunk(container, 0x0030)) return TBytes(file.ChunkData(*i)).U16() / 100.0f;
    if (const TChunk* f = FindChunk(container, 0x0031)) return TBytes(file.ChunkData(*f)).F32();
    return 0;
}

TColor3DS ReadColor(TFile3DS& file, const TChunk* container) {
    // The three forms are tried in turn and a later one overwrites an earlier: 0x0010 wins over
    // 0x0011, and 0x0012 over both. With none the colour stays black.
    TColor3DS colour;
    if (const TChunk* c = FindChunk(container, 0x0011)) colour = TBytes(file.ChunkData(*c)).Bytes3();
    if (const TChunk* c = FindChunk(container, 0x0010)) colour = TBytes(file.ChunkData(*c)).Floats3();
    if (const TChunk* c = FindChunk(container, 0x0012)) colour = TBytes(file.ChunkData(*c)).Bytes3();
    return colour;
}

float ReadSingle(TFile3DS& file, const TChunk& chunk) {
    return TBytes(file.ChunkData(chunk)).F32();
}

void ReadBitmap(TFile3DS& file, const TChunk* container, std::uint16_t dataId, TBitmap3DS& map) {
    if (container == nullptr) return;
    for (const TChunk* child : ChildrenOf(container)) {
        TBytes data(file.ChunkData(*child));
        switch (child->Id) {
        case 0xA300: map.Name = data.Str(); break;
        case 0x0030: map.Percent = data.U16() / 100.0f; break;
        case 0x0031: map.Percent = data.F32(); break;
        case 0xA351: {
            const std::uint16_t f = data.U16();
            // Bit 0 clear gives 0 whatever bit 4 says; with bit 0 set, bit 4 chooses 1 and its
            // absence 2. So 0x11 gives 1 and 0x01 gives 2.
            map.Tiling = (f & 0x01) == 0 ? 0 : (f & 0x10) != 0 ? 1 : 2;
            map.IgnoreAlpha = (f & 0x100) != 0;
            map.Filter = (f & 0x20) != 0;
            map.Mirror = (f & 0x02) != 0;
            map.Negative = (f & 0x08) != 0;
            // Bit 7 is tested first, then bit 9, then bit 6 alone: 0xC0 gives 3, 0x80 gives 2,
            // 0x240 gives 4 and 0x40 gives 1.
            if ((f & 0x80) != 0) map.TintKind = (f & 0x40) != 0 ? 3 : 2;
            else map.TintKind = (f & 0x200) != 0 ? 4 : (f & 0x40) != 0 ? 1 : 0;
            break;
        }
        case 0xA353: map.Blur = data.F32(); break;
        case 0xA354: map.UScale = data.F32(); break;
        case 0xA356: map.VScale = data.F32(); break;
        case 0xA358: map.UOffset = data.F32(); break;
        case 0xA35A: map.VOffset = data.F32(); break;
        case 0xA35C: map.Rotation = data.F32(); break;
        case 0xA360: map.Tint1 = data.Bytes3(); break;
        case 0xA362: map.Tint2 = data.Bytes3(); break;
        case 0xA364: map.RedTint = data.Bytes3(); break;
        case 0xA366: map.GreenTint = data.Bytes3(); break;
        case 0xA368: map.BlueTint = data.Bytes3(); break;
        default:
            // The id of the data block differs from map to map, so the caller passes it in and it
            // cannot be a case label.
            if (child->Id == dataId) map.Data = data.Rest();
        }
    }
}

// Map chunk, mask chunk, data block of the map, data block of the mask, for the seven map sets.
struct TMapIds {
    std::uint16_t Map, Mask, MapData, MaskData;
};
// Row i fills Maps[i] of the material, so the order of the rows decides where each map ends up.
constexpr TMapIds kMapIds[7] = {
    {0xA200, 0xA33E, 0xA320, 0xA32A}, {0xA33A, 0xA340, 0xA321, 0xA32C}, {0xA210, 0xA342, 0xA322, 0xA32E},
    {0xA230, 0xA344, 0xA324, 0xA330}, {0xA204, 0xA348, 0xA325, 0xA332}, {0xA33C, 0xA346, 0xA326, 0xA334},
    {0xA33D, 0xA34A, 0xA328, 0xA336},
};
// The row of 0xA230; it must change with the table if rows are moved.
constexpr std::size_t kBumpSet = 3;

// Reads a map container of the material into its set; false when the id is no map chunk.
bool ReadMapChunk(TFile3DS& file, const TChunk& chunk, TMaterial3DS& m) {
    for (std::size_t i = 0; i < 7; ++i) {
        if (chunk.Id == kMapIds[i].Map) {
            ReadBitmap(file, &chunk, kMapIds[i].MapData, m.Maps[i].Map);
            // Read after the common children, so this value replaces a percentage that ReadBitmap
            // may have stored: 30 gives 0.3.
            if (i == kBumpSet)
                if (const TChunk* bump = FindChunk(&chunk, 0xA252))
                    m.Maps[i].Map.Percent = TBytes(file.ChunkData(*bump)).U16() / 100.0f;
            return true;
        }
        if (chunk.Id == kMapIds[i].Mask) {
            ReadBitmap(file, &chunk, kMapIds[i].MaskData, m.Maps[i].Mask);
            return true;
        }
    }
    // The reflection maps have a record of their own, outside the table, because it also holds the
    // automatic map.
    if (chunk.Id == 0xA220) ReadBitmap(file, &chunk, 0, m.ReflectMap.Map);
    else if (chunk.Id == 0xA34C) ReadBitmap(file, &chunk, 0xA338, m.ReflectMap.Mask);
    else return false;
    return true;
}

void ReadMaterialChild(TFile3DS& file, const TChunk& chunk, TMaterial3DS& m) {
    const std::uint16_t id = chunk.Id;
    if ((id >= 0x8000 && id <= 0x80FF) || id == 0xA042 || id == 0xA082) return;
    switch (id) {
    case 0xA000: m.Name = TBytes(file.ChunkData(chunk)).Str(); return;
    case 0xA010: m.Ambient = ReadColor(file, &chunk); return;
    case 0xA020: m.Diffuse = ReadColor(file, &chunk); return;
    case 0xA030: m.Specular = ReadColor(file, &chunk); return;
    case 0xA040: m.Shininess = ReadPercent(file, &chunk); return;
    case 0xA041: m.ShinStrength = ReadPercent(file, &chunk); return;
    case 0xA050: m.Transparency = ReadPercent(file, &chunk); return;
    case 0xA052: m.TransFalloff = ReadPercent(file, &chunk); return;
    case 0xA053: m.RefBlur = ReadPercent(file, &chunk); return;
    case 0xA084: m.SelfIllum = ReadPercent(file, &chunk); return;
    case 0xA087: m.WireSize = ReadSingle(file, chunk); return;
    case 0xA100: m.Shading = static_cast<std::int16_t>(TBytes(file.ChunkData(chunk)).U16()); return;
    case 0xA085: m.Shading = 0; return;
    // Works on the value stored so far, so it relies on 0xA050 coming earlier among the children:
    // 0.25 becomes -0.25.
    case 0xA08A: m.Transparency = -m.Transparency; return;
    case 0xA081: m.TwoSided = true; return;
    case 0xA080: m.UseBlur = true; return;
    case 0xA083: m.SelfIllumFlag = true; return;
    case 0xA088: m.UseWire = true; return;
    case 0xA08C: m.UseWireAbs = true; return;
    case 0xA08E: m.AdditiveFalloff = true; return;
    case 0xA240: m.UseReflBlur = true; return;
    case 0xA250: m.FaceMap = true; return;
    case 0xA310: {
        TBytes data(file.ChunkData(chunk));
        TAutoReflection3DS& a = m.ReflectMap.AutoMap;
        a.Present = true;
        data.U8();
        const std::uint8_t flags = data.U8();
        // Either bit of a mask is enough, and bit 0 is in both: 0x08 sets FirstFrameOnly alone,
        // 0x10 sets Flat alone and 0x01 sets the two together.
        a.FirstFrameOnly = (flags & 0x09) != 0;
        a.Flat = (flags & 0x11) != 0;
        data.U16();
        a.Size = static_cast<std::int32_t>(data.U32());
        a.FrameStep = static_cast<std::int32_t>(data.U32());
        return;
    }
    default:
        // An unknown id inside a material is an error, whereas ReadMeshChild passes over those it
        // does not know.
        if (!ReadMapChunk(file, chunk, m)) throw E3DSError(kInvalidChunk);
    }
}

void CheckDatabase(const TChunk* root, bool (*kind)(std::uint16_t)) {
    if (root == nullptr) throw E3DSError(kNoDatabase);
    if (!kind(root->Id)) throw E3DSError(kWrongDatabase);
}

} // namespace

std::size_t TMaterialList::Count() {
    return File.MaterialEntries().size();
}

// The list owns the result, and the pointer holds until the next load or the end of the reader.
// Each material lies in its own allocation, so resizing the list does not move it.
const TMaterial3DS* TMaterialList::Material(std::size_t index) {
    return GuardAllocation([&]() -> const TMaterial3DS* {
        const auto& entries = File.MaterialEntries();
        // Comes before the checks, so a reader with nothing loaded, or a model without materials,
        // answers null for any index instead of raising an error.
        if (entries.empty()) return nullptr;
        Items.resize(entries.size());
        CheckDatabase(File.Root(), IsModelRoot);
        if (index >= entries.size()) throw E3DSError(FormatIndex(index));
        if (!Items[index]) {
            const TChunk* entry = entries[index];
            if (entry->Id != 0xAFFF) throw E3DSError(kInvalidChunk);
            auto material = std::make_unique<TMaterial3DS>();
            for (const TChunk* child : ChildrenOf(entry)) ReadMaterialChild(File, *child, *material);
            // Stored only when every child has been read; after an error the slot stays empty and
            // the next call decodes again.
            Items[index] = std::move(material);
        }
        return Items[index].get();
    });
}

// ---- meshes

namespace {

void ReadFaceList(TFile3DS& file, const TChunk& list, TMesh3DS& mesh) {
    TBytes data(file.ChunkData(list));
    const std::size_t count = data.Count(8);
    mesh.Faces.resize(count);
    for (TFace3DS& f : mesh.Faces) {
        f.A = data.U16();
        f.B = data.U16();
        f.C = data.U16();
        f.Flags = data.U16();
    }
    for (const TChunk* g = FindChunk(&list, 0x4130); g != nullptr; g = NextChunk(g)) {
        TBytes group(file.ChunkData(*g));
        TObjMat3DS& m = mesh.MatGroups.emplace_back();
        m.Name = group.Str();
        m.Faces.resize(group.Count(2));
        for (std::uint16_t& face : m.Faces) face = group.U16();
    }
    if (const TChunk* s = FindChild(&list, 0x4150)) {
        TBytes masks(file.ChunkData(*s));
        // This chunk has no count, so its length gives the number of masks: 46 bytes make (46 - 6)
        // / 4 = 10. CheckMesh compares that with the faces.
        mesh.Smoothing.resize((s->Length - 6) / 4);
        for (std::uint32_t& mask : mesh.Smoothing) mask = masks.U32();
    }
    if (const TChunk* b = FindChild(&list, 0x4190)) {
        TBytes names(file.ChunkData(*b));
        mesh.BoxMap.Present = true;
        // All six names must be there; Str raises kInvalidChunk when the data ends early.
        for (std::string& name : mesh.BoxMap.Names) name = names.Str();
    }
}

void ReadMeshChild(TFile3DS& file, const TChunk& chunk, TMesh3DS& mesh) {
    switch (chunk.Id) {
    case 0x4110: {
        TBytes data(file.ChunkData(chunk));
        mesh.Vertices.resize(data.Count(12));
        for (TPoint3DS& v : mesh.Vertices) {
            v.X = data.F32();
            v.Y = data.F32();
            v.Z = data.F32();
        }
        break;
    }
    case 0x4111: {
        TBytes data(file.ChunkData(chunk));
        mesh.VertexFlags.resize(data.Count(2));
        for (std::uint16_t& f : mesh.VertexFlags) f = data.U16();
        break;
    }
    case 0x4120: ReadFaceList(file, chunk, mesh); break;
    case 0x4140: {
        TBytes data(file.ChunkData(chunk));
        mesh.TexVertices.resize(data.Count(8));
        for (TTexVert3DS& t : mesh.TexVertices) {
            t.U = data.F32();
            t.V = data.F32();
        }
        break;
    }
    case 0x4160: {
        TBytes data(file.ChunkData(chunk));
        for (float& value : mesh.Matrix) value = data.F32();
        break;
    }
    case 0x4165: mesh.Color = TBytes(file.ChunkData(chunk)).U8(); break;
    case 0x4170: {
        TBytes data(file.ChunkData(chunk));
        mesh.MapInfo.Present = true;
        mesh.MapInfo.Kind = data.U16();
        // 21 floats follow the 16-bit kind, so the chunk needs 86 bytes of content; with fewer,
        // F32 raises kInvalidChunk.
        mesh.MapInfo.Values.resize(2 + 3 + 1 + 12 + 3);
        for (float& value : mesh.MapInfo.Values) value = data.F32();
        break;
    }
    case 0x4181: mesh.ProcName = TBytes(file.ChunkData(chunk)).Str(); break;
    case 0x4182: mesh.ProcData = file.ChunkData(chunk); break;
    default: break;
    }
}

// Faces name vertices and groups name faces that exist; every face has a smoothing mask.
void CheckMesh(const TMesh3DS& mesh) {
    // Run once all children are read, as the face list may come before the vertices in the file.
    // It lets users of a mesh index with A, B, C and the group faces without testing them again.
    const std::size_t vertices = mesh.Vertices.size();
    for (const TFace3DS& f : mesh.Faces)
        if (f.A >= vertices || f.B >= vertices || f.C >= vertices) throw E3DSError(kInvalidChunk);
    for (const TObjMat3DS& group : mesh.MatGroups)
        for (std::uint16_t face : group.Faces)
            if (face >= mesh.Faces.size()) throw E3DSError(kInvalidChunk);
    // No masks at all is allowed and means no smoothing groups; 10 masks for 12 faces are refused,
    // while surplus ones are kept.
    if (!mesh.Smoothing.empty() && mesh.Smoothing.size() < mesh.Faces.size()) throw E3DSError(kInvalidChunk);
}

} // namespace

const std::vector<const TChunk*>& TObjectList::MeshObjects() {
    if (!Objects) {
        Objects.emplace();
        for (const TChunk* object : File.NamedObjects())
            if (FindChunk(object, 0x4100) != nullptr) Objects->push_back(object);
    }
    return *Objects;
}

// Makes no database check: with nothing loaded the count is 0, while Mesh raises kNoDatabase.
std::size_t TObjectList::MeshCount() {
    if (Meshes.empty()) Meshes.resize(MeshObjects().size());
    return Meshes.size();
}

// The index counts only the objects that hold a mesh, so it is not an index into NamedObjects. The
// result is owned and kept as in the material list.
const TMesh3DS* TObjectList::Mesh(std::size_t index) {
    return GuardAllocation([&]() -> const TMesh3DS* {
        CheckDatabase(File.Root(), IsMeshRoot);
        const std::vector<const TChunk*>& objects = MeshObjects();
        if (index >= objects.size()) throw E3DSError(FormatIndex(index));
        Meshes.resize(objects.size());
        if (!Meshes[index]) {
            const TChunk* object = objects[index];
            const TChunk* triangles = FindChild(object, 0x4100);
            // MeshObjects accepts a 0x4100 at any depth, but only a direct child is read here, so
            // an object with a deeper one is counted and then raises this error.
            if (triangles == nullptr) throw E3DSError(kWrongObject);
            auto mesh = std::make_unique<TMesh3DS>();
            mesh->Name = TBytes(File.ChunkData(*object)).Str();
            for (const TChunk* child : ChildrenOf(triangles)) ReadMeshChild(File, *child, *mesh);
            // These flags are children of the object, beside the mesh chunk and not in it. The id
            // gives the slot: 0x4012 sets ObjectFlags[2].
            for (const TChunk* child : ChildrenOf(object))
                if (child->Id >= 0x4010 && child->Id <= 0x4017) mesh->ObjectFlags[child->Id - 0x4010] = true;
            CheckMesh(*mesh);
            Meshes[index] = std::move(mesh);
        }
        return Meshes[index].get();
    });
}

} // namespace kq::f3ds
