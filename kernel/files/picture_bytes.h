#pragma once
// Whether the bytes of a picture file can hold the picture its header declares, checked before a
// reader allocates the pixels: readers fill what a short file leaves out, so a few bytes that
// declare millions of pixels would cost their memory and time. Known by their signature:
// - BMP: uncompressed rows must all be there (the last one may lack its padding); a run-length
//   stream (8 or 4 bits) must reach the last row, by ends of line or jumps, before it ends.
// - GIF: the data of the first image must decode into at least the pixels of its frame.
// - JPEG (Huffman coded): each scan needs two bits a block of its components at the least (a
//   progressive file: one bit a block, in the first scan of each component's DC values).
// Other bytes, and headers their readers refuse anyway, pass: the reader decides.

#include <string_view>

namespace kq {

bool PictureBytesHoldDeclaredSize(std::string_view bytes);

} // namespace kq
