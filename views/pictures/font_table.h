#pragma once
// The program's table of added font files: a font file added under a face name serves that name
// (and its own family) to every text the views draw, until it is removed. Faces are otherwise
// found through fontconfig.

#include <string>

namespace kq {

// Whether fontconfig reports Face back as an installed family (case ignored); "Arial", "Times New
// Roman" and "Courier New" count as installed, being served by their metric-compatible faces.
bool FontFaceInstalled(const std::string& face);
// Makes the font file Path usable under Face for the running program; false when fontconfig
// cannot read it.
bool AddFontFileAs(const std::string& path, const std::string& face);
// Removes one addition of Path; the face stays while another addition of the file holds it.
void RemoveAddedFontFile(const std::string& path);
// The file added under Face (case ignored); empty when none.
std::string AddedFontFile(const std::string& face);

} // namespace kq
