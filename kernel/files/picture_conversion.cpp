/*
 * Reads and writes BMP and JPEG files through one in-memory picture form and converts between the
 * two by reading with one format and writing with the other. In memory the rows run from the top
 * down without padding, three bytes a pixel in the order red, green, blue; the BMP code flips,
 * pads and reorders, while the JPEG code passes libjpeg pointers straight into the pixels. Sizes
 * are checked before pixels are allocated or written. Failures come back as false, or as 0 from
 * the two converters.
 */
#include "kernel/files/picture_conversion.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

#include <jpeglib.h>

#include "kernel/files/binary_filer.h"
#include "kernel/files/byte_stream.h"

namespace kq {

namespace {

constexpr std::size_t kMaxPictureFile = 256u << 20;
// Pictures larger than this many pixels are refused rather than allocated.
constexpr std::int64_t kMaxPixels = 64LL << 20;
// Used when the caller's quality is 0 or less.
constexpr int kDefaultJpegQuality = 75;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

// The caller makes sure that four bytes exist at this position. The casts through an unsigned byte
// keep a char of 0x80 or more from being sign-extended over the higher bytes.
std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

std::uint16_t Le16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

// Appends the lowest byte first: 54 in four bytes becomes 36 00 00 00 in hexadecimal.
void PutLe(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// In 64 bits the product of two 32-bit sizes read from a bitmap cannot overflow. 8192 by 8192 is
// exactly the limit and passes.
bool SizeAllowed(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width * height <= kMaxPixels;
}

// The error manager of libjpeg: a failure jumps back to the call that set Return.
struct TJpegError {
    // Must stay the first member: libjpeg hands back a pointer to it, which JpegFailed casts to
    // the whole TJpegError.
    jpeg_error_mgr Manager;
    std::jmp_buf Return;
};

// libjpeg does not expect this handler to return, and its default one ends the process. The jump
// makes a failure an ordinary false result.
void JpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Return, 1);
}

// Keeps libjpeg's warnings off the error output. A warning about damaged data thus does not stop
// the decoding.
void JpegSilent(j_common_ptr, int) {}

// Decodes with only trivially destructible objects between setjmp and longjmp.
bool DecodeJpeg(std::FILE* file, TRgbPicture& picture) {
    jpeg_decompress_struct info{};
    TJpegError error{};
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JpegFailed;
    error.Manager.emit_message = JpegSilent;
    // Set before the first libjpeg call that can fail, since a jump needs a valid target. It gives
    // 0 now and 1 when JpegFailed jumps here.
    if (setjmp(error.Return) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Has to stand between reading the header, which chooses a default colour space, and starting
    // the decompression, which uses this one.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // Checked before the resize below, so a header declaring a huge picture does not get its
    // pixels allocated.
    if (!SizeAllowed(info.output_width, info.output_height) || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * 3;
    // The picture is changed from here on, so a failure in a later row returns false with the
    // picture partly filled.
    picture.Width = static_cast<int>(info.output_width);
    picture.Height = static_cast<int>(info.output_height);
    picture.Pixels.resize(stride * info.output_height);
    // libjpeg advances output_scanline itself; the row pointer is worked out from it on each pass.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.Pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Relies on the caller having checked the picture with ValidPicture, because rows are addressed
// from Width and Height alone. The file stays open for the caller.
bool EncodeJpeg(std::FILE* file, const TRgbPicture& picture, int quality) {
    jpeg_compress_struct info{};
    TJpegError error{};
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JpegFailed;
    error.Manager.emit_message = JpegSilent;
    if (setjmp(error.Return) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(picture.Width);
    info.image_height = static_cast<JDIMENSION>(picture.Height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the input colour space set above, from which it derives the defaults; the quality must
    // follow, or the defaults would replace it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality > 0 ? quality : kDefaultJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(picture.Width) * 3;
    while (info.next_scanline < info.image_height) {
        // The cast only satisfies libjpeg's non-const row type; compressing reads the row and does
        // not write to it.
        JSAMPROW row = const_cast<JSAMPLE*>(picture.Pixels.data() + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out what is still buffered and the end marker; without it the file would be
    // incomplete.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Guards both writers: an exact match of pixel bytes and size keeps their row arithmetic inside
// the vector.
bool ValidPicture(const TRgbPicture& picture) {
    return SizeAllowed(picture.Width, picture.Height) &&
           picture.Pixels.size() == static_cast<std::size_t>(picture.Width) * picture.Height * 3;
}

} // namespace

bool ReadBitmapFile(const std::string& fileName, TRgbPicture& picture) {
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes, kMaxPictureFile)) return false;
    // The fixed 54 bytes must be present, as the header fields below are read without further
    // length checks.
    if (bytes.size() < kFileHeaderSize + kInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const std::uint32_t dataOffset = Le32(bytes, 10);
    const std::uint32_t headerSize = Le32(bytes, 14);
    const std::int64_t width = static_cast<std::int32_t>(Le32(bytes, 18));
    const std::int64_t rawHeight = static_cast<std::int32_t>(Le32(bytes, 22));
    const int bits = Le16(bytes, 28);
    const std::uint32_t compression = Le32(bytes, 30);
    // A negative height marks rows stored from the top down. Negating in 64 bits is also correct
    // for the lowest 32-bit value.
    const std::int64_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (headerSize < kInfoHeaderSize || compression != 0 || !SizeAllowed(width, height)) return false;
    if (bits != 8 && bits != 24 && bits != 32) return false;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, giving (120 + 31) / 32 * 4
    // = 16 bytes, one of them padding.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    // The offset is compared first so that the subtraction cannot wrap. Each row must be there in
    // full, the padding of the last one included.
    if (dataOffset > bytes.size() || (bytes.size() - dataOffset) / stride < static_cast<std::size_t>(height))
        return false;
    std::uint32_t paletteSize = Le32(bytes, 46);
    // A count of 0 stands for the full table of an 8-bit bitmap.
    if (bits == 8 && paletteSize == 0) paletteSize = 256;
    const std::size_t paletteAt = kFileHeaderSize + headerSize;
    // The palette has to end before the pixels begin: with a 40-byte header and 256 entries that
    // is 54 + 1024 = 1078.
    if (bits == 8 && (paletteSize > 256 || paletteAt + 4 * paletteSize > dataOffset)) return false;
    picture.Width = static_cast<int>(width);
    picture.Height = static_cast<int>(height);
    picture.Pixels.assign(static_cast<std::size_t>(width * height * 3), 0);
    for (std::int64_t y = 0; y < height; ++y) {
        // With a positive height the file starts with the bottom row: for 3 rows, y = 0 reads file
        // row 2.
        const std::size_t fileRow = rawHeight > 0 ? static_cast<std::size_t>(height - 1 - y) : static_cast<std::size_t>(y);
        const std::size_t rowAt = dataOffset + fileRow * stride;
        for (std::int64_t x = 0; x < width; ++x) {
            std::size_t at = rowAt + static_cast<std::size_t>(x) * (bits / 8);
            if (bits == 8) {
                const std::uint8_t index = static_cast<std::uint8_t>(bytes[at]);
                if (index >= paletteSize) return false;
                // Palette entries take four bytes and start with blue, green, red like a direct
                // pixel, so the copy below serves both cases. The fourth byte of an entry or of a
                // 32-bit pixel is ignored.
                at = paletteAt + 4u * index;
            }
            std::uint8_t* pixel = &picture.Pixels[static_cast<std::size_t>((y * width + x) * 3)];
            pixel[0] = static_cast<std::uint8_t>(bytes[at + 2]);
            pixel[1] = static_cast<std::uint8_t>(bytes[at + 1]);
            pixel[2] = static_cast<std::uint8_t>(bytes[at]);
        }
    }
    return true;
}

bool WriteBitmapFile(const std::string& fileName, const TRgbPicture& picture) {
    if (!ValidPicture(picture)) return false;
    const std::size_t stride = ((static_cast<std::size_t>(picture.Width) * 24 + 31) / 32) * 4;
    const std::size_t dataSize = stride * static_cast<std::size_t>(picture.Height);
    // The header fields follow in file order, 54 bytes in all; their order and sizes must stay, as
    // ReadBitmapFile finds them by position.
    std::string bytes = "BM";
    PutLe(bytes, static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize + dataSize), 4);
    PutLe(bytes, 0, 4);
    PutLe(bytes, kFileHeaderSize + kInfoHeaderSize, 4);
    PutLe(bytes, kInfoHeaderSize, 4);
    PutLe(bytes, static_cast<std::uint32_t>(picture.Width), 4);
    PutLe(bytes, static_cast<std::uint32_t>(picture.Height), 4);
    PutLe(bytes, 1, 2);
    PutLe(bytes, 24, 2);
    PutLe(bytes, 0, 4);
    PutLe(bytes, static_cast<std::uint32_t>(dataSize), 4);
    PutLe(bytes, 2835, 4); // 72 dots per inch
    PutLe(bytes, 2835, 4);
    PutLe(bytes, 0, 4);
    PutLe(bytes, 0, 4);
    // The height written above is positive, so the bottom row goes first.
    for (int y = picture.Height - 1; y >= 0; --y) {
        const std::size_t rowStart = bytes.size();
        for (int x = 0; x < picture.Width; ++x) {
            const std::uint8_t* pixel = &picture.Pixels[(static_cast<std::size_t>(y) * picture.Width + x) * 3];
            bytes.push_back(static_cast<char>(pixel[2]));
            bytes.push_back(static_cast<char>(pixel[1]));
            bytes.push_back(static_cast<char>(pixel[0]));
        }
        // Fills the row with zeros up to the stride.
        bytes.resize(rowStart + stride, '\0');
    }
    return ReplaceFileWith(fileName, bytes);
}

bool ReadJpegFile(const std::string& fileName, TRgbPicture& picture) {
    // A file that cannot be opened gives null, for which unique_ptr does not call the closer.
    std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(fileName.c_str(), "rb"));
    return file != nullptr && DecodeJpeg(file.get(), picture);
}

bool WriteJpegFile(const std::string& fileName, const TRgbPicture& picture, int quality) {
    // An invalid picture is refused before the replacement of the file begins.
    if (!ValidPicture(picture)) return false;
    return ReplaceFileThrough(fileName, [&](std::FILE* file) { return EncodeJpeg(file, picture, quality); });
}

int ConvertJpegToBitmap(const std::string& source, const std::string& dest, int) {
    TRgbPicture picture;
    return ReadJpegFile(source, picture) && WriteBitmapFile(dest, picture) ? 1 : 0;
}

int ConvertBitmapToJpeg(const std::string& source, const std::string& dest) {
    TRgbPicture picture;
    // Quality 0 selects the default of 75.
    return ReadBitmapFile(source, picture) && WriteJpegFile(dest, picture, 0) ? 1 : 0;
}

} // namespace kq
