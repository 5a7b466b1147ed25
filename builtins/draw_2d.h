#pragma once
// The 2D drawing built-ins: shapes, lines, arcs, texts and icons drawn into the 2D view that is
// drawing an atom, and the coordinate stack of whichever view draws.

#include <cstdint>
#include <string>

#include "builtins/function_table.h"

namespace kq {

class IDrawText;

// The texture font of Face at PixelHeight for a window: found in the texture fonts, else in the
// window's fonts of the same requested Size (and boldness when CompareBold), rebuilt for the height;
// else added and recorded for the window.
int WindowFont(IDrawText& fonts, std::int32_t windowKey, const std::string& face, double size, bool bold,
               int pixelHeight, bool compareBold);

void Register2DDrawingBuiltins(TFunctionTable& table);

} // namespace kq
