#pragma once
// Preview pictures of the resource lists, read with Qt's image readers.

#include <string>

#include "kernel/services/view_types.h"

namespace kq {

// The file's picture at preview size, drawn stretched into the whole bitmap; empty when no image
// reader knows the file's extension or the file does not read.
TBitmap ReadPreviewPicture(const std::string& fileName);

} // namespace kq
