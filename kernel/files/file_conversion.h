#pragma once
// File conversion chosen by the extension of the source file.

#include <string>

namespace kq {

// Converts Source by its extension: ".tvr", ".dxf", ".stl", ".jpg", ".sdx", ".bmp", ".gif" (case
// ignored). An empty Target becomes Source with the extension of the kind's result (".tvr", ".bmp",
// ".mod" or ".jpg"). An existing Target is overwritten only when Overwrite is not 0 or the modeller
// confirms. ResultText: Target, or language text 3550 (no source), 3547 (unknown kind) or 3549
// (cancelled). Only JPEG to bitmap and bitmap to JPEG convert a file; the other kinds give the
// target name alone. Quality above 0 (at most 100) sets the JPEG quality of a JPEG source.
void ConvertFileByExtension(const std::string& source, std::string target, int overwrite, int quality,
                            std::string& resultText);

} // namespace kq
