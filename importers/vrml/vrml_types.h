#pragma once
// The vocabulary of the VRML reader: the data types of field values, how a value is held and read
// from text, field kinds and the enumerants of VRML 1.0 files.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kq::vrml {

class EVRML : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class VRMLDataType : std::uint8_t {
    SFBool, SFColor, SFEnum, SFRotation, SFFloat, SFImage, SFNode, SFTime, SFLong, SFMatrix, SFBitMask, SFString,
    MFString, SFVec2f, SFVec3f, MFColor, MFNode, MFLong, MFFloat, MFTime, MFVec2f, MFVec3f, MFRotation,
};

enum class VRMLFieldKind : std::uint8_t { field, exposedField, eventOut, eventIn };

class TVRMLNode;
using TVRMLNodeRef = std::shared_ptr<TVRMLNode>;

struct TVRMLImage {
    std::int32_t Width = 0, Height = 0, Components = 0;
    // Components bytes per pixel, least significant first; none for more than 4 components.
    std::vector<std::uint8_t> Pixels;
};

// The value of one field; the field's data type says which members hold it:
// SFBool Bool; SFEnum, SFBitMask, SFLong Long; SFTime Time (seconds, a double);
// SFColor, SFVec2f, SFVec3f, SFFloat, SFMatrix Floats (3, 2, 3, 1, 16);
// SFRotation Floats (angle in degrees, axis x, y, z); MF float types Floats, their elements one after
// another (MFRotation: angle in radians, axis); MFLong Longs; SFString (one) and MFString Strings;
// SFNode (none or one) and MFNode Nodes; SFImage Image.
// Copying a value copies what it owns and shares the nodes it names.
struct VRMLValue {
    bool Bool = false;
    std::int32_t Long = 0;
    double Time = 0; // a double, as VRML times are seconds since 1970, which a single float cannot hold
    std::vector<float> Floats;
    std::vector<std::int32_t> Longs;
    std::vector<std::string> Strings;
    std::vector<TVRMLNodeRef> Nodes;
    TVRMLImage Image;
};

// Singles per element of the float types (0 for the others).
std::size_t VRMLElementSize(VRMLDataType type);
// Elements of a list value.
std::size_t VRMLCount(VRMLDataType type, const VRMLValue& value);

VRMLFieldKind StrToVRMLFieldKind(std::string_view name);
VRMLDataType StrToVRMLDataType(std::string_view name);
std::string VRMLDataTypeToStr(VRMLDataType type);
// Reads a value from its text in a file; SFEnum and SFBitMask are left to the caller.
VRMLValue StrToVRMLValue(VRMLDataType type, std::string_view text);
// An empty value: nothing owned, no node named.
void FreeVRMLValue(VRMLValue& value);

// Builders of values from native data.
VRMLValue VRMLBool(bool value);
VRMLValue VRMLLong(std::int32_t value);
VRMLValue VRMLTime(double seconds);
VRMLValue VRMLFloats(std::vector<float> values);
VRMLValue VRMLMatrix(const std::vector<float>& values);
VRMLValue VRMLStrings(std::vector<std::string> values);
VRMLValue VRMLLongs(std::vector<std::int32_t> values);
VRMLValue VRMLNodes(std::vector<TVRMLNodeRef> nodes);

struct VRMLEnumerant {
    std::string Name;
    std::vector<std::string> Values; // upper case
};
using VRMLEnumerants = std::vector<VRMLEnumerant>;

VRMLEnumerant MakeVRMLEnumerant(const std::string& name, const std::vector<std::string>& values);
// The code of a value (1 << (position + 2)); 0 when no enumerant has the name.
std::int32_t FindVRMLEnumValue(const VRMLEnumerants& enumerants, std::string_view enumerant, std::string_view value);

} // namespace kq::vrml
