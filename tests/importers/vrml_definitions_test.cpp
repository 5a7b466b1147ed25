// The node types of VRML 1.0 and 2.0 files and the lookups in a set of node types.

#include "importers/vrml/vrml_definitions.h"

#include <gtest/gtest.h>

namespace kq::vrml {
namespace {

using T = VRMLDataType;

// The counts and the first and last names pin the order of the sets, because lookups return
// positions in them.
TEST(VrmlDefinitions, SetsHoldEveryNodeTypeInOrder) {
    const VRMLNodeDefinitions& one = VRML1Definitions();
    const VRMLNodeDefinitions& two = VRML2Definitions();
    ASSERT_EQ(one.Nodes.size(), 41u);
    ASSERT_EQ(two.Nodes.size(), 54u);
    EXPECT_EQ(one.Nodes.front().Name, "AsciiText");
    EXPECT_EQ(one.Nodes.back().Name, "BackgroundImage");
    EXPECT_EQ(two.Nodes.front().Name, "Anchor");
    EXPECT_EQ(two.Nodes.back().Name, "WorldInfo");
    // Twelve places, the last empty: the enumerant of a field that a file declares itself.
    ASSERT_EQ(one.Enumerants.size(), 12u);
    EXPECT_TRUE(one.Enumerants.back().Name.empty());
    EXPECT_TRUE(one.Enumerants.back().Values.empty());
    EXPECT_TRUE(two.Enumerants.empty());
    // Kinds: names to numbers, VRML 2.0 reusing the VRML 1.0 numbers of namesakes.
    const struct {
        // Chooses the set to search: VRML 2.0 when true, VRML 1.0 when false.
        bool Two;
        const char* Name;
        int Kind, Fields;
    } cases[] = {
        {false, "Coordinate3", 25, 1}, {false, "Separator", 19, 2},  {false, "Callback", 24, 0},
        {false, "Texture2", 34, 4},    {false, "SpotLight", 17, 7},  {true, "Coordinate", 25, 1},
        {true, "Transform", 11, 10},   {true, "IndexedFaceSet", 4, 18}, {true, "TextureTransform", 35, 4},
        {true, "Shape", 66, 2},        {true, "WorldInfo", 74, 2},   {true, "Extrusion", 52, 14},
        {true, "Viewpoint", 72, 8},
    };
    for (const auto& c : cases) {
        const VRMLNodeDefinitions& set = c.Two ? two : one;
        const int index = FindVRMLNodeDefinition(set, c.Name);
        // A failed lookup gives -1, so the test must stop here before the index is used.
        ASSERT_GE(index, 0) << c.Name;
        EXPECT_EQ(set.Nodes[index].Kind, c.Kind) << c.Name;
        EXPECT_EQ(set.Nodes[index].Fields.size(), std::size_t(c.Fields)) << c.Name;
    }
}

TEST(VrmlDefinitions, FieldTypesKindsAndDefaults) {
    // Finds a field by node and field name. It uses EXPECT because the ASSERT macros return
    // without a value, which a lambda that returns a pointer does not allow; a missing node is
    // therefore guarded by hand before indexing.
    const auto field = [](const VRMLNodeDefinitions& set, const char* node, const char* name) {
        const int index = FindVRMLNodeDefinition(set, node);
        EXPECT_GE(index, 0) << node;
        const VRMLFieldDefinition* f = index < 0 ? nullptr : FindVRMLFieldDefinition(set.Nodes[index], name);
        EXPECT_NE(f, nullptr) << node << "." << name;
        return f;
    };
    const VRMLNodeDefinitions& one = VRML1Definitions();
    const VRMLNodeDefinitions& two = VRML2Definitions();

    const VRMLFieldDefinition* culling = field(one, "Separator", "renderCulling");
    // An enumerated field names its list of values, and its default is the number of the value,
    // not its position: the third value here is 16.
    EXPECT_EQ(culling->DataType, T::SFEnum);
    EXPECT_EQ(culling->EnumerantName, "switches");
    EXPECT_EQ(culling->Default.Long, 16); // AUTO, the third value
    EXPECT_EQ(field(one, "Cone", "parts")->Default.Long, 32);
    EXPECT_EQ(field(one, "MaterialBinding", "value")->Default.Long, 4);
    // This colour has the type of a plain vector, so code that looks for colours by data type will
    // not find it.
    EXPECT_EQ(field(one, "SpotLight", "color")->DataType, T::SFVec3f);
    EXPECT_EQ(field(one, "IndexedFaceSet", "normalIndex")->Default.Longs, std::vector<std::int32_t>{-1});
    EXPECT_EQ(field(one, "Info", "string")->Default.Strings, std::vector<std::string>{"<Undefined info>"});
    // A quarter of pi, that is 45 degrees in radians.
    EXPECT_FLOAT_EQ(field(one, "PerspectiveCamera", "heightAngle")->Default.Floats[0], 0.785398f);
    EXPECT_EQ(field(one, "MatrixTransform", "matrix")->Default.Floats.size(), 16u);

    // The VRML 2.0 standard has TRUE for these three, while this set holds false; code that relies
    // on the default gets two-sided shapes.
    for (const char* node : {"IndexedFaceSet", "ElevationGrid", "Extrusion"})
        EXPECT_FALSE(field(two, node, "solid")->Default.Bool) << node;
    const VRMLFieldDefinition* rotation = field(two, "Transform", "rotation");
    EXPECT_EQ(rotation->Kind, VRMLFieldKind::exposedField);
    EXPECT_EQ(rotation->Default.Floats, (std::vector<float>{0, 0, 0, 1}));
    // The kind tells events from stored fields: addChildren only receives and cycleTime only
    // sends.
    EXPECT_EQ(field(two, "Transform", "addChildren")->Kind, VRMLFieldKind::eventIn);
    EXPECT_EQ(field(two, "TimeSensor", "cycleTime")->Kind, VRMLFieldKind::eventOut);
    EXPECT_DOUBLE_EQ(field(two, "TimeSensor", "cycleInterval")->Default.Time, 1);
    EXPECT_EQ(field(two, "Switch", "whichChoice")->DataType, T::SFLong);
    // The value -1 selects no child, so a Switch that leaves the field out shows nothing.
    EXPECT_EQ(field(two, "Switch", "whichChoice")->Default.Long, -1);
    EXPECT_EQ(field(two, "NavigationInfo", "type")->Default.Strings, (std::vector<std::string>{"WALK", "ANY"}));
    // VRMLCount counts whole values of the given type, so five 2D points give 5 and not the number
    // of floats.
    EXPECT_EQ(VRMLCount(T::MFVec2f, field(two, "Extrusion", "crossSection")->Default), 5u);
    EXPECT_EQ(field(two, "Fog", "fogType")->Default.Strings, std::vector<std::string>{"LINEAR"});
    // An unknown field name gives a null pointer, where the node lookups give -1.
    EXPECT_EQ(FindVRMLFieldDefinition(two.Nodes[0], "nothing"), nullptr);
}

TEST(VrmlDefinitions, Lookups) {
    const VRMLNodeDefinitions& one = VRML1Definitions();
    // Names must match exactly, case included, and the result is a zero-based position.
    EXPECT_EQ(FindVRMLNodeDefinition(one, "Switch"), 27);
    EXPECT_EQ(FindVRMLNodeDefinition(one, ""), -1);
    EXPECT_EQ(FindVRMLNodeDefinition(one, "switch"), -1);
    // Kind and position are different numbers: Callback has kind 24 but stands at position 37. No
    // VRML 2.0 node has that kind, so the same search there gives -1.
    EXPECT_EQ(FindVRMLNodeDefinitionByKind(one, 24), 37);
    EXPECT_EQ(FindVRMLNodeDefinitionByKind(VRML2Definitions(), 24), -1);
    // A set built by hand answers the same lookups as the built-in ones, as needed for node types
    // that a file declares itself.
    VRMLNodeDefinitions own;
    own.Nodes.push_back(MakeVRMLNodeDefinition(kVRMLPrototypeKind, "Lamp", {}));
    VRMLFieldDefinition& added = AddVRMLFieldDefinition(
        own.Nodes[0], MakeVRMLFieldDefinition("glow", T::SFFloat, StrToVRMLValue(T::SFFloat, "2"), "", VRMLFieldKind::field));
    // Equal addresses show that the returned reference is the field stored in the node and not a
    // copy, so a change made through it reaches the definition.
    EXPECT_EQ(&added, FindVRMLFieldDefinition(own.Nodes[0], "glow"));
    EXPECT_EQ(FindVRMLNodeDefinitionByKind(own, kVRMLPrototypeKind), 0);
}

} // namespace
} // namespace kq::vrml
