#pragma once
// Reader of 3DS chunk files. Loading builds the tree of chunk headers of the whole file, a small fixed
// record a chunk, and keeps the file open; the data of a chunk is read from it and decoded only when a
// material or mesh is asked for, and every length, count, string and index is checked against the
// bytes and vertices there are.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kq::f3ds {

class E3DSError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

extern const char* const kNotEnoughMemory;
extern const char* const kInvalidChunk;
extern const char* const kNoDatabase;
extern const char* const kWrongDatabase;
extern const char* const kWrongObject;
extern const char* const kInvalidIndex;
extern const char* const kReadError;

// A chunk header in the tree, sixteen bytes however many chunks a file holds. The records lie in
// one array in the order of the file: a chunk's first child is the record after it, and its next
// sibling lies SiblingOffset records further on.
struct TChunk {
    std::uint16_t Id = 0;
    bool HasChildren = false;
    std::uint32_t Length = 0;
    std::uint32_t Position = 0;
    std::uint32_t SiblingOffset = 0; // 0: the last child

    const TChunk* FirstChild() const { return HasChildren ? this + 1 : nullptr; }
    const TChunk* NextSibling() const { return SiblingOffset != 0 ? this + SiblingOffset : nullptr; }
};

struct TColor3DS {
    float R = 0, G = 0, B = 0;
};

struct TPoint3DS {
    float X = 0, Y = 0, Z = 0;
};

struct TTexVert3DS {
    float U = 0, V = 0;
};

struct TFace3DS {
    std::uint16_t A = 0, B = 0, C = 0, Flags = 0;
};

struct TBitmap3DS {
    std::string Name;
    float Percent = 0;
    std::int32_t Tiling = 0;      // 0, 1 or 2
    bool IgnoreAlpha = false;     // bit 8
    bool Filter = false;          // bit 5 (summed area)
    bool Mirror = false;          // bit 1
    bool Negative = false;        // bit 3
    std::int32_t TintKind = 0;    // 0..4
    float Blur = 0;
    float UScale = 1, VScale = 1, UOffset = 0, VOffset = 0, Rotation = 0;
    TColor3DS Tint1{0, 0, 0}, Tint2{1, 1, 1}, RedTint{1, 0, 0}, GreenTint{0, 1, 0}, BlueTint{0, 0, 1};
    std::vector<std::uint8_t> Data;
};

struct TMapSet3DS {
    TBitmap3DS Map, Mask;
};

struct TAutoReflection3DS {
    bool Present = false;
    bool FirstFrameOnly = false; // mask 0x09
    bool Flat = false;           // mask 0x11
    std::int32_t Size = 100;
    std::int32_t FrameStep = 1;
};

struct TRMapSet3DS {
    TBitmap3DS Map;
    TAutoReflection3DS AutoMap;
    TBitmap3DS Mask;
};

struct TMaterial3DS {
    std::string Name;
    TColor3DS Ambient, Diffuse, Specular;
    float Shininess = 0, Transparency = 0, SelfIllum = 0;
    float ShinStrength = 0, TransFalloff = 0, RefBlur = 0; // 0xA041, 0xA052, 0xA053
    float WireSize = 1;                                    // 0xA087
    std::int16_t Shading = 3;                              // 1 flat, 0 wire frame
    bool TwoSided = false, UseBlur = false, SelfIllumFlag = false, UseWire = false, UseWireAbs = false,
         AdditiveFalloff = false, UseReflBlur = false, FaceMap = false; // 0xA081 0xA080 0xA083 0xA088 0xA08C 0xA08E 0xA240 0xA250
    std::array<TMapSet3DS, 7> Maps;                                     // texture 1 first
    TRMapSet3DS ReflectMap;
};

struct TObjMat3DS {
    std::string Name;
    std::vector<std::uint16_t> Faces;
};

struct TBoxMap3DS {
    bool Present = false;
    std::array<std::string, 6> Names;
};

struct TProcedure3DS {
    bool Present = false;
    std::uint16_t Kind = 0;
    std::vector<float> Values; // in file order
};

