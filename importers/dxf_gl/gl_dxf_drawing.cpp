#include "importers/dxf_gl/gl_dxf_drawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "kernel/base/program_folder.h"
#include "kernel/services/trace.h"
#include "views/gl/anim_globals.h"
#include "kernel/services/anim_util.h"
#include "views/gl/class_factory.h"
#include "views/pictures/font_table.h"

namespace kq::dxfgl {

namespace {

// The object whose file is loading, for the reader's progress.
TAnimLoadingObject* gLoadingObject = nullptr;

void DxfGlProgress(std::int32_t position, std::int32_t total) {
    if (gLoadingObject && gLoadingObject->OnProgress && total > 0)
        gLoadingObject->OnProgress(static_cast<float>(position) / static_cast<float>(total));
}

// A drawing whose text styles take the named installed face, or the matching font file of
// "CAD/Fonts" beside the program, as the views draw their texts.
std::unique_ptr<dxf::TDxf> NewDrawing() {
    auto drawing = std::make_unique<dxf::TDxf>();
    drawing->FontExists = FontFaceInstalled;
    drawing->AddFont = AddFontFileAs;
    drawing->RemoveFont = RemoveAddedFontFile;
    drawing->FontFolder = (std::filesystem::path(ProgramFolder()) / "CAD" / "Fonts").string();
    return drawing;
}

// Loads the file into Drawing with Loading as the loading object. A failure names the file in
// front of the reader's message; entities left out for a missing layer are named in the error tracer.
void LoadDrawing(dxf::TDxf& drawing, TAnimLoadingObject& loading, const std::string& fileName) {
    gLoadingObject = &loading;
    drawing.Progress = DxfGlProgress;
    try {
        drawing.LoadFromFile(fileName);
    } catch (const dxf::EDxfException& error) {
        gLoadingObject = nullptr;
        throw dxf::EDxfException(error.Code, fileName + ": " + error.what());
    } catch (...) {
        gLoadingObject = nullptr;
        throw;
    }
    gLoadingObject = nullptr;
    if (const std::string warning = dxf::DxfDroppedEntitiesWarning(drawing); !warning.empty())
        AddTraceLine(warning, true);
}

// How far a drawing drawn as a 3D model stands above the plane z = 0: a thousandth of its larger
// side, at least a centimetre, which the depth buffer tells apart at the distances it is seen from.
float DrawingLift(const Vector3f& size) { return std::max(0.01f, 0.001f * std::max(size.X, size.Y)); }

double InMetres(const dxf::TDxf& drawing, float length) {
    return dxf::DxfUnitToMetres(static_cast<std::uint8_t>(drawing.Header.Int(dxf::kHeaderInsUnits)), length);
}

} // namespace

glDxfVectorImage::glDxfVectorImage()
    : Drawing_(NewDrawing()), Device_(std::make_unique<glDxfPaintDevice>()) {}

glDxfVectorImage::~glDxfVectorImage() = default;

double glDxfVectorImage::Metres(float length) const { return InMetres(*Drawing_, length); }

void glDxfVectorImage::LoadFromFile(const std::string& fileName) {
    LoadDrawing(*Drawing_, *this, fileName);
    SetUnitWidth(static_cast<float>(Metres(Drawing_->ViewWidth())));
    SetUnitHeight(static_cast<float>(Metres(Drawing_->ViewHeight())));
    SetUnitDepth(static_cast<float>(Metres(Drawing_->ViewDepth())));
    PixelWidth = static_cast<std::int32_t>(std::lround(UnitWidth * 15));
    PixelHeight = static_cast<std::int32_t>(std::lround(UnitHeight * 15));
    FileName_ = fileName;
}

void glDxfVectorImage::SetUnitWidth(float width) {
    UnitWidth = width;
    Scale_.x = static_cast<float>(width / Metres(Drawing_->ViewWidth()));
}

void glDxfVectorImage::SetUnitHeight(float height) {
    UnitHeight = height;
    Scale_.y = static_cast<float>(height / Metres(Drawing_->ViewHeight()));
}

void glDxfVectorImage::SetUnitDepth(float depth) {
    UnitDepth = depth;
    Scale_.z = depth != 0 ? static_cast<float>(depth / Metres(Drawing_->ViewDepth())) : 1;
}

dxf::TVec3 glDxfVectorImage::ScreenScale() const {
    IScreen2D* screen = GetActiveScreen2D();
    if (!screen) return {1, 1, 1};
    float width = 0, height = 0;
    screen->PixelsToUnitsXY(PixelWidth, PixelHeight, width, height);
    return {static_cast<float>(width / Metres(Drawing_->ViewWidth())),
            static_cast<float>(height / Metres(Drawing_->ViewHeight())), Drawing_->ViewDepth() != 0 ? 0.0f : 1.0f};
}

void glDxfVectorImage::Paint(float x, float y, const dxf::TVec3& scale, float angle) {
    Device_->PaintDrawing(*Drawing_, {x, y, 0}, InvertBlackAndWhite, angle, scale);
}

void glDxfVectorImage::Draw(float x, float y) { Paint(x, y, ScreenScale(), 0); }

void glDxfVectorImage::DrawScaled(float x, float y, float xFactor, float yFactor) {
    dxf::TVec3 scale = ScreenScale();
    Paint(x, y, {scale.x * xFactor, scale.y * yFactor, scale.z}, 0);
}

void glDxfVectorImage::DrawAtPoint(const Vertex2d& position) {
    if (GetActiveScreen2D()) Paint(static_cast<float>(position.X), static_cast<float>(position.Y), ScreenScale(), 0);
}

void glDxfVectorImage::DrawAtPointRotated(const Vertex2d& position, float xFactor, float yFactor, float) {
    if (!GetActiveScreen2D()) return;
    const dxf::TVec3 scale = ScreenScale();
    Paint(static_cast<float>(position.X), static_cast<float>(position.Y), {scale.x * xFactor, scale.y * yFactor, scale.z}, 0);
}

void glDxfVectorImage::DrawPartAtPoint(const Vertex2d& position, const Vertex2d&, float xFactor, float yFactor,
                                       float angle) {
    if (!GetActiveScreen2D()) return;
    const dxf::TVec3 scale = ScreenScale();
    Paint(static_cast<float>(position.X), static_cast<float>(position.Y), {scale.x * xFactor, scale.y * yFactor, scale.z},
          angle);
}

void glDxfVectorImage::DrawSized(float x, float y) { Paint(x, y, Scale_, 0); }

void glDxfVectorImage::DrawSizedScaled(float x, float y, float xFactor, float yFactor) {
    if (!Drawing_->Loaded) return;
    Paint(x, y, {Scale_.x * xFactor, Scale_.y * yFactor, Scale_.z}, 0);
}

void glDxfVectorImage::DrawSizedRotated(float x, float y, float xFactor, float yFactor, float angle) {
    Paint(x, y, {Scale_.x * xFactor, Scale_.y * yFactor, Scale_.z}, angle);
}

glDxfModel3D::glDxfModel3D() : Drawing_(NewDrawing()), Device_(std::make_unique<glDxfPaintDevice>()) {}

glDxfModel3D::~glDxfModel3D() = default;

void glDxfModel3D::LoadFromFile(const std::string& fileName, const Matrix4f&) {
    LoadDrawing(*Drawing_, *this, fileName);
    BoundsPosition = {0, 0, 0};
    BoundsSize = {static_cast<float>(InMetres(*Drawing_, Drawing_->ViewWidth())),
                  static_cast<float>(InMetres(*Drawing_, Drawing_->ViewHeight())),
                  static_cast<float>(InMetres(*Drawing_, Drawing_->ViewDepth()))};
    FileName = fileName;
}

void glDxfModel3D::SetTransformation(const Matrix4f& matrix) {
    if (!TransformationSet_) {
        Transformation_ = matrix;
        TransformationSet_ = true;
        return;
    }
    Matrix4f product;
    MatrixMultiply(Transformation_, matrix, product);
    Transformation_ = product;
}

void glDxfModel3D::DrawScaled(float x, float y, float z) {
    IScreen3D* screen = GetActiveScreen3D();
    if (screen && screen->CurrentMaterial()) screen->CurrentMaterial()->Restore();
    // On a light ground the foreground colour 7 is drawn black, as CAD programs draw it there: white
    // on the white 3D background, it vanished.
    const Vector3f ground = screen ? screen->BackgroundColor : Vector3f{};
    const bool lightGround = ground.X + ground.Y + ground.Z > 1.5f;
    const GLfloat black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 10);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glPushMatrix();
    // The drawing lies flat where the atom's own outline lies: lifted a little above it, it does not
    // flicker against it.
    glTranslatef(0, 0, DrawingLift(BoundsSize));
    if (TransformationSet_) glMultMatrixf(&Transformation_.M[0][0]);
    glScalef(x, y, z);
    Device_->PaintDrawing(*Drawing_, {0, 0, 0}, lightGround, 0, {1, 1, 1});
    glPopMatrix();
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
}

void RegisterDxfDrawingClasses(glAnimClassFactory& factory) {
    factory.RegisterAnimClass<IVectorImage>(TAnimClass::DxfVectorImage, [] { return new glDxfVectorImage; });
    factory.RegisterAnimClass<IModel3D>(TAnimClass::DxfModel3D, [] { return new glDxfModel3D; });
}

} // namespace kq::dxfgl
