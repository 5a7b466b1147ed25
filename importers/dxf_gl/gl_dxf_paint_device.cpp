/*
 * Draws DXF drawings with fixed-function OpenGL. PaintDrawing starts a pass with BeginPaint,
 * places the drawing with the GL matrix, and then lets the drawing call back into the matrix,
 * font, text and shape methods here. Matrix calls go to OpenGL and also to Stack_, whose
 * accumulated scale SelectFont needs to size texts. A text needs SelectFont before it can be
 * measured or drawn, and without a usable font both calls do nothing. Fonts stay cached between
 * passes, and BeginPaint gives back those that the previous pass drew no text with.
 */
#include "importers/dxf_gl/gl_dxf_paint_device.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "importers/dxf/dxf_styles.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "views/gl/anim_globals.h"

namespace kq::dxfgl {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Column by column as OpenGL stores matrices, so a translation sits in elements 12 to 14.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Without a 2D screen there is no pixel size to aim at, so fonts are made at this height and
// DrawText scales the glyphs to the wanted size.
constexpr int kPixelHeightWithoutScreen = 30;

void Vertex(const dxf::TVec3& p) { glVertex3f(p.x, p.y, p.z); }

} // namespace

glDxfPaintDevice::glDxfPaintDevice() : Fonts_(Views().TextureFonts()), Stack_(256) { BeginPaint(); }

// Its fonts are given back only while they are still the program's texture fonts: after the
// program freed those, the ids name nothing.
glDxfPaintDevice::~glDxfPaintDevice() {
    if (!Fonts_ || Fonts_ != Views().TextureFonts()) return;
    for (const TFontEntry& entry : FontCache_)
        if (entry.Id != 0) Fonts_->DeleteFont(entry.Id);
}

// Must run before any font of the new pass is selected: the Used marks it evaluates and clears
// belong to the previous pass.
void glDxfPaintDevice::BeginPaint() {
    Top_ = 0;
    std::copy(std::begin(kIdentity), std::end(kIdentity), Stack_[0].M);
    Stack_[0].Sx = Stack_[0].Sy = Stack_[0].Sz = 1;
    BaseScale_ = {1, 1, 1};
    FreeUnusedFonts();
}

// Several entries can carry one id, because FindFont may return a font that another size key
// already uses. With entries {id 5, used} and {id 5, unused}, font 5 therefore stays. Once an id
// is deleted, every entry holding it is set to 0, which prevents a second deletion and frees the
// slots for SelectFont.
void glDxfPaintDevice::FreeUnusedFonts() {
    for (TFontEntry& entry : FontCache_) {
        if (entry.Id == 0 || entry.Used) continue;
        const int id = entry.Id;
        const bool shared = std::any_of(FontCache_.begin(), FontCache_.end(),
                                        [&](const TFontEntry& other) { return other.Used && other.Id == id; });
        if (shared) continue;
        if (Fonts_) Fonts_->DeleteFont(id);
        for (TFontEntry& other : FontCache_)
            if (other.Id == id) other.Id = 0;
    }
    for (TFontEntry& entry : FontCache_) entry.Used = false;
}

// Only exact black and white are swapped, with the top byte ignored in the test; 0x000001 stays as
// it is.
std::int32_t glDxfPaintDevice::AdjustColor(std::int32_t colour) const {
    if (!Invert_) return colour;
    if ((colour & 0xFFFFFF) == 0) return 0xFFFFFF;
    if ((colour & 0xFFFFFF) == 0xFFFFFF) return 0;
    return colour;
}

// Red is in the low byte: 0x0000FF is pure red, 0xFF0000 pure blue.
void glDxfPaintDevice::SetColour(std::int32_t colour) const {
    const std::int32_t c = AdjustColor(colour);
    glColor3ub(static_cast<GLubyte>(c & 0xFF), static_cast<GLubyte>((c >> 8) & 0xFF), static_cast<GLubyte>((c >> 16) & 0xFF));
}

