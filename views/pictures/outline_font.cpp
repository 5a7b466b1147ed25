/*
 * Compiles the glyphs of a font face into OpenGL display lists, one for each of 256 character
 * codes. CreateOutlineFont opens the face that MatchFontFile finds and runs CompileGlyph once per
 * code between glNewList and glEndList. There a TOutlineWalker flattens the glyph into contours,
 * which are drawn as line loops or filled by the GLU tessellator, with a second face and walls
 * when extruded. The contours are plain points in em units, so the face is needed only while
 * compiling. Failures surface as EOGLGlobals, and a partly compiled range of lists is deleted
 * first.
 */
#include "views/pictures/outline_font.h"
#include "kernel/files/windows1252.h"

#include <GL/glu.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "views/gl/engine_errors.h"
#include "views/pictures/font_table.h"

namespace kq {

// Unicode of the Windows-1252 codes 0x80..0x9F; the other codes are their own code points.

namespace {

using TPoint = std::array<double, 2>;
using TContour = std::vector<TPoint>;


// The number appended is the code of whichever library failed: a FreeType or GLU error, a
// fontconfig result or an OpenGL error.
[[noreturn]] void Fail(const std::string& text, int error) {
    throw EOGLGlobals(text + " GetLastError() = " + std::to_string(error));
}

// Flattens the outline of one glyph into closed contours, dividing curves until the chord is
// within Deviation.
class TOutlineWalker {
public:
    // Scale turns font units into em units. Points are scaled before curves are divided, because
    // Deviation is in em units as well.
    TOutlineWalker(double scale, double deviation) : Scale_(scale), Deviation_(deviation) {}

    // FreeType takes plain function pointers, so the lambdas capture nothing and get the walker
    // back through the user pointer. The contours are moved out at the end, so a walker serves one
    // outline.
    std::vector<TContour> Walk(FT_Outline& outline) {
        // The zeroed shift and delta fields make FreeType pass the coordinates on unchanged.
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* self) { return Self(self).MoveTo(*to); };
        funcs.line_to = [](const FT_Vector* to, void* self) { return Self(self).LineTo(*to); };
        funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* self) { return Self(self).ConicTo(*c, *to); };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* self) {
            return Self(self).CubicTo(*c1, *c2, *to);
        };
        FT_Outline_Decompose(&outline, &funcs, this);
        return std::move(Contours_);
    }

private:
    static TOutlineWalker& Self(void* self) { return *static_cast<TOutlineWalker*>(self); }
    TPoint Point(const FT_Vector& v) const { return {v.x * Scale_, v.y * Scale_}; }
    // Starts a contour with its first point, so the other callbacks can take the last point as the
    // pen position. Returning 0 tells FreeType to go on; any other value would stop the walk.
    int MoveTo(const FT_Vector& to) {
        Contours_.push_back({Point(to)});
        return 0;
    }
    int LineTo(const FT_Vector& to) {
        Contours_.back().push_back(Point(to));
        return 0;
    }
    int ConicTo(const FT_Vector& control, const FT_Vector& to) {
        const TPoint p0 = Contours_.back().back(), p1 = Point(control), p2 = Point(to);
        // A quadratic curve strays from its chord by a quarter of this second difference. From (0,
        // 0) over (0.5, 0.5) to (1, 0) the difference is 1 and the bend 0.25, so a deviation of
        // 0.001 gives sqrt(250) = 15.8, hence 16 segments.
        const int steps = Steps(std::hypot(p0[0] - 2 * p1[0] + p2[0], p0[1] - 2 * p1[1] + p2[1]) / 4);
        // The start point is already in the contour, so i begins at 1; the last step has t = 1 and
        // lands on the end point. Steps gives at least 1, so even a straight curve gets its end.
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps, u = 1 - t;
            Contours_.back().push_back({u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                                        u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]});
        }
        return 0;
    }
    int CubicTo(const FT_Vector& c1, const FT_Vector& c2, const FT_Vector& to) {
        const TPoint p0 = Contours_.back().back(), p1 = Point(c1), p2 = Point(c2), p3 = Point(to);
        const double bend = std::max(std::hypot(p0[0] - 2 * p1[0] + p2[0], p0[1] - 2 * p1[1] + p2[1]),
                                     std::hypot(p1[0] - 2 * p2[0] + p3[0], p1[1] - 2 * p2[1] + p3[1]));
        // For a cubic the larger of its two second differences, times 3/4, bounds the distance
        // from the chord.
        const int steps = Steps(bend * 3 / 4);
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            Contours_.back().push_back({a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                                        a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]});
        }
        return 0;
    }
    // Segments whose chordal deviation stays below Deviation: the bend shrinks with the square of
    // the number of segments.
    int Steps(double bend) const { return std::clamp(static_cast<int>(std::ceil(std::sqrt(bend / Deviation_))), 1, 64); }

    double Scale_, Deviation_;
    std::vector<TContour> Contours_;
};

