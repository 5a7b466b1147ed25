#pragma once
// The chart file: a chart window's kind, dynamic settings, titles with their fonts, legend, grids,
// axis ranges and zoom, every series with its points, and the 3D view. Little-endian; texts are
// Windows-1252 in the file. The zoom is kept in data units, so a zoomed chart reads back whole.

#include <string>
#include <string_view>

#include "kernel/documents/chart_form.h"

namespace kq {

// "TKQ0" followed by four bytes 0x08.
extern const std::string_view kChartFileSignature;
constexpr std::size_t kMaxChartFileSize = 256u * 1024 * 1024;

std::string ChartFileBytes(const TChartForm& form);
// False when the file cannot be created or written; the modified flag is cleared after writing.
bool SaveChartFile(TChartForm& form, const std::string& fileName);
// False for a file that cannot be opened, a wrong signature (the window keeps its series), a
// refused series kind, a field that the bytes left cannot hold, an end mark that is 0 or missing,
// or bytes after the end mark (the window then holds what was read).
bool LoadChartBytes(TChartForm& form, std::string_view bytes);
bool LoadChartFile(TChartForm& form, const std::string& fileName);

// A colour as the file stores it, with the system colours of the platform the file may come from
// turned into their usual RGB values.
std::int32_t MapSystemColor(std::int32_t color);

} // namespace kq
