#pragma once
// The drawing that libKelvacad.so hands out: IDxf over the shared DXF reader, its children as
// IDxfLayer, IDxfBlock, IDxfAttdef, IDxfInsertBlock and IDxfAttrib objects, the view window,
// ZoomExtents and Paint.

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>

#include "dxflib/entity_painting.h"
#include "dxflib/kelvacad_interface.h"
#include "importers/dxf/dxf_model.h"

namespace kq::kelvacad {

class TChildObject;

// Hands Text to the host through Allocator as a counted text: length in the 32-bit word before
// the first character, a NUL after it; an empty text goes as a null pointer. Nothing happens
// without an allocator.
void PassText(TStringAllocator allocator, const std::string& text, THostText* destination);

class TDrawingObject final : public IDxf {
public:
    TDrawingObject();
    ~TDrawingObject();

    HRESULT QueryInterface(const TGuid& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    void SetStringAllocator(TStringAllocator allocator) override { Allocator_ = allocator; }
    std::int32_t GetParseLine() override { return Drawing_.ParseLine; }
    void GetHeaderInfo(dxf::TDxfHeaderInfo& header) override { header = Drawing_.Header; }
    void GetFileName(THostText* text) override;
    void GetLayer(std::int32_t index, IDxfLayer*& layer) override;
    std::int32_t GetLayerCount() override { return static_cast<std::int32_t>(Drawing_.Layers.size()); }
    void GetBlock(std::int32_t index, IDxfBlock*& block) override;
    std::int32_t GetBlockCount() override { return static_cast<std::int32_t>(Drawing_.Blocks.size()); }
    float GetViewWidth() override { return ViewWidth_; }
    float GetViewHeight() override { return ViewHeight_; }
    float GetViewDepth() override { return ViewDepth_; }
    std::uint8_t GetInsUnits() override;
    void SetProgressProc(TProgressProc progress) override { Progress_ = progress; }
    std::int32_t LoadFromFile(const char* fileName) override;
    void ZoomExtents() override;
    std::int32_t Paint(TCanvas* target, TCanvas* mask, std::int32_t xOffset, std::int32_t yOffset,
                       std::int32_t bitmapWidth, std::int32_t bitmapHeight, float zoom, std::int32_t destX,
                       std::int32_t destY, std::int32_t copyWidth, std::int32_t copyHeight, std::uint8_t background,
                       std::uint8_t mode) override;
    void GetLoadWarning(THostText* text) override { PassText(Allocator_, LoadWarning_, text); }

    // The object of a model child, made on first use; nullptr for nullptr.
    template <class Interface> Interface* ObjectOf(const dxf::TDxfChild* child);
    TStringAllocator Allocator() const { return Allocator_; }
    const dxf::TDxf& Drawing() const { return Drawing_; }

private:
    // Stores the window and makes it square, keeping its top-left corner.
    void SetViewWindow(float minX, float minY, float maxX, float maxY);
    std::int32_t PaintInto(TDxfPaintDevice& device, float zoom);

    std::atomic<std::uint32_t> References_{0};
    TStringAllocator Allocator_ = nullptr;
    std::string LoadWarning_;
    TProgressProc Progress_ = nullptr;
    dxf::TDxf Drawing_;
    float ViewWidth_ = 0, ViewHeight_ = 0, ViewDepth_ = 0;
    TPaintScales Scales_;
    double CachedSx_ = 0, CachedSy_ = 0;
    bool LoadedSincePaint_ = false;
    TPreparedLayout Layout_;
    std::unordered_map<const dxf::TDxfChild*, std::unique_ptr<TChildObject>> Children_;
};


} // namespace kq::kelvacad
