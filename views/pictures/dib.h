#pragma once
// A 2D pixel buffer in memory (top-down rows, each padded to 32 bits), used by the texture fonts,
// the metafile images and the 3D screen's picture copies. 8-bit buffers hold grey levels.

#include <cstdint>
#include <vector>

#include "kernel/services/view_services.h"

namespace kq {

struct TDIBSettings {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint32_t FillValue = 0;
    std::uint8_t BitsPerPixel = 32;
};

class TDIB : public TAnimObject {
public:
    // Raises EDIBSECTION like SetSize.
    void Setup(const TDIBSettings& settings);
    // A new buffer filled with FillValue. Raises EDIBSECTION for a size of 0 (keeping the buffer
    // there was) or a buffer that cannot be made.
    void SetSize(std::int32_t width, std::int32_t height);
    // FillValue into every 32-bit word; nothing without a buffer.
    void Clear();
    void FreeBitmap();
    std::int32_t RowBytes() const;

    std::uint32_t FillValue = 0;
    std::uint8_t* Bits = nullptr; // null when there is no buffer
    std::int32_t ImageSize = 0;
    std::uint8_t BitsPerPixel = 32;
    std::int32_t Width = 0, Height = 0;

private:
    std::vector<std::uint32_t> Words_;
};

} // namespace kq
