#include "kernel/services/view_types.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <ios>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include "kernel/base/text_routines.h"

namespace kq {

namespace {

float ByteToUnit(std::int32_t color, int shift) {
    return static_cast<float>((static_cast<std::uint32_t>(color) >> shift) & 0xFF) / 255.0f;
}

// The whole part of value x 255 in extended precision. Values outside 0..1 clamp: a light that a
// script made brighter than 1 would otherwise read back with its excess spilt into the neighbouring
// colour's byte (and a negative value has no byte at all).
std::uint32_t UnitToByte(float value) {
    const long double clamped = std::clamp(static_cast<long double>(value), 0.0L, 1.0L);
    return static_cast<std::uint32_t>(clamped * 255.0L);
}

} // namespace

Vector3f ColorToVector3f(std::int32_t color) {
    return {ByteToUnit(color, 0), ByteToUnit(color, 8), ByteToUnit(color, 16)};
}

Color4f ColorToColor4f(std::int32_t color) {
    return {ByteToUnit(color, 0), ByteToUnit(color, 8), ByteToUnit(color, 16), ByteToUnit(color, 24)};
}

std::int32_t Vector3fToColor(const Vector3f& v) {
    return static_cast<std::int32_t>(UnitToByte(v.X) | UnitToByte(v.Y) << 8 | UnitToByte(v.Z) << 16);
}

std::int32_t Color4fToARGB(const Color4f& c) {
    return static_cast<std::int32_t>(UnitToByte(c.A) << 24 | UnitToByte(c.R) << 16 | UnitToByte(c.G) << 8 |
                                     UnitToByte(c.B));
}

bool SameVector3f(const Vector3f& a, const Vector3f& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

Vector3f MakeVector3f(float x, float y, float z) { return {x, y, z}; }

Color4f MakeColor4f(float r, float g, float b, float a) { return {r, g, b, a}; }

namespace {

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

} // namespace

TVectorImageClass VectorImageClassOf(const std::string& extension) {
    const std::string lower = Lowered(extension);
    if (lower == ".wmf" || lower == ".emf")
        return TVectorImageClass::MetaFile;
    if (lower == ".dxf")
        return TVectorImageClass::DxfDrawing;
    throw EOGLAnimClassFactory("There is no vectorimage object available for extension '" + extension + "'.");
}

TModel3DClass Model3DClassOf(const std::string& extension) {
    const std::string lower = Lowered(extension);
    if (lower == ".wrl")
        return TModel3DClass::Vrml;
    if (lower == ".3ds")
        return TModel3DClass::ThreeDS;
    if (lower == ".dxf")
        return TModel3DClass::DxfModel;
    throw EOGLAnimClassFactory("There is no Model3D object available for extension '" + extension + "'.");
}

void AbstractOperation(const char* operation) {
    throw EAbstractError(std::string("Abstract operation ") + operation + " called.");
}

int PointsToPixels(int points, int pixelsPerInch) {
    return static_cast<int>(std::lround(static_cast<double>(points) * pixelsPerInch / 72.0));
}

int AddResourceRef(RResourceIDs& list, std::int32_t id) {
    auto free = std::find_if(list.begin(), list.end(), [](std::int32_t slot) { return slot < 1; });
    if (free != list.end()) {
        *free = id;
        return static_cast<int>(free - list.begin());
    }
    list.push_back(id);
    return static_cast<int>(list.size()) - 1;
}

void CopyResourceIds(const RResourceIDs& source, RResourceIDs& dest) { dest = source; }

bool ReleaseResourceRefAt(RResourceIDs& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size() || list[static_cast<std::size_t>(index)] < 1)
        return false;
    list[static_cast<std::size_t>(index)] = 0;
    return true;
}

bool ReleaseResourceRef(RResourceIDs& list, int slot) { return slot >= 1 && ReleaseResourceRefAt(list, slot - 1); }

bool ResourceIdsContain(const RResourceIDs& list, std::int32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

void PackResourceIds(RResourceIDs& list) { std::erase(list, 0); }

TResourceExtraInfo NewResourceExtraInfo(int kind) {
    switch (kind) {
    case 1:
        return TSpriteInfo{};
    case 2:
        return TVectorInfo{};
    default:
        return std::monostate{};
    }
}

int ResourceExtraInfoKind(const TResourceExtraInfo& info) { return static_cast<int>(info.index()); }

void DisposeResourceExtraInfo(TResourceExtraInfo& info) { info = std::monostate{}; }

std::uint8_t IntToLayerOptions(std::int32_t mask) { return static_cast<std::uint8_t>(mask & 3); }

std::int32_t LayerOptionsToInt(std::uint8_t flags) { return flags & 3; }

void TLayerTable::Clear() {
    Layers_.clear();
    LastLayerId_ = 0;
    CurrentLayer = 1;
}

std::int32_t TLayerTable::RegisterLayer(const std::string& name, std::uint8_t flags, std::int32_t id) {
    TLayer* freeSlot = nullptr;
    for (TLayer& layer : Layers_) {
        if (layer.Id == 0)
            freeSlot = &layer;
        else if (layer.Name == name)
            return layer.Id;
    }
    if (!freeSlot)
        freeSlot = &Layers_.emplace_back();
    // An explicit id that another layer holds would make two layers one; it gets a new id instead.
    if (id != 0 && FindLayer(id))
        id = 0;
    if (id != 0)
        LastLayerId_ = std::max(LastLayerId_, id);
    else
        id = ++LastLayerId_;
    *freeSlot = TLayer{id, name, flags};
    return id;
}

TLayer* TLayerTable::FindLayer(std::int32_t id) {
    auto it = std::find_if(Layers_.begin(), Layers_.end(), [id](const TLayer& l) { return l.Id == id; });
    return it == Layers_.end() ? nullptr : &*it;
}

// Freed slots keep their names; a layer registered again under a deleted one's name may stand in a
// later slot, and the freed one must not hide it.
TLayer* TLayerTable::FindLayerByName(const std::string& name) {
    auto it = std::find_if(Layers_.begin(), Layers_.end(),
                           [&](const TLayer& l) { return l.Id != 0 && l.Name == name; });
    return it == Layers_.end() ? nullptr : &*it;
}

void TLayerTable::DeleteLayer(std::int32_t id) {
    TLayer* layer = id != 0 ? FindLayer(id) : nullptr;
    if (!layer || (layer->Flags & kLayerSystem)) return;
    layer->Id = 0;
    // New atoms never join a layer that is gone: they go to Main again.
    if (CurrentLayer == id) CurrentLayer = 1;
}

bool TLayerTable::IsLayerVisible(std::int32_t id) {
    TLayer* layer = FindLayer(id);
    return layer && (layer->Flags & kLayerVisible);
}

bool TLayerTable::IsLayerLocked(std::int32_t id) {
    TLayer* layer = FindLayer(id);
    return layer && (layer->Flags & kLayerLocked);
}

void TEngineGlobals::SetActive2DEngine(IDrawEngine* engine) { Active2D = LastActive = engine; }

void TEngineGlobals::SetActive3DEngine(IDrawEngine* engine) { Active3D = LastActive = engine; }

void TEngineGlobals::SetCurrent2DEngine(IDrawEngine* engine) { Current2D = Current = engine; }

void TEngineGlobals::SetCurrent3DEngine(IDrawEngine* engine) { Current3D = Current = engine; }

// The stack grows as deep as drawing nests: a top counter of one byte would wrap after 255 pushes
// and the pops would restore engines of another level.
void TEngineGlobals::PushCurrentEngines() { Stack_.push_back({Current2D, Current3D, Current}); }

void TEngineGlobals::PopCurrentEngines() {
    Saved saved = Stack_.back();
    Stack_.pop_back();
    Current2D = saved.Current2D;
    Current3D = saved.Current3D;
    Current = saved.Current;
}

// The saved levels too: a view destroyed while an inner drawing runs must not come back as a
// current engine when the drawing around it is restored.
void TEngineGlobals::Forget(const IDrawEngine* engine) {
    for (IDrawEngine** global : {&Active2D, &Active3D, &LastActive, &Current, &Current2D, &Current3D})
        if (*global == engine)
            *global = nullptr;
    for (Saved& saved : Stack_)
        for (IDrawEngine** held : {&saved.Current2D, &saved.Current3D, &saved.Current})
            if (*held == engine)
                *held = nullptr;
}

namespace {

template <class... TClasses> bool IsOneOf(const std::exception& error) {
    return (... || (dynamic_cast<const TClasses*>(&error) != nullptr));
}

} // namespace

bool IsRuntimeException(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& error) {
        return IsOneOf<std::bad_alloc, std::bad_cast, std::bad_typeid, std::bad_function_call,
                       std::bad_variant_access, std::system_error, std::overflow_error, std::underflow_error,
                       std::range_error, std::domain_error, EConvertError, EAbstractError>(error);
    } catch (...) {
        return false;
    }
}

} // namespace kq