struct TFreeType {
    FT_Library Library = nullptr;
    TFreeType() { FT_Init_FreeType(&Library); }
    ~TFreeType() { FT_Done_FreeType(Library); }
};

// The library is initialised on first use and shared by every face opened here; it is released at
// program exit, so faces must be closed before that.
FT_Library FreeType() {
    static TFreeType freeType;
    return freeType.Library;
}

struct TFaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using TFace = std::unique_ptr<FT_FaceRec_, TFaceCloser>;

TFace OpenFace(const std::string& faceName, bool bold, bool italic) {
    const TFontFile file = MatchFontFile(faceName, bold, italic);
    FT_Face face = nullptr;
    if (const FT_Error error = FT_New_Face(FreeType(), file.Path.c_str(), file.Index, &face))
        Fail("Could not create font.", error);
    return TFace(face);
}

// The tessellator's vertices must live until the list is compiled; combined ones are kept here.
struct TTessellation {
    // A deque, because push_back leaves the elements already stored where they are. GLU holds
    // pointers to them until the polygon ends, and a growing vector would leave those dangling.
    std::deque<std::array<GLdouble, 3>> Vertices;
    GLenum Error = 0;
};

// Tessellates all contours as one polygon, so that inner contours can cut holes in outer ones. The
// callbacks issue glBegin, glVertex3dv and glEnd directly, which records the triangles in the list
// being compiled.
void FillContours(const std::vector<TContour>& contours, GLdouble z, bool back) {
    GLUtesselator* tess = gluNewTess();
    TTessellation data;
    using TCallback = void (*)();
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<TCallback>(glBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<TCallback>(glVertex3dv));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<TCallback>(glEnd));
    // Where contours cross, GLU asks for a vertex that was not in the input; it is stored beside
    // the others so that its address stays valid.
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA,
                    reinterpret_cast<TCallback>(+[](GLdouble c[3], void*[4], GLfloat[4], void** out, void* self) {
                        auto& vertices = static_cast<TTessellation*>(self)->Vertices;
                        vertices.push_back({c[0], c[1], c[2]});
                        *out = vertices.back().data();
                    }));
    // The error is only noted here, since an exception must not pass through GLU's C code. It is
    // raised once the tessellator has been deleted.
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TCallback>(+[](GLenum error, void* self) {
                        static_cast<TTessellation*>(self)->Error = error;
                    }));
    // With the nonzero rule overlapping strokes that run the same way stay filled, while a contour
    // running the opposite way opens a hole.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // The back face looks along negative Z; turning the tessellation normal with it reverses the
    // order of the vertices, so each face is wound to match its own normal.
    gluTessNormal(tess, 0, 0, back ? -1 : 1);
    glNormal3d(0, 0, back ? -1 : 1);
    gluTessBeginPolygon(tess, &data);
    for (const TContour& contour : contours) {
        gluTessBeginContour(tess);
        for (const TPoint& p : contour) {
            data.Vertices.push_back({p[0], p[1], z});
            gluTessVertex(tess, data.Vertices.back().data(), data.Vertices.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (data.Error)
        Fail("Could not create bitmap .", static_cast<int>(data.Error));
}

void OutlineContours(const std::vector<TContour>& contours, GLdouble z) {
    for (const TContour& contour : contours) {
        glBegin(GL_LINE_LOOP);
        for (const TPoint& p : contour)
            glVertex3d(p[0], p[1], z);
        glEnd();
    }
}

// The walls between the front face at 0 and the back face at Depth (negative).
void ContourSides(const std::vector<TContour>& contours, GLdouble depth) {
    for (const TContour& contour : contours) {
        glBegin(GL_QUAD_STRIP);
        // One step more than there are points, so the strip returns to its first pair and closes
        // the wall. The modulo is never by zero, as MoveTo puts a point in every contour.
        for (std::size_t i = 0; i <= contour.size(); ++i) {
            const TPoint& p = contour[i % contour.size()];
            const TPoint& next = contour[(i + 1) % contour.size()];
            // The edge to the next point, turned a quarter turn in the XY plane. Its length is
            // that of the edge, not 1: an edge from (0, 0) to (0.5, 0) gives (0, -0.5, 0).
            glNormal3d(next[1] - p[1], p[0] - next[0], 0);
            glVertex3d(p[0], p[1], 0);
            glVertex3d(p[0], p[1], depth);
        }
        glEnd();
    }
}

void CompileGlyph(FT_Face face, int code, double deviation, int extrusion, std::uint8_t format) {
    const double scale = 1.0 / face->units_per_EM;
    std::vector<TContour> contours;
    double advance = 0;
    // FT_LOAD_NO_SCALE keeps outline and advance in font units, so with 2048 units to the em an
    // advance of 1024 becomes 0.5. If the glyph cannot be loaded, the list draws nothing and does
    // not move.
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, Cp1252ToUnicode(code)), FT_LOAD_NO_SCALE) == 0) {
        contours = TOutlineWalker(scale, deviation).Walk(face->glyph->outline);
        advance = face->glyph->advance.x * scale;
    }
    const GLdouble depth = -static_cast<GLdouble>(static_cast<float>(extrusion));
    if (format == WGL_FONT_LINES) {
        OutlineContours(contours, 0);
        if (extrusion != 0)
            OutlineContours(contours, depth);
    } else {
        FillContours(contours, 0, false);
        if (extrusion != 0) {
            FillContours(contours, depth, true);
            ContourSides(contours, depth);
        }
    }
    // The move stays in the current matrix after the list has run, which is what places the next
    // character when lists are called in a row.
    glTranslated(advance, 0, 0);
}

} // namespace

