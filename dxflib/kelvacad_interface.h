#pragma once
// The binary interface of libKelvacad.so, shared by the library and its host: the entry point
// GetObject, the interface ids, the result codes and the interfaces of the DXF drawing and its
// children. Every interface begins with the reference-counting triple; operation 3 stores the
// host's string-copy procedure. Both sides are built together by one compiler, so the interfaces
// are C++ abstract classes whose slot order is their declaration order; kelvacad.h, installed beside
// the library, gives programs in C the same interface as tables of functions.
//
// Threads: a drawing and its children are used from one thread at a time; different drawings may be
// used on different threads at once, each on its own (the text engine they share takes turns).

#include <cstdint>

#include "importers/dxf/dxf_header.h"

namespace kq::kelvacad {

struct TGuid {
    std::uint32_t Data1;
    std::uint16_t Data2, Data3;
    std::uint8_t Data4[8];
    friend bool operator==(const TGuid&, const TGuid&) = default;
};

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

inline constexpr TGuid kClassDxf = {0x1E18E001, 0xAB7F, 0x4825, {0x93, 0x33, 0x17, 0xFD, 0xC4, 0x8F, 0x73, 0xC4}};
inline constexpr TGuid kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr TGuid kIidDxf = {0x4C10622E, 0xEBE4, 0x4A00, {0xA9, 0x93, 0xD4, 0xC1, 0xD5, 0x04, 0x85, 0x33}};
inline constexpr TGuid kIidDxfChild = {0xD4F00ADB, 0xB5F2, 0x442B, {0xAB, 0x70, 0xCB, 0x98, 0x82, 0x5A, 0x7B, 0x01}};
inline constexpr TGuid kIidDxfLayer = {0x67133189, 0x13A6, 0x4EF3, {0x8C, 0x41, 0x2F, 0x6C, 0x9F, 0x44, 0xD0, 0xD4}};
inline constexpr TGuid kIidDxfBlock = {0xCB035632, 0xF821, 0x4F2F, {0x94, 0x2E, 0x95, 0xC6, 0x35, 0x7F, 0x0A, 0xD8}};
inline constexpr TGuid kIidDxfAttdef = {0x3E329E8C, 0xCB59, 0x4E08, {0xB0, 0xC2, 0xB7, 0xEF, 0xD8, 0x77, 0x81, 0xF7}};
inline constexpr TGuid kIidDxfInsertBlock = {0x79C59348, 0x9989, 0x42B7, {0x8F, 0xA5, 0x1D, 0x2C, 0x94, 0xFD, 0x46, 0x54}};
inline constexpr TGuid kIidDxfAttrib = {0x12773111, 0x58B6, 0x41CE, {0x80, 0x3C, 0x04, 0xD0, 0x0F, 0x15, 0x88, 0xEF}};

// A text variable of the host; the library only hands it to the string-copy procedure.
struct THostText;
// Copies Source (length in the 32-bit word before its first character, NUL after it; a null
// pointer is an empty text) into the host's Destination.
using TStringAllocator = void (*)(const char* source, THostText* destination);
using TProgressProc = void (*)(std::int32_t position, std::int32_t total);

struct TPoint3 {
    float X = 0, Y = 0, Z = 0;
};
// A handle: at most 16 characters and a NUL.
struct THandleBuffer {
    char Text[20] = {};
};

// The "device context" of Paint: 32-bit pixels, Stride pixels per row, which Paint writes as
// 0xFFRRGGBB (a mask as 0xFF000000 where the drawing drew, 0xFFFFFFFF elsewhere).
struct TCanvas {
    std::int32_t Width = 0, Height = 0, Stride = 0;
    std::uint32_t* Pixels = nullptr;
};

// Paint modes.
inline constexpr std::uint8_t kPaintTransparent = 1;
inline constexpr std::uint8_t kPaintSwapBlackWhite = 2;

class IDllDef {
public:
    virtual HRESULT QueryInterface(const TGuid& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;
    virtual void SetStringAllocator(TStringAllocator allocator) = 0;

protected:
    ~IDllDef() = default;
};

class IDxfChild : public IDllDef {
public:
    virtual float GetWidth() = 0;
    virtual float GetHeight() = 0;
    virtual float GetDepth() = 0;
    virtual void GetMaxPoint(TPoint3& point) = 0;
    virtual void GetMinPoint(TPoint3& point) = 0;

protected:
    ~IDxfChild() = default;
};

class IDxfLayer : public IDxfChild {
public:
    virtual bool IsVisible() = 0;
    virtual bool IsFrozen() = 0;
    virtual bool IsLocked() = 0;
    virtual std::int32_t GetFlags() = 0;
    virtual std::int32_t GetColor() = 0;
    virtual void GetName(THostText* text) = 0;
    virtual void GetHandle(THandleBuffer& handle) = 0;

protected:
    ~IDxfLayer() = default;
};

class IDxfInsertBlock;

class IDxfBlock : public IDxfChild {
public:
    virtual void GetName(THostText* text) = 0;
    virtual void GetHandle(THandleBuffer& handle) = 0;
    virtual std::int32_t GetFlags() = 0;
    virtual void GetBaseCoord(TPoint3& point) = 0;
    virtual void GetDescription(THostText* text) = 0;
    // Nil for an index outside 0 .. GetInsertCount - 1.
    virtual void GetInsert(std::int32_t index, IDxfInsertBlock*& insert) = 0;
    virtual std::int32_t GetInsertCount() = 0;

protected:
    ~IDxfBlock() = default;
};

class IDxfAttdef : public IDxfChild {
public:
    virtual void GetTag(THostText* text) = 0;
    virtual void GetDefaultValue(THostText* text) = 0;
    virtual void GetPrompt(THostText* text) = 0;
    virtual bool IsConstant() = 0;
    virtual bool IsVisible() = 0;

protected:
    ~IDxfAttdef() = default;
};

class IDxfAttrib : public IDxfChild {
public:
    virtual void GetValue(THostText* text) = 0;
    virtual void GetAttdef(IDxfAttdef*& attdef) = 0;

protected:
    ~IDxfAttrib() = default;
};

class IDxfInsertBlock : public IDxfChild {
public:
    virtual void GetHandle(THandleBuffer& handle) = 0;
    virtual void GetPosition(TPoint3& point) = 0;
    virtual std::int32_t GetRotation() = 0;
    virtual void GetScale(TPoint3& point) = 0;
    virtual std::int32_t GetColumnCount() = 0;
    virtual std::int32_t GetRowCount() = 0;
    virtual float GetColumnSpacing() = 0;
    virtual float GetRowSpacing() = 0;
    virtual void GetBlock(IDxfBlock*& block) = 0;
    virtual void GetBlockName(THostText* text) = 0;
    virtual std::int32_t GetAttribCount() = 0;
    virtual void GetAttrib(std::int32_t index, IDxfAttrib*& attrib) = 0;
    virtual void GetLayer(IDxfLayer*& layer) = 0;

protected:
    ~IDxfInsertBlock() = default;
};

class IDxf : public IDllDef {
public:
    virtual std::int32_t GetParseLine() = 0;
    // Texts of the record point into the drawing and stay valid until its next load.
    virtual void GetHeaderInfo(dxf::TDxfHeaderInfo& header) = 0;
    virtual void GetFileName(THostText* text) = 0;
    virtual void GetLayer(std::int32_t index, IDxfLayer*& layer) = 0;
    virtual std::int32_t GetLayerCount() = 0;
    virtual void GetBlock(std::int32_t index, IDxfBlock*& block) = 0;
    virtual std::int32_t GetBlockCount() = 0;
    virtual float GetViewWidth() = 0;
    virtual float GetViewHeight() = 0;
    virtual float GetViewDepth() = 0;
    virtual std::uint8_t GetInsUnits() = 0;
    virtual void SetProgressProc(TProgressProc progress) = 0;
    virtual std::int32_t LoadFromFile(const char* fileName) = 0;
    virtual void ZoomExtents() = 0;
    virtual std::int32_t Paint(TCanvas* target, TCanvas* mask, std::int32_t xOffset, std::int32_t yOffset,
                               std::int32_t bitmapWidth, std::int32_t bitmapHeight, float zoom, std::int32_t destX,
                               std::int32_t destY, std::int32_t copyWidth, std::int32_t copyHeight,
                               std::uint8_t background, std::uint8_t mode) = 0;

protected:
    ~IDxf() = default;
};

using TGetObject = HRESULT (*)(const TGuid& classId, const TGuid& interfaceId, void** object);

} // namespace kq::kelvacad

// The library's only export.
extern "C" kq::kelvacad::HRESULT GetObject(const kq::kelvacad::TGuid& classId, const kq::kelvacad::TGuid& interfaceId,
                                           void** object);
