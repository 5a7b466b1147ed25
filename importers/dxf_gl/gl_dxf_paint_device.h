#pragma once
// DXF drawings on OpenGL: the paint device through which the drawing's entities draw with the
// fixed-function pipeline, texts through the texture fonts, and PaintDrawing that places a whole
// drawing with its top left corner at a position and model y growing downwards.

#include <cstdint>
#include <string>
#include <vector>

#include "importers/dxf/dxf_model.h"
#include "kernel/services/view_types.h"

namespace kq {
class IDrawText;
}

namespace kq::dxfgl {

class glDxfPaintDevice : public dxf::IDxfPaintDevice {
public:
    glDxfPaintDevice();
    ~glDxfPaintDevice() override;

    void PushMatrix() override;
    void Translate(float x, float y, float z) override;
    void Rotate(float degrees, float x, float y, float z) override;
    void Scale(float x, float y, float z) override;
    void PopMatrix() override;
    void SelectFont(const dxf::TDxfTextStyle* style, const std::string& face, float height, bool bold) override;
    void SetTextPosition(const dxf::TVec3& point) override;
    void GetTextExtent(const std::string& text, float& width, float& height) override;
    void DrawText(const std::string& text, std::int32_t colour, float oblique, float rotation, float widthFactor,
                  float spacing, bool underline) override;
    void FillQuad(const dxf::TVec3& a, const dxf::TVec3& b, const dxf::TVec3& c, const dxf::TVec3& d,
                  std::int32_t colour) override;
    void FillStrip(const dxf::TVec3* points, int count, std::int32_t colour) override;
    void DrawLine(const dxf::TVec3& from, const dxf::TVec3& to, std::int32_t colour, float fromWidth, float toWidth,
                  dxf::TDxfLineType* lineType) override;
    void DrawPoint(const dxf::TVec3& point, std::int32_t colour) override;

    void BeginPaint();
    void PaintDrawing(dxf::TDxf& drawing, const dxf::TVec3& position, bool invert, float rotation,
                      const dxf::TVec3& scale);
    // With inversion, black becomes white and white black.
    std::int32_t AdjustColor(std::int32_t colour) const;

private:
    struct TFontEntry {
        int Id = 0;
        const dxf::TDxfTextStyle* Style = nullptr;
        std::string Face;
        float SizeKey = 0;
        bool Bold = false;
        bool Used = false;
    };
    struct TTransform {
        float M[16];
        float Sx = 1, Sy = 1, Sz = 1;
    };
    void SetColour(std::int32_t colour) const;
    void Multiply(const float* matrix);
    void FreeUnusedFonts();
    const TFontEntry* Selected() const;

    IDrawText* Fonts_;
    std::vector<TFontEntry> FontCache_;
    int SelectedFont_ = -1;
    dxf::TVec3 BaseScale_{1, 1, 1};
    bool Invert_ = false;
    std::vector<TTransform> Stack_;
    std::size_t Top_ = 0;
};

} // namespace kq::dxfgl
