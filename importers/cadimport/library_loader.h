#pragma once
// The host side of libKelvacad.so: the loader that opens the library beside the program on first
// use and asks its GetObject for a drawing, the string-copy procedure handed to every object, the
// handle that owns a drawing's two references, and the small DXF routines of the host (error
// texts, unit names, the preview).

#include <cstdint>
#include <string>
#include <vector>

#include "dxflib/kelvacad_interface.h"

namespace kq::cadimport {

using kelvacad::HRESULT;
using kelvacad::IDxf;

// gDllObject: loads the library by file name at the first request; a failed load is tried again
// at the next one. The library stays loaded until the program ends.
class TDllObject {
public:
    explicit TDllObject(std::string fileName) : FileName_(std::move(fileName)) {}
    ~TDllObject();
    TDllObject(const TDllObject&) = delete;
    TDllObject& operator=(const TDllObject&) = delete;

    HRESULT GetObject(const kelvacad::TGuid& classId, const kelvacad::TGuid& interfaceId, void** object);
    const std::string& FileName() const { return FileName_; }

private:
    std::string FileName_;
    void* Module_ = nullptr;
};

// The program's loader; nullptr until PrepareDxfLibrary made it.
TDllObject* DllObject();
void SetDllObject(const std::string& fileName);

// Copies a counted text of the library into the host's std::string (Destination).
void CopyPCharToString(const char* source, kelvacad::THostText* destination);

// A drawing of the library with both references that GetObject hands out; releases both.
class TDxfDrawing {
public:
    TDxfDrawing() = default;
    explicit TDxfDrawing(IDxf* dxf) : Dxf_(dxf) {}
    ~TDxfDrawing();
    TDxfDrawing(TDxfDrawing&& other) noexcept : Dxf_(other.Dxf_) { other.Dxf_ = nullptr; }
    TDxfDrawing& operator=(TDxfDrawing&& other) noexcept;
    TDxfDrawing(const TDxfDrawing&) = delete;
    TDxfDrawing& operator=(const TDxfDrawing&) = delete;

    // A new drawing from the loader; empty when the library gives none.
    static TDxfDrawing Create(TDllObject& loader);
    IDxf* operator->() const { return Dxf_; }
    IDxf* Get() const { return Dxf_; }
    explicit operator bool() const { return Dxf_ != nullptr; }

private:
    IDxf* Dxf_ = nullptr;
};

// A text through the library's string-copy procedure.
template <class Object> std::string TextOf(Object* object, void (Object::*getter)(kelvacad::THostText*)) {
    std::string text;
    (object->*getter)(reinterpret_cast<kelvacad::THostText*>(&text));
    return text;
}

// The text of a converter error code; code 4 with the drawing's parse line when Dxf is given.
std::string DxfLibraryErrorText(std::int32_t code, IDxf* dxf);
// The name of a $INSUNITS code, "Unknown unit type" for any other.
std::string DxfUnitName(std::uint8_t code);
// Option bits of DxfPreview.
inline constexpr std::uint8_t kPreviewTransparent = 1;
inline constexpr std::uint8_t kPreviewSwapBlackWhite = 2;
// Paints the drawing into Bitmap (and Mask), which it sizes to Width × Height pixels (rows top to
// bottom): the drawing's error code.
std::int32_t DxfPreview(IDxf* dxf, std::vector<std::uint32_t>& bitmap, std::int32_t width, std::int32_t height,
                        std::int32_t xOffset, std::int32_t yOffset, float zoom, std::uint8_t background,
                        std::uint8_t options, std::vector<std::uint32_t>* mask);

} // namespace kq::cadimport
