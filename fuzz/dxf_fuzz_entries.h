#pragma once
// The entry functions of the fuzz targets of the DXF readers, shared with the test that replays
// their corpus. Refusing the bytes with the reader's error is a pass; a crash, a sanitizer report
// or another exception is a finding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dxflib/entity_painting.h"
#include "dxflib/paint_device.h"
#include "importers/cadimport/cis_script.h"
#include "importers/dxf/dxf_model.h"
#include "importers/dxf/dxf_vocabulary.h"

namespace kq::fuzz {

// Draws nothing; only makes every entity run its drawing.
class NullDxfDevice : public dxf::IDxfPaintDevice {
public:
    void PushMatrix() override {}
    void Translate(float, float, float) override {}
    void Rotate(float, float, float, float) override {}
    void Scale(float, float, float) override {}
    void PopMatrix() override {}
    void SelectFont(const dxf::TDxfTextStyle*, const std::string&, float, bool) override {}
    void SetTextPosition(const dxf::TVec3&) override {}
    void GetTextExtent(const std::string& text, float& width, float& height) override {
        width = static_cast<float>(text.size());
        height = 1;
    }
    void DrawText(const std::string&, std::int32_t, float, float, float, float, bool) override {}
    void FillQuad(const dxf::TVec3&, const dxf::TVec3&, const dxf::TVec3&, const dxf::TVec3&, std::int32_t) override {}
    void FillStrip(const dxf::TVec3*, int, std::int32_t) override {}
    void DrawLine(const dxf::TVec3&, const dxf::TVec3&, std::int32_t, float, float, dxf::TDxfLineType*) override {}
    void DrawPoint(const dxf::TVec3&, std::int32_t) override {}
};

// The bytes as a DXF file: read, drawn through the program's device and painted by the converter
// library's painter into a small picture.
inline int DxfReaderEntry(const std::uint8_t* data, std::size_t size) {
    dxf::TDxf drawing;
    try {
        drawing.LoadFromBytes("fuzz.dxf", std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const dxf::EDxfException&) {
        return 0;
    }
    if (drawing.ViewSize.x == 0) drawing.ViewSize = {10, 10, 0};
    NullDxfDevice device;
    drawing.Draw(device);
    kelvacad::TDxfPaintDevice picture(32, 32, 0, 0, 1.0f, 0, kelvacad::kPaintTransparent);
    if (picture.Open() != 0) __builtin_trap();
    kelvacad::TPaintScales scales;
    scales.Sx = 31.0 / drawing.ViewSize.x;
    scales.Sy = -31.0 / (drawing.ViewSize.y != 0 ? drawing.ViewSize.y : drawing.ViewSize.x);
    kelvacad::TPreparedLayout layout;
    kelvacad::TEntityPainter painter(drawing, picture, scales, layout);
    if (painter.Prepare() == 0) painter.PaintLayers();
    return 0;
}

// The bytes as a CAD import script: parsed, its parts matched against a few names (the patterns
// may be regular expressions) and their code fetched.
inline int CisScriptEntry(const std::uint8_t* data, std::size_t size) {
    cadimport::TCIS script("fuzz.cis");
    if (script.ParseText(std::string(reinterpret_cast<const char*>(data), size)) != cadimport::kCisOk) return 0;
    for (const char* name : {"0", "Walls", "DOOR-1", ""}) {
        for (cadimport::TCisKind kind : {cadimport::kCisLayer, cadimport::kCisBlock}) {
            const std::int32_t part = script.FindPart(kind, name);
            script.GetPartCode(part, "pre");
        }
    }
    return 0;
}

} // namespace kq::fuzz
