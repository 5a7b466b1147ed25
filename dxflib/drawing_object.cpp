/*
 * Presents a parsed DXF drawing as a reference-counted interface object and hands out its layers,
 * blocks, inserts and attributes as small uncounted objects. LoadFromFile fills the model and
 * squares the view window. Paint derives its scales from that window, has a TEntityPainter lay out
 * texts and line patterns again when scales or model have changed, draws into an off-screen device
 * and copies the result out. ZoomExtents uses the same painting on a trial picture to fit the
 * window to what is drawn. Child objects refer into the model, so the next load or the drawing's
 * end destroys them.
 */
#include "dxflib/drawing_object.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <new>
#include <vector>

#include "dxflib/font_engine.h"
#include "importers/dxf/dxf_entities.h"
#include "importers/dxf/dxf_styles.h"
#include "importers/dxf/dxf_text.h"

namespace kq::kelvacad {

using namespace kq::dxf;

namespace {

constexpr std::int32_t kZoomSide = 500;

TPoint3 Point(const TVec3& v) { return {v.x, v.y, v.z}; }

// Clears the buffer first, so a short handle leaves no rest of an earlier one; a handle over 16
// bytes is cut.
void CopyHandle(const std::string& handle, THandleBuffer& buffer) {
    buffer = THandleBuffer();
    std::memcpy(buffer.Text, handle.data(), std::min<std::size_t>(handle.size(), 16));
}

// Maps an interface type to its identifier. The primary template has no body, so a child class
// over a new interface needs a specialization here.
template <class I> constexpr const TGuid& InterfaceId();
template <> constexpr const TGuid& InterfaceId<IDxfLayer>() { return kIidDxfLayer; }
template <> constexpr const TGuid& InterfaceId<IDxfBlock>() { return kIidDxfBlock; }
template <> constexpr const TGuid& InterfaceId<IDxfAttdef>() { return kIidDxfAttdef; }
template <> constexpr const TGuid& InterfaceId<IDxfInsertBlock>() { return kIidDxfInsertBlock; }
template <> constexpr const TGuid& InterfaceId<IDxfAttrib>() { return kIidDxfAttrib; }

// The folder of the library: the program's folder, where "CAD/Fonts" lies.
std::filesystem::path LibraryFolder() {
    // Looking up a function of this very module gives the path of the library that contains it,
    // whichever program has loaded it.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return {};
    std::error_code error;
    return std::filesystem::weakly_canonical(info.dli_fname, error).parent_path();
}

} // namespace

void PassText(TStringAllocator allocator, const std::string& text, THostText* destination) {
    if (!allocator) return;
    if (text.empty()) {
        allocator(nullptr, destination);
        return;
    }
    // One block holds the length word, the characters and the NUL: "Wall" takes 4 + 4 + 1 = 9
    // bytes and the host gets a pointer to byte 4. The block is freed on return, so that pointer
    // is valid only during the allocator call.
    std::vector<char> buffer(sizeof(std::int32_t) + text.size() + 1, '\0');
    const auto length = static_cast<std::int32_t>(text.size());
    std::memcpy(buffer.data(), &length, sizeof length);
    std::memcpy(buffer.data() + sizeof length, text.data(), text.size());
    allocator(buffer.data() + sizeof length, destination);
}

// The objects of a drawing's children: not reference counted, owned by the drawing object.
class TChildObject {
public:
    virtual ~TChildObject() = default;
    // Gives the interface part as an untyped pointer. It is a separate base from TChildObject, at
    // another address, so ObjectOf must fetch it here instead of casting the TChildObject pointer.
    virtual void* Interface() = 0;
};

template <class I, class M> class TChildImpl : public I, public TChildObject {
public:
    // The allocator is copied at creation; setting another one on the drawing later does not reach
    // children that already exist.
    TChildImpl(TDrawingObject& owner, const M& model) : Owner_(owner), Model_(model), Allocator_(owner.Allocator()) {}
    void* Interface() override { return static_cast<I*>(this); }
    HRESULT QueryInterface(const TGuid& iid, void** object) override {
        if (iid == InterfaceId<I>() || iid == kIidDxfChild || iid == kIidUnknown) {
            *object = static_cast<I*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Counting has no effect on a child: holding a reference does not keep it alive past the next
    // load, and releasing it frees nothing.
    std::uint32_t AddRef() override { return 0; }
    std::uint32_t Release() override { return 0; }
    void SetStringAllocator(TStringAllocator allocator) override { Allocator_ = allocator; }
    float GetWidth() override { return Model_.GetWidth(); }
    float GetHeight() override { return Model_.GetHeight(); }
    float GetDepth() override { return Model_.GetDepth(); }
    void GetMaxPoint(TPoint3& point) override { point = Point(Model_.Max); }
    void GetMinPoint(TPoint3& point) override { point = Point(Model_.Min); }

protected:
    void Text(const std::string& text, THostText* destination) { PassText(Allocator_, text, destination); }
    TDrawingObject& Owner_;
    const M& Model_;
    TStringAllocator Allocator_;
};

class TLayerObject final : public TChildImpl<IDxfLayer, TDxfLayer> {
public:
    using TChildImpl::TChildImpl;
    bool IsVisible() override { return Model_.IsVisible(); }
    bool IsFrozen() override { return Model_.IsFrozen(); }
    bool IsLocked() override { return Model_.IsLocked(); }
    std::int32_t GetFlags() override { return Model_.Flags; }
    std::int32_t GetColor() override { return Model_.Colour; }
    void GetName(THostText* text) override { Text(Model_.Name, text); }
    void GetHandle(THandleBuffer& handle) override { CopyHandle(Model_.Handle, handle); }
};

class TBlockObject final : public TChildImpl<IDxfBlock, TDxfBlock> {
public:
    using TChildImpl::TChildImpl;
    void GetName(THostText* text) override { Text(Model_.Name, text); }
    void GetHandle(THandleBuffer& handle) override { CopyHandle(Model_.Handle, handle); }
    std::int32_t GetFlags() override { return Model_.Flags; }
    void GetBaseCoord(TPoint3& point) override { point = Point(Model_.Base); }
    void GetDescription(THostText* text) override { Text(Model_.Description, text); }
    void GetInsert(std::int32_t index, IDxfInsertBlock*& insert) override {
        // An index outside the list gives null. The owner's cache makes repeated calls return the
        // same object.
        insert = index >= 0 && index < GetInsertCount() ? Owner_.ObjectOf<IDxfInsertBlock>(Model_.Inserts[index]) : nullptr;
    }
    std::int32_t GetInsertCount() override { return static_cast<std::int32_t>(Model_.Inserts.size()); }
};

class TAttdefObject final : public TChildImpl<IDxfAttdef, TDxfAttdef> {
public:
    using TChildImpl::TChildImpl;
    void GetTag(THostText* text) override { Text(Model_.Tag, text); }
    void GetDefaultValue(THostText* text) override { Text(Model_.DefaultValue, text); }
    void GetPrompt(THostText* text) override { Text(Model_.Prompt, text); }
    bool IsConstant() override { return Model_.IsConstant(); }
    bool IsVisible() override { return Model_.Drawable; }
};

class TAttribObject final : public TChildImpl<IDxfAttrib, TDxfAttrib> {
public:
    using TChildImpl::TChildImpl;
    void GetValue(THostText* text) override { Text(Model_.Value, text); }
    void GetAttdef(IDxfAttdef*& attdef) override { attdef = Owner_.ObjectOf<IDxfAttdef>(Model_.Attdef); }
};

class TInsertObject final : public TChildImpl<IDxfInsertBlock, TDxfInsertBlock> {
public:
    using TChildImpl::TChildImpl;
    void GetHandle(THandleBuffer& handle) override { CopyHandle(Model_.Handle, handle); }
    void GetPosition(TPoint3& point) override { point = Point(Model_.Position); }
    std::int32_t GetRotation() override { return Model_.Rotation; }
    void GetScale(TPoint3& point) override { point = Point(Model_.ScaleXYZ); }
    std::int32_t GetColumnCount() override { return Model_.Columns; }
    std::int32_t GetRowCount() override { return Model_.Rows; }
    float GetColumnSpacing() override { return Model_.ColumnSpacing; }
    float GetRowSpacing() override { return Model_.RowSpacing; }
    void GetBlock(IDxfBlock*& block) override { block = Owner_.ObjectOf<IDxfBlock>(Model_.Block); }
    void GetBlockName(THostText* text) override { Text(Model_.BlockName, text); }
    std::int32_t GetAttribCount() override { return static_cast<std::int32_t>(Attribs().size()); }
    void GetAttrib(std::int32_t index, IDxfAttrib*& attrib) override {
        // The index counts attributes alone: if the children were a text and two attributes, index
        // 1 would be the third child. The list is built again on each call.
        const std::vector<const TDxfChild*> attribs = Attribs();
        attrib = index >= 0 && index < static_cast<std::int32_t>(attribs.size()) ? Owner_.ObjectOf<IDxfAttrib>(attribs[index])
                                                                                 : nullptr;
    }
    void GetLayer(IDxfLayer*& layer) override { layer = Owner_.ObjectOf<IDxfLayer>(Model_.Layer); }

private:
    std::vector<const TDxfChild*> Attribs() const {
        std::vector<const TDxfChild*> attribs;
        for (const auto& child : Model_.Children.Items)
            if (child->Kind() == TDxfKind::Attrib) attribs.push_back(child.get());
        return attribs;
    }
};

// Finds the host's object for a model child, or makes it at the first request and keeps it under
// the child's address. Interface must be the one belonging to the child's kind, because the final
// cast starts from an untyped pointer and checks nothing.
template <class Interface> Interface* TDrawingObject::ObjectOf(const TDxfChild* child) {
    if (!child) return nullptr;
    auto found = Children_.find(child);
    if (found == Children_.end()) {
        std::unique_ptr<TChildObject> object;
        switch (child->Kind()) {
        case TDxfKind::Layer: object = std::make_unique<TLayerObject>(*this, static_cast<const TDxfLayer&>(*child)); break;
        case TDxfKind::Block: object = std::make_unique<TBlockObject>(*this, static_cast<const TDxfBlock&>(*child)); break;
        case TDxfKind::Attdef: object = std::make_unique<TAttdefObject>(*this, static_cast<const TDxfAttdef&>(*child)); break;
        case TDxfKind::Attrib: object = std::make_unique<TAttribObject>(*this, static_cast<const TDxfAttrib&>(*child)); break;
        case TDxfKind::Insert: object = std::make_unique<TInsertObject>(*this, static_cast<const TDxfInsertBlock&>(*child)); break;
        default: return nullptr;
        }
        found = Children_.emplace(child, std::move(object)).first;
    }
    return static_cast<Interface*>(found->second->Interface());
}

// The reader's font hooks go to the same TFontEngine that measures and renders, so a font the
// reader adds is there for painting too.
TDrawingObject::TDrawingObject() {
    Drawing_.Build3DFaces = false;
    Drawing_.DecodeTextPercent = false;
    Drawing_.FontExists = [](const std::string& face) { return TFontEngine::Instance().FaceInstalled(face); };
    Drawing_.AddFont = [](const std::string& path, const std::string& face) {
        return TFontEngine::Instance().AddFontFile(path, face);
    };
    Drawing_.RemoveFont = [](const std::string& path) { TFontEngine::Instance().RemoveFontFile(path); };
    Drawing_.FontFolder = (LibraryFolder() / "CAD" / "Fonts").string();
}

// Defined here because destroying the map of unique_ptr needs TChildObject complete, and the
// header merely declares it.
TDrawingObject::~TDrawingObject() = default;

HRESULT TDrawingObject::QueryInterface(const TGuid& iid, void** object) {
    if (iid == kIidDxf || iid == kIidUnknown) {
        *object = static_cast<IDxf*>(this);
        // The count starts at 0, so a new object is held by nobody until its first AddRef.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t TDrawingObject::AddRef() { return ++References_; }

std::uint32_t TDrawingObject::Release() {
    // The decremented count is kept in a local because References_ must not be read again once the
    // object may be gone.
    const std::uint32_t left = --References_;
    if (left == 0) delete this;
    return left;
}

void TDrawingObject::GetFileName(THostText* text) { PassText(Allocator_, Drawing_.FileName, text); }

void TDrawingObject::GetLayer(std::int32_t index, IDxfLayer*& layer) {
    layer = index >= 0 && index < GetLayerCount() ? ObjectOf<IDxfLayer>(Drawing_.Layers[index].get()) : nullptr;
}

void TDrawingObject::GetBlock(std::int32_t index, IDxfBlock*& block) {
    block = index >= 0 && index < GetBlockCount() ? ObjectOf<IDxfBlock>(Drawing_.Blocks[index].get()) : nullptr;
}

std::uint8_t TDrawingObject::GetInsUnits() {
    return static_cast<std::uint8_t>(Drawing_.Header.Int(kHeaderInsUnits) & 0xFF);
}

std::int32_t TDrawingObject::LoadFromFile(const char* fileName) {
    // Children_ and Layout_.Texts are keyed by addresses of model objects, so both are emptied
    // before the reader fills the model again. Child interfaces the host got earlier end here.
    Children_.clear();
    Layout_.Texts.clear();
    LoadWarning_.clear();
    // Paint returns at once for a width of 0, so after a failed load nothing is drawn with the old
    // window.
    ViewWidth_ = ViewHeight_ = ViewDepth_ = 0;
    Drawing_.Progress = Progress_ ? TDxfProgressProc(Progress_) : TDxfProgressProc();
    try {
        Drawing_.LoadFromFile(fileName ? fileName : "");
    } catch (const EDxfException& error) {
        return error.Code;
    } catch (const std::bad_alloc&) {
        return kDxfOutOfMemory;
    } catch (...) {
        return kDxfUnknownFailure;
    }
    // The host asks for it (GetLoadWarning) and shows it where it shows its messages.
    LoadWarning_ = DxfDroppedEntitiesWarning(Drawing_);
    // The reader has settled the extents: the header's, or what is drawn where the header's are unusable.
    const TVec3 min = Drawing_.ViewOrigin, size = Drawing_.ViewSize;
    SetViewWindow(min.x, min.y, min.x + size.x, min.y + size.y);
    // Makes the next PaintInto prepare the layout even if its scales equal those of the last
    // paint.
    LoadedSincePaint_ = true;
    return kDxfOk;
}

void TDrawingObject::SetViewWindow(float minX, float minY, float maxX, float maxY) {
    // The top-left corner stays: the top of the window is the top of the drawing, which Paint puts at
    // the picture's top and the import at the begin point, as the program's own icon of the drawing
    // stands at its place. Raising the top instead left an empty band above a wide drawing.
    const float difference = (maxX - minX) - (maxY - minY);
    // The shorter side grows to the longer: (0, 0) to (10, 4) has difference 6 and becomes (0, -6)
    // to (10, 4), while (0, 0) to (4, 10) becomes (0, 0) to (10, 10).
    if (difference > 0) minY -= difference;
    if (difference < 0) maxX -= difference;
    const TVec3 oldMin = Drawing_.HeaderPoint(kHeaderExtMin), oldMax = Drawing_.HeaderPoint(kHeaderExtMax);
    // PaintInto and ZoomExtents read the window from the header's extents, so these must change
    // together with the view fields.
    Drawing_.SetHeaderPoint(kHeaderExtMin, {minX, minY, oldMin.z});
    Drawing_.SetHeaderPoint(kHeaderExtMax, {maxX, maxY, oldMax.z});
    ViewWidth_ = maxX - minX;
    ViewHeight_ = maxY - minY;
    ViewDepth_ = oldMax.z - oldMin.z;
    Drawing_.ViewOrigin = {minX, minY, oldMin.z};
    Drawing_.ViewSize = {ViewWidth_, ViewHeight_, ViewDepth_};
    // Forgets the last paint's scales, so that the layout is prepared for the new window.
    CachedSx_ = CachedSy_ = 0;
}

void TDrawingObject::ZoomExtents() {
    TDxfPaintDevice device(kZoomSide, kZoomSide, 0, 0, 1.0f, 0, kPaintTransparent);
    // The width is tested before PaintInto, which divides by it. A failure leaves the window as it
    // was.
    if (device.Open() != kDxfOk || ViewWidth_ == 0 || PaintInto(device, 1.0f) != kDxfOk) return;
    std::int32_t top = -1, left = -1, right = -1, bottom = -1;
    for (std::int32_t y = 0; y < kZoomSide; ++y)
        for (std::int32_t x = 0; x < kZoomSide; ++x)
            if (device.MaskAt(x, y)) {
                // Rows are scanned downwards, so the first hit fixes top and the latest one
                // bottom. The -1 in left means no hit yet and must not enter std::min.
                if (top < 0) top = y;
                bottom = y;
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
    // With nothing marked the whole picture counts as the box, which gives m = 500.
    if (top < 0) top = 0, left = 0, right = kZoomSide, bottom = kZoomSide;
    const std::int32_t m = std::max(bottom - top, right - left);
    // A single marked pixel has m = 0, which would divide by zero below.
    if (m <= 0) return;
    const TVec3 min = Drawing_.HeaderPoint(kHeaderExtMin), max = Drawing_.HeaderPoint(kHeaderExtMax);
    // Turns pixels back into units. With a window 100 wide and m = 99 the size is 100 / 5 = 20,
    // slightly more than the 19.8 units that 99 of 500 pixels cover.
    const float size = ViewWidth_ / (495.0f / static_cast<float>(m));
    // Skips the empty columns at the left. ViewHeight_ serves for the width since the window is
    // square: 100 units and left = 50 move the edge by about 10.
    const float minX = left != 0 ? min.x + ViewHeight_ / (499.0f / static_cast<float>(left)) : min.x;
    const float maxY = top != 0 ? max.y - ViewHeight_ / (499.0f / static_cast<float>(top)) : max.y;
    SetViewWindow(minX, maxY - size, minX + size, maxY);
}

std::int32_t TDrawingObject::PaintInto(TDxfPaintDevice& device, float zoom) {
    const TVec3 min = Drawing_.HeaderPoint(kHeaderExtMin), max = Drawing_.HeaderPoint(kHeaderExtMax);
    const double layout = device.LayoutSize();
    // Pixels per unit: a layout size of 500 at zoom 1 over a width of 100 gives 5. A window
    // without height takes the x scale instead of dividing by 0. ViewWidth_ must not be 0 here.
    double sx = layout * zoom / ViewWidth_, sy = ViewHeight_ != 0 ? layout * zoom / ViewHeight_ : sx;
    Scales_.Sx = sx;
    Scales_.Ox = DxfRound(min.x * sx);
    // Picture y grows downwards, hence the negative Sy. Apart from rounding, Oy is -max.y * sy,
    // where Sy takes the window's top: for y from 0 to 100 and a scale of 5 both are -500.
    Scales_.Oy = DxfRound(min.y * sy) - DxfRound((static_cast<double>(min.y) + max.y) * sy);
    Scales_.Sy = -sy;
    int flags = 0;
    // Bit 2 marks changed scales, bit 1 a fresh load. Either one calls for Prepare; with neither,
    // the runs and patterns of the last paint are used again.
    if (sx != CachedSx_ || sy != CachedSy_) flags |= 2, CachedSx_ = sx, CachedSy_ = sy;
    if (LoadedSincePaint_) flags |= 1, LoadedSincePaint_ = false;
    TEntityPainter painter(Drawing_, device, Scales_, Layout_);
    if (flags != 0)
        if (const std::int32_t result = painter.Prepare()) return result;
    painter.PaintLayers();
    return kDxfOk;
}

std::int32_t TDrawingObject::Paint(TCanvas* target, TCanvas* mask, std::int32_t xOffset, std::int32_t yOffset,
                                   std::int32_t bitmapWidth, std::int32_t bitmapHeight, float zoom, std::int32_t destX,
                                   std::int32_t destY, std::int32_t copyWidth, std::int32_t copyHeight,
                                   std::uint8_t background, std::uint8_t mode) {
    // Without a loaded drawing there is nothing to scale; this counts as success and leaves the
    // target untouched.
    if (ViewWidth_ == 0) return kDxfOk;
    try {
        TDxfPaintDevice device(bitmapWidth, bitmapHeight, xOffset, yOffset, zoom, background, mode);
        if (const std::int32_t result = device.Open()) return result;
        if (const std::int32_t result = PaintInto(device, zoom)) return result;
        // Copied last, so a failed Open or PaintInto leaves target and mask untouched.
        device.CopyTo(target, mask, destX, destY, copyWidth, copyHeight);
        return kDxfOk;
    } catch (const std::bad_alloc&) {
        return kDxfOutOfMemory;
    }
}

} // namespace kq::kelvacad

