#pragma once
// DXF files as 2D icons (glDxfVectorImage) and as 3D models (glDxfModel3D): each loads its drawing
// with the program's DXF reader and draws it through its own OpenGL paint device.

#include <memory>

#include "importers/dxf/dxf_model.h"
#include "importers/dxf_gl/gl_dxf_paint_device.h"
#include "kernel/services/view_services.h"

namespace kq {
class glAnimClassFactory;
}

namespace kq::dxfgl {

class glDxfVectorImage : public IVectorImage {
public:
    glDxfVectorImage();
    ~glDxfVectorImage() override;
    void LoadFromFile(const std::string& fileName) override;
    void SetUnitWidth(float width) override;
    void SetUnitHeight(float height) override;
    void SetUnitDepth(float depth) override;
    void SetInvertBlackAndWhite(bool invert) override { InvertBlackAndWhite = invert; }
    float GetUnitWidth() const override { return UnitWidth; }
    void SetPixelWidth(std::int32_t width) override { PixelWidth = width; }
    void SetPixelHeight(std::int32_t height) override { PixelHeight = height; }
    void Draw(float x, float y) override;
    void DrawScaled(float x, float y, float xFactor, float yFactor) override;
    void DrawAtPoint(const Vertex2d& position) override;
    void DrawAtPointRotated(const Vertex2d& position, float xFactor, float yFactor, float) override;
    void DrawPartAtPoint(const Vertex2d& position, const Vertex2d&, float xFactor, float yFactor, float angle) override;
    void DrawSized(float x, float y) override;
    void DrawSizedScaled(float x, float y, float xFactor, float yFactor) override;
    void DrawSizedRotated(float x, float y, float xFactor, float yFactor, float angle) override;

    const dxf::TDxf& Drawing() const { return *Drawing_; }
    const dxf::TVec3& StoredScale() const { return Scale_; }

private:
    // The scale that makes the drawing as large as the pixel size on the active 2D screen.
    dxf::TVec3 ScreenScale() const;
    double Metres(float length) const;
    void Paint(float x, float y, const dxf::TVec3& scale, float angle);

    std::unique_ptr<dxf::TDxf> Drawing_;
    std::unique_ptr<glDxfPaintDevice> Device_;
    dxf::TVec3 Scale_{1, 1, 1};
};

class glDxfModel3D : public IModel3D {
public:
    glDxfModel3D();
    ~glDxfModel3D() override;
    void LoadFromFile(const std::string& fileName, const Matrix4f& standard) override;
    void SetTransformation(const Matrix4f& matrix) override;
    void Draw() override { DrawScaled(1, 1, 1); }
    void DrawScaled(float x, float y, float z) override;

    const Matrix4f& Transformation() const { return Transformation_; }

private:
    std::unique_ptr<dxf::TDxf> Drawing_;
    std::unique_ptr<glDxfPaintDevice> Device_;
    bool TransformationSet_ = false;
    Matrix4f Transformation_;
};

// Enters both as the classes of ".dxf" files.
void RegisterDxfDrawingClasses(glAnimClassFactory& factory);

} // namespace kq::dxfgl
