/*
 * Opens the DXF library with dlopen, creates drawings through its exported GetObject and turns its
 * texts and codes into host strings. SetDllObject sets one program-wide loader and DllObject hands
 * it out; TDxfDrawing::Create asks a loader for an object, which opens the module if needed, and
 * wraps the result. Each object created gets CopyPCharToString, so that its text getters can fill
 * a std::string. The loader owns the module handle and therefore has to outlive the drawings made
 * through it.
 */
#include "importers/cadimport/library_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "importers/dxf/dxf_vocabulary.h"

namespace kq::cadimport {

using namespace kq::kelvacad;

namespace {

std::unique_ptr<TDllObject>& Loader() {
    static std::unique_ptr<TDllObject> loader;
    return loader;
}

constexpr std::array<const char*, 21> kUnitNames = {
    "Unitless",    "Inches",    "Feet",       "Miles",      "Millimeters", "Centimeters",        "Meters",
    "Kilometers",  "Microinches", "Mils",     "Yards",      "Angstroms",   "Nanometers",         "Microns",
    "Decimeters",  "Decameters", "Hectometers", "Gigameters", "Astronomical units", "Light years", "Parsecs"};

} // namespace

TDllObject* DllObject() { return Loader().get(); }

void SetDllObject(const std::string& fileName) {
    // Naming the same file again keeps the loader and its open module. Another name destroys the
    // old loader and closes its module, so drawings from it must be released first.
    if (!Loader() || Loader()->FileName() != fileName) Loader() = std::make_unique<TDllObject>(fileName);
}

TDllObject::~TDllObject() {
    if (Module_) dlclose(Module_);
}

HRESULT TDllObject::GetObject(const TGuid& classId, const TGuid& interfaceId, void** object) {
    *object = nullptr;
    if (!Module_) Module_ = dlopen(FileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Module_) return E_FAIL;
    auto* entry = reinterpret_cast<TGetObject>(dlsym(Module_, "GetObject"));
    if (!entry) return E_FAIL;
    const HRESULT result = entry(&classId, &interfaceId, object);
    // The void pointer stands for an IDxf, so it is cast to that type before the step to its base
    // IDllDef.
    if (*object && result == S_OK) static_cast<IDllDef*>(static_cast<IDxf*>(*object))->SetStringAllocator(CopyPCharToString);
    return result;
}

void CopyPCharToString(const char* source, THostText* destination) {
    auto& text = *reinterpret_cast<std::string*>(destination);
    if (!source) {
        text.clear();
        return;
    }
    // A 32-bit length lies directly before the first character: 3 there copies three bytes, zero
    // bytes included, and a negative length gives an empty text.
    std::int32_t length = 0;
    std::memcpy(&length, source - sizeof length, sizeof length);
    text.assign(source, static_cast<std::size_t>(std::max(length, 0)));
}

TDxfDrawing::~TDxfDrawing() {
    if (!Dxf_) return;
    Dxf_->Release(); // the explicit release
    Dxf_->Release(); // the interface variable's own
}

TDxfDrawing& TDxfDrawing::operator=(TDxfDrawing&& other) noexcept {
    if (this != &other) {
        // The local handle takes over the current drawing and releases both its references when
        // this block ends, after the new pointer is in place.
        TDxfDrawing old(std::move(*this));
        Dxf_ = other.Dxf_;
        other.Dxf_ = nullptr;
    }
    return *this;
}

TDxfDrawing TDxfDrawing::Create(TDllObject& loader) {
    void* object = nullptr;
    if (loader.GetObject(kClassDxf, kIidDxf, &object) != S_OK || !object) return TDxfDrawing();
    return TDxfDrawing(static_cast<IDxf*>(object));
}

std::string DxfLibraryErrorText(std::int32_t code, IDxf* dxf) {
    if (!dxf) return dxf::DxfErrorText(code, static_cast<const std::int32_t*>(nullptr));
    const std::int32_t line = dxf->GetParseLine();
    return dxf::DxfErrorText(code, &line);
}

std::string DxfUnitName(std::uint8_t code) { return code < kUnitNames.size() ? kUnitNames[code] : "Unknown unit type"; }

std::int32_t DxfPreview(IDxf* dxf, std::vector<std::uint32_t>& bitmap, std::int32_t width, std::int32_t height,
                        std::int32_t xOffset, std::int32_t yOffset, float zoom, std::uint8_t background,
                        std::uint8_t options, std::vector<std::uint32_t>* mask) {
    width = std::max(width, 0), height = std::max(height, 0);
    auto sized = [&](std::vector<std::uint32_t>& pixels) {
        pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        return TCanvas{width, height, width, pixels.data()};
    };
    TCanvas target = sized(bitmap);
    TCanvas maskCanvas = mask ? sized(*mask) : TCanvas{};
    // Other option bits are dropped here: options of 7 reach Paint as 3.
    const std::uint8_t mode = static_cast<std::uint8_t>(options & (kPreviewTransparent | kPreviewSwapBlackWhite));
    return dxf->Paint(&target, mask ? &maskCanvas : nullptr, xOffset, yOffset, width, height, zoom, 0, 0, width, height,
                      background, mode);
}

} // namespace kq::cadimport