// Computes top = top * matrix, the order of OpenGL's own matrix calls, so the copy keeps in step
// with them. The product is collected in a separate array because the old top is read until the
// last element.
void glDxfPaintDevice::Multiply(const float* matrix) {
    float result[16];
    const float* a = Stack_[Top_].M;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * matrix[column * 4 + k];
            result[column * 4 + row] = sum;
        }
    std::copy(std::begin(result), std::end(result), Stack_[Top_].M);
}

void glDxfPaintDevice::PushMatrix() {
    glPushMatrix();
    // Grows before the copy: at Top_ = 255 with 256 levels, the size becomes 263. The levels are
    // addressed by index, since a resize may move them.
    if (Top_ + 1 >= Stack_.size()) Stack_.resize(Top_ + 8);
    Stack_[Top_ + 1] = Stack_[Top_];
    ++Top_;
}

void glDxfPaintDevice::PopMatrix() {
    glPopMatrix();
    // Level 0 is kept, so Top_ cannot wrap below zero and Stack_[Top_] stays valid.
    if (Top_ > 0) --Top_;
}

void glDxfPaintDevice::Translate(float x, float y, float z) {
    glTranslatef(x, y, z);
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    Multiply(m);
}

void glDxfPaintDevice::Rotate(float degrees, float x, float y, float z) {
    glRotatef(degrees, x, y, z);
    // The axis is brought to length 1 as glRotatef does it; a zero axis has no direction and
    // leaves the copy unchanged. For 90 degrees about z, c = 0 and s = 1, so the x axis turns onto
    // the y axis.
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0) return;
    x /= length, y /= length, z /= length;
    const float a = static_cast<float>(degrees * kPi / 180), c = std::cos(a), s = std::sin(a), t = 1 - c;
    const float m[16] = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0, t * x * y - s * z, t * y * y + c,
                         t * y * z + s * x, 0,                 t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0,
                         0,                 0,                 0,                 1};
    Multiply(m);
}

void glDxfPaintDevice::Scale(float x, float y, float z) {
    glScalef(x, y, z);
    const float m[16] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
    Multiply(m);
    // The plain factors are multiplied up apart from the matrix, where rotations would mix them:
    // scaling y by 2 and then by 3 gives Sy = 6. A push inherits them and a pop restores the outer
    // ones.
    Stack_[Top_].Sx *= x, Stack_[Top_].Sy *= y, Stack_[Top_].Sz *= z;
}

// Looks for a cached font of the same face, weight and size, and makes one otherwise. A height of
// 0 means the style's fixed height. Bold counts only with an explicit face; the style's own face
// is taken as not bold.
void glDxfPaintDevice::SelectFont(const dxf::TDxfTextStyle* style, const std::string& face, float height, bool bold) {
    SelectedFont_ = -1;
    if (!Fonts_ || !style) return;
    if (height == 0) height = style->FixedHeight;
    const std::string name = face.empty() ? style->FaceName : face;
    if (face.empty()) bold = false;
    IScreen2D* screen = GetActiveScreen2D();
    float sizeKey = height * BaseScale_.y * Stack_[Top_].Sy;
    if (screen) sizeKey *= screen->UnitsToPixelsX(1);
    for (std::size_t i = 0; i < FontCache_.size(); ++i) {
        const TFontEntry& entry = FontCache_[i];
        if (entry.Id != 0 && entry.Bold == bold && entry.SizeKey == sizeKey &&
            strcasecmp(entry.Face.c_str(), name.c_str()) == 0) {
            SelectedFont_ = static_cast<int>(i);
            return;
        }
    }
    auto free = std::find_if(FontCache_.begin(), FontCache_.end(), [](const TFontEntry& e) { return e.Id == 0; });
    if (free == FontCache_.end()) {
        FontCache_.resize(FontCache_.size() + 4);
        // The resize invalidates iterators, so the first of the four new slots is found again from
        // the end.
        free = FontCache_.end() - 4;
    }
    // Set before the size test below: if that returns early, the index names a slot with id 0,
    // Selected() gives null and the text is skipped.
    SelectedFont_ = static_cast<int>(free - FontCache_.begin());
    int pixels = kPixelHeightWithoutScreen;
    if (screen) {
        pixels = static_cast<int>(screen->UnitsToPixelsY(height * BaseScale_.y));
        if (std::abs(pixels) < 2) return; // too small to read: the entry keeps id 0
    }
    *free = {0, style, name, sizeKey, bold, false};
    // An already loaded font of this face, height and weight is reused before a new one is added.
    const int id = Fonts_->FindFont(name, std::abs(pixels), bold);
    free->Id = id != 0 ? id : Fonts_->AddFont(name, std::abs(pixels), bold);
}

