#pragma once
// The picture of an Image control: the bytes of a graphic in its own file format with the name of
// its graphic class, and the rules by which a picture comes from a file or from the stream data
// of a definition. A graphic class is known by the signature its bytes start with, so a run with
// a display and one without agree on what loads.

#include <span>
#include <string>
#include <string_view>

namespace kq::gui {

struct TImagePicture {
    std::string ClassName; // the graphic class without its leading "T": Bitmap, JPEGImage, ...
    std::string Bytes;     // empty: no graphic
    bool Empty() const { return Bytes.empty(); }
};

// The graphic classes a picture may be: the first four in the order whose positions the binary
// definition form uses as class codes, then the further classes registered by name.
std::span<const char* const> GraphicClasses();
inline constexpr int kCodedGraphicClasses = 4;

// The graphic class whose signature Bytes start with; empty when none.
std::string GraphicClassOf(std::string_view bytes);

// Whether a Metafile picture's bytes are a placeable Windows metafile (else an enhanced one).
bool IsPlaceableMetafile(std::string_view bytes);

// Picture takes the graphic of the file; false (Picture unchanged) when the file cannot be read
// or holds no graphic of a known class.
bool LoadPictureFile(const std::string& fileName, TImagePicture& picture);

// The stream routine's read: ClassName names a graphic class (ASCII case ignored) and Bytes are a
// graphic of it; false leaves Picture unchanged.
bool LoadPictureStream(const std::string& className, std::string_view bytes, TImagePicture& picture);

// The full name of the picture file an Image property's text names: trimmed, and resolved
// against the folder of DefinitionFile (made absolute when there is none); empty for a blank text.
std::string FullPictureFileName(const std::string& definitionFile, std::string_view text);

// Name made relative to the folder of Base (a definition file); unchanged when Base is empty or
// Name is not an absolute name.
std::string RelativeFileName(const std::string& base, const std::string& name);

} // namespace kq::gui
