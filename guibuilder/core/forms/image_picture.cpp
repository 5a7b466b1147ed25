/*
 * Recognizes a picture's graphic class by its leading bytes and loads pictures under that check. A
 * file gets its class from its content, while stream bytes must match the class they are declared
 * as. Both loaders assign the picture only after their checks have passed. The name table and the
 * signature switch are tied together by position. The remaining routines turn picture file names
 * into full or relative ones.
 */
#include "guibuilder/core/forms/image_picture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "guibuilder/core/forms/gui_text_form.h"
#include "kernel/base/general_routines.h"
#include "kernel/base/text_routines.h"

namespace kq::gui {

namespace {

// The positions are the case labels of HasGraphicSignature, so both must change together; a name
// added without a case would never match.
constexpr const char* kGraphicClassNames[] = {"Bitmap", "Metafile", "Icon", "JPEGImage", "PngImage", "GIFImage"};

// A picture file larger than this is refused rather than read into memory.
constexpr std::uintmax_t kLargestPictureFile = 64u << 20;

// The size test comes first because substr throws when the offset lies past the end. With offset
// 40 and four signature bytes, at least 44 bytes are needed.
bool StartsWithBytes(std::string_view bytes, std::string_view signature, std::size_t at = 0) {
    return bytes.size() >= at + signature.size() && bytes.substr(at, signature.size()) == signature;
}

// A metafile is a placeable Windows metafile or an enhanced one (its header record names " EMF").
bool IsMetafileBytes(std::string_view bytes) {
    using namespace std::string_view_literals;
    return IsPlaceableMetafile(bytes) ||
           (StartsWithBytes(bytes, "\x01\x00\x00\x00"sv) && StartsWithBytes(bytes, " EMF"sv, 40));
}

// Whether Bytes start as a graphic of the class at Position of the class table.
bool HasGraphicSignature(std::size_t position, std::string_view bytes) {
    using namespace std::string_view_literals;
    switch (position) {
    case 0:
        return StartsWithBytes(bytes, "BM"sv);
    case 1:
        return IsMetafileBytes(bytes);
    case 2:
        // The sv suffix keeps the zero bytes. As a plain C string this literal would end at its
        // first byte, and an empty signature matches everything.
        return StartsWithBytes(bytes, "\x00\x00\x01\x00"sv);
    case 3:
        return StartsWithBytes(bytes, "\xFF\xD8\xFF"sv);
    case 4:
        return StartsWithBytes(bytes, "\x89PNG\r\n\x1A\n"sv);
    case 5:
        return StartsWithBytes(bytes, "GIF87a"sv) || StartsWithBytes(bytes, "GIF89a"sv);
    default:
        return false;
    }
}

} // namespace

bool IsPlaceableMetafile(std::string_view bytes) {
    using namespace std::string_view_literals;
    return StartsWithBytes(bytes, "\xD7\xCD\xC6\x9A"sv);
}

std::span<const char* const> GraphicClasses() {
    return kGraphicClassNames;
}

// The signatures all differ in their first byte, so the order of the table does not affect the
// result.
std::string GraphicClassOf(std::string_view bytes) {
    for (std::size_t i = 0; i < std::size(kGraphicClassNames); ++i)
        if (HasGraphicSignature(i, bytes)) return kGraphicClassNames[i];
    return {};
}

bool LoadPictureFile(const std::string& fileName, TImagePicture& picture) {
    std::error_code error;
    // The error_code overload reports a missing file as an error instead of throwing.
    const std::uintmax_t size = std::filesystem::file_size(fileName, error);
    // An empty file is refused here, and a file of exactly 64 MiB still passes.
    if (error || size == 0 || size > kLargestPictureFile) return false;
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return false;
    std::string bytes(std::istreambuf_iterator<char>(file), {});
    if (!file.good() && !file.eof()) return false;
    std::string className = GraphicClassOf(bytes);
    if (className.empty()) return false;
    picture = {std::move(className), std::move(bytes)};
    return true;
}

bool LoadPictureStream(const std::string& className, std::string_view bytes, TImagePicture& picture) {
    for (std::size_t i = 0; i < std::size(kGraphicClassNames); ++i) {
        if (!SameTextAscii(className, kGraphicClassNames[i])) continue;
        if (!HasGraphicSignature(i, bytes)) return false;
        // Stores the table's spelling rather than the caller's, so "bitmap" becomes "Bitmap".
        picture = {kGraphicClassNames[i], std::string(bytes)};
        return true;
    }
    return false;
}

std::string FullPictureFileName(const std::string& definitionFile, std::string_view text) {
    static constexpr char kBlanks[] = " \t\r\n\v\f";
    const std::string name = TrimChars(text, kBlanks);
    return name.empty() ? name : ResolveFileName(definitionFile, name);
}

std::string RelativeFileName(const std::string& base, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path path(name);
    if (base.empty() || !path.is_absolute()) return name;
    // Works on the names alone, without touching the disk or following links. With base /forms/a
    // and name /forms/pics/x.bmp the result is pics/x.bmp; /img/x.bmp gives ../img/x.bmp.
    const fs::path relative = path.lexically_normal().lexically_relative(fs::path(base).parent_path());
    // The relative path is empty when the two have no common root, such as different drives; the
    // full name is then kept.
    return relative.empty() ? name : relative.generic_string();
}

} // namespace kq::gui
