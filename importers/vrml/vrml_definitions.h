#pragma once
// Node types of the VRML reader: which fields each has, with kind, data type and default. Two
// fixed sets describe the node types of VRML 1.0 and VRML 2.0 files; a scene keeps one more set
// for the node types its file declares.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "importers/vrml/vrml_types.h"

namespace kq::vrml {

// What the model's drawing switches on; VRML 2.0 nodes reuse the number of their VRML 1.0 namesake.
// 24 is also every node type a VRML 1.0 file introduces, 75 every prototype.
using VRMLNodeKind = std::uint8_t;
constexpr VRMLNodeKind kVRMLCallbackKind = 24;
constexpr VRMLNodeKind kVRMLPrototypeKind = 75;

struct VRMLFieldDefinition {
    std::string Name;
    VRMLFieldKind Kind = VRMLFieldKind::field;
    VRMLDataType DataType = VRMLDataType::SFBool;
    VRMLValue Default;
    std::string EnumerantName; // SFEnum and SFBitMask fields: the enumerant of their values
};
using VRMLFieldDefinitions = std::vector<VRMLFieldDefinition>;

struct VRMLNodeDefinition {
    VRMLNodeKind Kind = 0;
    std::string Name;
    VRMLFieldDefinitions Fields; // a field's index is its property index in every node of the type
};

struct VRMLNodeDefinitions {
    std::vector<VRMLNodeDefinition> Nodes;
    VRMLEnumerants Enumerants;
};

VRMLFieldDefinition MakeVRMLFieldDefinition(const std::string& name, VRMLDataType type, VRMLValue defaultValue,
                                            const std::string& enumerant, VRMLFieldKind kind);
// eventIn and eventOut fields have no default.
VRMLFieldDefinition MakeVRMLFieldDefinition(const std::string& name, VRMLDataType type, VRMLFieldKind kind);
VRMLNodeDefinition MakeVRMLNodeDefinition(VRMLNodeKind kind, const std::string& name, VRMLFieldDefinitions fields);
VRMLFieldDefinition& AddVRMLFieldDefinition(VRMLNodeDefinition& node, VRMLFieldDefinition field);

// Index of the first node type of that name (-1 when none or the name is empty).
int FindVRMLNodeDefinition(const VRMLNodeDefinitions& set, std::string_view name);
int FindVRMLNodeDefinitionByKind(const VRMLNodeDefinitions& set, VRMLNodeKind kind);
const VRMLFieldDefinition* FindVRMLFieldDefinition(const VRMLNodeDefinition& node, std::string_view name);

// The two fixed sets, built on first use.
const VRMLNodeDefinitions& VRML1Definitions();
const VRMLNodeDefinitions& VRML2Definitions();

} // namespace kq::vrml