// An index left over from an earlier pass is still in range, because the cache only grows; if its
// font was freed, the id is 0 and the result null.
const glDxfPaintDevice::TFontEntry* glDxfPaintDevice::Selected() const {
    if (SelectedFont_ < 0 || FontCache_[static_cast<std::size_t>(SelectedFont_)].Id == 0 || !Fonts_) return nullptr;
    return &FontCache_[static_cast<std::size_t>(SelectedFont_)];
}

void glDxfPaintDevice::SetTextPosition(const dxf::TVec3& point) {
    if (Fonts_) Fonts_->SetPosition3f(point.x, point.y, point.z);
}

// Without a usable font, width and height keep the caller's values. On a 2D screen the extent is
// divided by the base scale to get drawing units: 0.5 at a base scale of 0.001 gives 500.
void glDxfPaintDevice::GetTextExtent(const std::string& text, float& width, float& height) {
    const TFontEntry* font = Selected();
    if (!font) return;
    const Vertex2f extent = Fonts_->TextExtent(font->Id, text, 1.0f, 1.0f);
    const float styleWidth = font->Style->WidthFactor != 0 ? font->Style->WidthFactor : 1;
    if (GetActiveScreen2D()) {
        width = extent.X * styleWidth / BaseScale_.x;
        height = extent.Y / BaseScale_.y;
        return;
    }
    const float h = static_cast<float>(Fonts_->GetFontHeight(font->Id));
    if (h == 0) return;
    height = extent.Y / h * font->SizeKey;
    width = extent.X * styleWidth / h;
}

void glDxfPaintDevice::DrawText(const std::string& text, std::int32_t colour, float oblique, float rotation,
                                float widthFactor, float spacing, bool underline) {
    const TFontEntry* font = Selected();
    if (!font) return;
    const std::int32_t c = AdjustColor(colour);
    const float styleWidth = font->Style->WidthFactor != 0 ? font->Style->WidthFactor : 1;
    float x = 1 / BaseScale_.x * styleWidth * widthFactor, y = 1 / BaseScale_.y;
    if (!GetActiveScreen2D()) {
        const float h = static_cast<float>(Fonts_->GetFontHeight(font->Id));
        // Scales the font's real height to the size key: a key of 0.3 and a height of 30 give
        // 0.01. The absolute value leaves the sign of y to BaseScale_ alone.
        const float s = h != 0 ? std::fabs(font->SizeKey / h) : 0;
        y = s / BaseScale_.y;
        x = s * styleWidth * widthFactor / BaseScale_.x;
    }
    const Vector3f colourVector{static_cast<float>(c & 0xFF) / 255, static_cast<float>((c >> 8) & 0xFF) / 255,
                                static_cast<float>((c >> 16) & 0xFF) / 255};
    Fonts_->DrawText(font->Id, text, colourVector, x, y, -rotation, oblique, std::nullopt, std::nullopt, spacing, underline);
    // Only drawing marks a font as used; one that was merely measured is given back at the next
    // BeginPaint.
    FontCache_[static_cast<std::size_t>(SelectedFont_)].Used = true;
}

