#pragma once
// Outline fonts for 3D text: 256 display lists, one per character of Windows-1252, each drawing the
// glyph's outline in em units (the em square is 1) and then moving right by its advance. Faces are
// found through fontconfig ("Arial" resolves to a metric-compatible face), outlines read with
// FreeType and filled with the GLU tessellator.

#include <GL/gl.h>
#include <cstdint>
#include <string>

namespace kq {

enum : std::uint8_t { WGL_FONT_LINES = 0, WGL_FONT_POLYGONS = 1 };

struct TFontFile {
    std::string Path;
    int Index = 0;
    std::string Family;
};


// The font file added under the face (font_table.h), else the one fontconfig matches to it;
// raises EOGLGlobals when there is none.
TFontFile MatchFontFile(const std::string& faceName, bool bold, bool italic);

// Needs a current context; returns the first of the 256 lists. Format WGL_FONT_LINES draws the
// outlines, WGL_FONT_POLYGONS fills them; an Extrusion other than 0 adds the back face at
// Z = -Extrusion and the sides. Deviation is the largest chordal deviation of curves (em units).
// Raises EOGLGlobals.
GLuint CreateOutlineFont(const std::string& faceName, bool bold, bool italic, int extrusion, std::uint8_t format,
                         float deviation);

} // namespace kq