struct TMesh3DS {
    std::string Name;
    std::vector<TPoint3DS> Vertices;
    std::vector<std::uint16_t> VertexFlags;
    std::vector<TFace3DS> Faces;
    std::vector<TTexVert3DS> TexVertices;
    std::vector<std::uint32_t> Smoothing; // one mask per face; empty = no smoothing groups
    std::vector<TObjMat3DS> MatGroups;
    std::array<float, 12> Matrix{};
    std::uint8_t Color = 0;
    TProcedure3DS MapInfo;               // 0x4170
    TBoxMap3DS BoxMap;
    std::string ProcName;                // 0x4181
    std::vector<std::uint8_t> ProcData;  // 0x4182
    std::array<bool, 8> ObjectFlags{};   // 0x4010 (hidden) .. 0x4017
    bool Hidden() const { return ObjectFlags[0]; }
};

class TFile3DS;

class TMaterialList {
public:
    explicit TMaterialList(TFile3DS& file) : File(file) {}
    std::size_t Count();
    const TMaterial3DS* Material(std::size_t index);
    void Clear() { Items.clear(); }

private:
    TFile3DS& File;
    std::vector<std::unique_ptr<TMaterial3DS>> Items;
};

class TObjectList {
public:
    explicit TObjectList(TFile3DS& file) : File(file) {}
    std::size_t MeshCount();
    const TMesh3DS* Mesh(std::size_t index);
    void Clear() {
        Meshes.clear();
        Objects.reset();
    }

private:
    const std::vector<const TChunk*>& MeshObjects();

    TFile3DS& File;
    std::vector<std::unique_ptr<TMesh3DS>> Meshes;
    std::optional<std::vector<const TChunk*>> Objects; // the named objects that hold a mesh
};

// Called with (0, file size) before the tree is built, then with (position, 0) before each header.
using T3DSProgress = std::function<void(std::uint32_t position, std::uint32_t total)>;

class TFile3DS {
public:
    TFile3DS();
    explicit TFile3DS(const std::string& fileName);
    TFile3DS(const TFile3DS&) = delete;
    TFile3DS& operator=(const TFile3DS&) = delete;
    ~TFile3DS();

    // Opens the file, which stays open until the reader is freed or loads another.
    void LoadFromFile(const std::string& fileName);
    // The same, from bytes in memory (the fuzz target and tests use it), which the reader copies.
    void LoadFromBytes(std::string_view bytes);
    int DatabaseRelease() const;
    // Whether the first chunk is a model's, a mesh file's or a material library's; any other file
    // loads as a root alone.
    bool HoldsModel() const;

    const std::string& FileName() const { return Name; }
    const TChunk* Root() const { return Chunks.empty() ? nullptr : Chunks.data(); }
    TMaterialList& Materials() { return MaterialList; }
    TObjectList& Objects() { return ObjectList; }
    void SetProgress(T3DSProgress progress) { Progress = std::move(progress); }

    // Named objects (0x4000) and material entries (0xAFFF), listed once per load.
    const std::vector<const TChunk*>& NamedObjects();
    const std::vector<const TChunk*>& MaterialEntries();
    // The own data of a chunk, read from the file now.
    std::vector<std::uint8_t> ChunkData(const TChunk& chunk);

private:
    void Reset();
    void Load(std::uint64_t size);
    void ReadHeader(std::uint32_t position, TChunk& chunk);
    void Build(std::size_t chunk, bool section, int depth);
    std::uint32_t OwnDataLength(const TChunk& chunk);
    void ReadAt(std::uint32_t position, void* buffer, std::size_t size);
    void ReadAhead(std::uint32_t position, void* buffer, std::size_t size);

    std::string Name;
    int File = -1;     // the open file that chunks are read from, or
    std::string Bytes; // the bytes given to LoadFromBytes
    static constexpr std::uint32_t kReadAhead = 65536;
    std::vector<char> Window; // the part of the file read ahead, from WindowStart
    std::uint32_t WindowStart = 0;
    std::uint32_t Size = 0;
    std::vector<TChunk> Chunks; // the tree's records in file order
    std::optional<std::vector<const TChunk*>> Objects_;
    std::optional<std::vector<const TChunk*>> Materials_;
    TMaterialList MaterialList;
    TObjectList ObjectList;
    T3DSProgress Progress;
};

// Depth-first search that starts at the chunk itself; nullptr when nothing matches.
const TChunk* FindChunk(const TChunk* from, std::uint16_t id);
// The next sibling with the same id.
const TChunk* NextChunk(const TChunk* chunk);
// The first direct child with the id.
const TChunk* FindChild(const TChunk* parent, std::uint16_t id);
// The direct children of a chunk.
std::vector<const TChunk*> ChildrenOf(const TChunk* parent);

} // namespace kq::f3ds