TFontFile MatchFontFile(const std::string& faceName, bool bold, bool italic) {
    // An added font file wins over fontconfig, and then bold and italic play no part in the
    // choice.
    if (std::string added = AddedFontFile(faceName); !added.empty()) return {std::move(added), 0, faceName};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // Both substitutions must precede FcFontMatch: they apply the configured aliases and fill in
    // the properties the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    TFontFile file;
    FcChar8 *path = nullptr, *family = nullptr;
    // The strings belong to the match, so they are copied into the result before the match is
    // destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        file.Path = reinterpret_cast<const char*>(path);
        FcPatternGetInteger(match, FC_INDEX, 0, &file.Index);
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
            file.Family = reinterpret_cast<const char*>(family);
    }
    if (match)
        FcPatternDestroy(match);
    if (file.Path.empty())
        Fail("Could not create font.", static_cast<int>(result));
    return file;
}

GLuint CreateOutlineFont(const std::string& faceName, bool bold, bool italic, int extrusion, std::uint8_t format,
                         float deviation) {
    if (format != WGL_FONT_LINES && format != WGL_FONT_POLYGONS)
        Fail("Could not create bitmap .", GL_INVALID_ENUM);
    TFace face = OpenFace(faceName, bold, italic);
    const GLuint base = glGenLists(256);
    if (base == 0)
        Fail("Could not create bitmap .", static_cast<int>(glGetError()));
    // A deviation of 0 asks for the finest curves that stay within a sane number of segments.
    const double chord = deviation > 0 ? deviation : 0.001;
    for (int code = 0; code < 256; ++code) {
        glNewList(base + static_cast<GLuint>(code), GL_COMPILE);
        try {
            CompileGlyph(face.get(), code, chord, extrusion, format);
        } catch (...) {
            // The open list has to be ended first, or the context would go on recording the
            // caller's later commands. Then the whole range goes, including lists already
            // finished.
            glEndList();
            glDeleteLists(base, 256);
            throw;
        }
        glEndList();
    }
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        glDeleteLists(base, 256);
        Fail("Could not create bitmap .", static_cast<int>(error));
    }
    return base;
}

} // namespace kq
