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

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "dxflib/kelvacad.h"
#include "importers/dxf/dxf_header.h"

// The ids compare field by field.
inline bool operator==(const KvGuid& a, const KvGuid& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::equal(std::begin(a.Data4), std::end(a.Data4), std::begin(b.Data4));
}

namespace kq::kelvacad {

// The records and ids are those of the C interface.
using TGuid = KvGuid;
using TPoint3 = KvPoint3;
using THandleBuffer = KvHandleBuffer;
using TCanvas = KvCanvas;

using HRESULT = KvResult;
inline constexpr HRESULT S_OK = KV_S_OK;
inline constexpr HRESULT E_FAIL = KV_E_FAIL;
inline constexpr HRESULT E_NOINTERFACE = KV_E_NOINTERFACE;
inline constexpr HRESULT E_INVALIDARG = KV_E_INVALIDARG;

inline constexpr TGuid kClassDxf = KV_GUID_CLASS_DXF;
inline constexpr TGuid kIidUnknown = KV_GUID_UNKNOWN;
inline constexpr TGuid kIidDxf = KV_GUID_DXF;
inline constexpr TGuid kIidDxfChild = KV_GUID_DXF_CHILD;
inline constexpr TGuid kIidDxfLayer = KV_GUID_DXF_LAYER;
inline constexpr TGuid kIidDxfBlock = KV_GUID_DXF_BLOCK;
inline constexpr TGuid kIidDxfAttdef = KV_GUID_DXF_ATTDEF;
inline constexpr TGuid kIidDxfInsertBlock = KV_GUID_DXF_INSERT;
inline constexpr TGuid kIidDxfAttrib = KV_GUID_DXF_ATTRIB;

// A text variable of the host; the library only hands it to the string-copy procedure.
struct THostText;
// Copies Source (length in the 32-bit word before its first character, NUL after it; a null
// pointer is an empty text) into the host's Destination.
using TStringAllocator = void (*)(const char* source, THostText* destination);
using TProgressProc = void (*)(std::int32_t position, std::int32_t total);

// Paint modes.
inline constexpr std::uint8_t kPaintTransparent = KV_PAINT_TRANSPARENT;
inline constexpr std::uint8_t kPaintSwapBlackWhite = KV_PAINT_SWAP_BLACK_WHITE;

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
    // The warning of the last load (entities left out for a layer the drawing lacks), empty when
    // none; after the operations of the published table, so that their slots stay.
    virtual void GetLoadWarning(THostText* text) = 0;

protected:
    ~IDxf() = default;
};

using TGetObject = KvResult (*)(const KvGuid* classId, const KvGuid* interfaceId, void** object);

// The export (declared in kelvacad.h) with the ids by reference.
inline HRESULT GetObject(const TGuid& classId, const TGuid& interfaceId, void** object) {
    return ::GetObject(&classId, &interfaceId, object);
}

} // namespace kq::kelvacad
