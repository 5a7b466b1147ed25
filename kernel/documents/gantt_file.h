#pragma once
// The Gantt file: permissions, titles, display settings, activities, sequences with their jobs,
// the view, the zoom (in data units) and the view port. Version 1 is written; version 0 files,
// which lack the view-only byte, the three move and resize bytes and the view port, are read too.

#include <string>
#include <string_view>

#include "kernel/documents/gantt_chart.h"

namespace kq {

// "TKQG0" followed by five bytes 0x08.
extern const std::string_view kGanttFileSignature;
constexpr std::size_t kMaxGanttFileSize = 256u * 1024 * 1024;

std::string GanttFileBytes(const TGanttChart& chart);
bool SaveGanttFile(TGanttChart& chart, const std::string& fileName);
// False for a wrong header or version, a field that the bytes left cannot hold, an end mark that
// is 0 or missing, or bytes after it; the chart is then cleared.
bool LoadGanttBytes(TGanttChart& chart, std::string_view bytes);
bool LoadGanttFile(TGanttChart& chart, const std::string& fileName);

} // namespace kq