void glDxfPaintDevice::FillQuad(const dxf::TVec3& a, const dxf::TVec3& b, const dxf::TVec3& c, const dxf::TVec3& d,
                                std::int32_t colour) {
    SetColour(colour);
    glBegin(GL_QUADS);
    Vertex(a), Vertex(b), Vertex(c), Vertex(d);
    glEnd();
}

// Each point from the third on forms a triangle with the two before it, so the points must
// alternate between the two edges.
void glDxfPaintDevice::FillStrip(const dxf::TVec3* points, int count, std::int32_t colour) {
    SetColour(colour);
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < count; ++i) Vertex(points[i]);
    glEnd();
}

// Two zero widths give a plain GL line; otherwise the segment becomes a quad that may taper. The
// line type is not evaluated here, so the segment is drawn unbroken.
void glDxfPaintDevice::DrawLine(const dxf::TVec3& from, const dxf::TVec3& to, std::int32_t colour, float fromWidth,
                                float toWidth, dxf::TDxfLineType*) {
    SetColour(colour);
    if (fromWidth == 0 && toWidth == 0) {
        glBegin(GL_LINES);
        Vertex(from), Vertex(to);
        glEnd();
        return;
    }
    // The half widths lie across the segment: along x turned by the segment's angle atan(dx / dy).
    const double dx = to.x - from.x, dy = to.y - from.y;
    // A horizontal segment is handled apart to avoid dividing by zero. From (0, 0) to (10, 0) with
    // width 2, the angle is pi / 2 and the corners lie at y = -1 and y = 1.
    const double angle = dy == 0 ? (dx >= 0 ? kPi / 2 : -kPi / 2) : std::atan(dx / dy);
    const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
    const float h1 = std::fabs(fromWidth) / 2, h2 = std::fabs(toWidth) / 2;
    const float ox1 = h1 * c, oy1 = h1 * s, ox2 = h2 * c, oy2 = h2 * s;
    glBegin(GL_QUADS);
    glVertex3f(from.x + ox1, from.y - oy1, from.z);
    glVertex3f(from.x - ox1, from.y + oy1, from.z);
    glVertex3f(to.x - ox2, to.y + oy2, to.z);
    glVertex3f(to.x + ox2, to.y - oy2, to.z);
    glEnd();
}

void glDxfPaintDevice::DrawPoint(const dxf::TVec3& point, std::int32_t colour) {
    SetColour(colour);
    glBegin(GL_POINTS);
    Vertex(point);
    glEnd();
}

// OpenGL applies the last matrix call first: the top left corner goes to the origin, then come
// scale, rotation and position, so the drawing turns about that corner.
void glDxfPaintDevice::PaintDrawing(dxf::TDxf& drawing, const dxf::TVec3& position, bool invert, float rotation,
                                    const dxf::TVec3& scale) {
    BeginPaint();
    PushMatrix();
    const dxf::TVec3 min = drawing.ViewOrigin, size = drawing.ViewSize;
    Invert_ = invert;
    Translate(position.x, position.y, position.z);
    if (rotation != 0) Rotate(rotation, 0, 0, 1);
    // The mask clears the top bit of the unit code and keeps the index within the table's 128
    // entries.
    const float m = dxf::DxfUnitScaleTable[static_cast<std::size_t>(drawing.Header.Int(dxf::kHeaderInsUnits)) & 0x7F];
    BaseScale_ = {scale.x * m, -scale.y * m, scale.z * m};
    // Calls glScalef directly, not Scale(): the base scale must stay out of Sx, Sy and Sz, because
    // SelectFont multiplies by both.
    glScalef(BaseScale_.x, BaseScale_.y, BaseScale_.z);
    // With y from 0 to 100 and a factor of 0.001, the top edge lands at 0 and the bottom edge at
    // 0.1, since BaseScale_.y is negative.
    Translate(-min.x, -(min.y + size.y), -min.z);
    drawing.Draw(*this);
    PopMatrix();
}

} // namespace kq::dxfgl
