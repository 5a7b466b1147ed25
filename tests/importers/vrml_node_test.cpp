// VRML nodes: properties, descriptions, the VRML 1.0 state lookup, indexed access and copies.

#include "importers/vrml/vrml_node.h"

#include <gtest/gtest.h>

namespace kq::vrml {
namespace {

using T = VRMLDataType;

// Builds small node trees by hand, without the parser, and checks what the nodes report about
// themselves, their neighbours and their copies. Each test sets Scene.Version first, because the
// node types come from the set of that version. It then places nodes with Add and fills their
// fields from text with Set. In the VRML 1.0 tests the order of the Add calls is part of the test,
// since a shape takes its coordinates and material from nodes placed before it.
class VrmlNodeTest : public ::testing::Test {
protected:
    // A node of the fixed set of the scene's version, appended to parent (or the roots).
    TVRMLNodeRef Add(const char* type, TVRMLNode* parent, const std::string& defName = "") {
        // A failed lookup is recorded with EXPECT_GE because the ASSERT macros return without a
        // value and so cannot be used in a function that returns a node.
        const int index = Scene.FindNodeType(type, false);
        EXPECT_GE(index, 0) << type;
        TVRMLNodeRef node = TVRMLNode::Create(&Scene, nullptr, defName, index, false, Scene.NodeCounter++);
        // Linking a node below its parent does not fill a node field such as coord or geometry.
        // Tests of VRML 2.0 set those separately with SetProperty.
        if (parent != nullptr) parent->AddChild(node);
        else Scene.Roots.push_back(node);
        return node;
    }
    void Set(const TVRMLNodeRef& node, const char* field, const char* text) {
        const int index = node->PropertyIndex(field);
        ASSERT_GE(index, 0) << field;
        // The field's declared type decides how the text is read, so "1 2 3" becomes three floats
        // for a translation.
        node->SetProperty(field, StrToVRMLValue(node->GetFieldDefinition(index).DataType, text));
    }
    TVRML Scene;
};

TEST_F(VrmlNodeTest, PropertiesStartFromTheDefaults) {
    Scene.Version = 2;
    const TVRMLNodeRef t = Add("Transform", nullptr, "T1");
    const TVRMLNodeRef shape = Add("Shape", nullptr);
    EXPECT_EQ(t->Description(), "(type: Transform; name: T1)");
    EXPECT_EQ(shape->Description(), "(type: Shape)");
    EXPECT_EQ(t->Kind, 11);
    // Ten matches the interface VRML97 gives Transform: eight fields plus the events addChildren
    // and removeChildren.
    EXPECT_EQ(t->Properties.size(), 10u);
    EXPECT_EQ(t->GetProperty("scale").Floats, (std::vector<float>{1, 1, 1}));
    EXPECT_TRUE(t->HasProperty("children"));
    EXPECT_EQ(t->PropertyIndex("nothing"), -1);
    Set(t, "translation", "1 2 3");
    EXPECT_EQ(t->GetProperty("translation").Floats, (std::vector<float>{1, 2, 3}));
    // An unknown name gives -1 from PropertyIndex but an exception from GetProperty and
    // SetProperty, and the message carries the node's description.
    try {
        t->GetProperty("size");
        FAIL();
    } catch (const EVRML& e) {
        EXPECT_STREQ(e.what(), "Property 'size' does not exist on node (type: Transform; name: T1).");
    }
    EXPECT_THROW(t->SetProperty("size", VRMLValue()), EVRML);
    EXPECT_EQ(Scene.FindNode("T1"), t.get());
    EXPECT_EQ(Scene.FindNode(""), nullptr);
}

TEST_F(VrmlNodeTest, StateLookupStaysInItsSeparator) {
    Scene.Version = 1;
    // The tree is root with coords, direct, inner (holding nested), other (holding hidden) and
    // after, in that order. Moving a line changes which Coordinate3 a face set sees.
    const TVRMLNodeRef root = Add("Separator", nullptr);
    const TVRMLNodeRef coords = Add("Coordinate3", root.get());
    Set(coords, "point", "[0 0 0, 1 0 0, 0 1 0]");
    const TVRMLNodeRef direct = Add("IndexedFaceSet", root.get());
    const TVRMLNodeRef inner = Add("Separator", root.get());
    const TVRMLNodeRef nested = Add("IndexedFaceSet", inner.get());
    const TVRMLNodeRef other = Add("Separator", root.get());
    const TVRMLNodeRef hidden = Add("Coordinate3", other.get());
    Set(hidden, "point", "[9 9 9]");
    const TVRMLNodeRef after = Add("IndexedFaceSet", root.get());
    // Index 2 takes the third group of three floats, items 6 to 8 of the point list, which is 0 1
    // 0.
    EXPECT_EQ(direct->GetCoordinate(2), (std::array<float, 3>{0, 1, 0}));
    // Nothing inside inner comes before nested, so the search goes on outside it and reaches
    // coords among the earlier children of root.
    EXPECT_EQ(nested->GetCoordinate(1), (std::array<float, 3>{1, 0, 0}));
    // The Coordinate3 inside the other Separator is not seen after it.
    EXPECT_EQ(after->GetCoordinate(0), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(root->FindPreceding(25), nullptr);
    // Three points make 0 to 2 the valid range, so 3 is the first index past the end and -1 the
    // first before it.
    const struct {
        std::int32_t Index;
        const char* Error;
    } bad[] = {{3, "Coordinate index 3 is not a valid index."}, {-1, "Coordinate index -1 is not a valid index."}};
    for (const auto& c : bad) {
        try {
            direct->GetCoordinate(c.Index);
            ADD_FAILURE() << c.Index;
        } catch (const EVRML& e) {
            EXPECT_STREQ(e.what(), c.Error);
        }
    }
    // With no normals set before the shape, even index 0 is refused, with the same message as an
    // index out of range.
    try {
        direct->GetNormal(0);
        FAIL();
    } catch (const EVRML& e) {
        EXPECT_STREQ(e.what(), "Normal index 0 is not a valid index.");
    }
    try {
        direct->GetColor(0);
        FAIL();
    } catch (const EVRML& e) {
        EXPECT_STREQ(e.what(), "TVRMLNode.GetColor(): This function is only for VRML V2.0 use.");
    }
}

TEST_F(VrmlNodeTest, Vrml1MaterialsPickTheirElementOrTheLast) {
    Scene.Version = 1;
    const TVRMLNodeRef root = Add("Separator", nullptr);
    const TVRMLNodeRef faces = Add("IndexedFaceSet", root.get());
    // No Material has been placed yet, so the count and the values both throw instead of falling
    // back to defaults.
    EXPECT_THROW(faces->GetMaterialCount(), EVRML);
    EXPECT_THROW(faces->GetMaterial(0), EVRML);
    const TVRMLNodeRef material = Add("Material", root.get());
    Set(material, "diffuseColor", "[1 0 0, 0 1 0]");
    Set(material, "ambientColor", "[]");
    Set(material, "transparency", "[0.1 0.2 0.3]");
    const TVRMLNodeRef shape = Add("IndexedFaceSet", root.get());
    // The lists hold two, zero and three entries, and the count follows the longest.
    EXPECT_EQ(shape->GetMaterialCount(), 3);
    // Index 5 is past every list, so each one gives its last entry: diffuse 0 1 0 and transparency
    // 0.3. Index 1 below still picks its own entry, 0.2.
    const VRMLMaterialValues m = shape->GetMaterial(5);
    EXPECT_FLOAT_EQ(m.Diffuse[1], 1);
    EXPECT_FLOAT_EQ(m.Ambient[0], 0.2f); // empty list: the default
    EXPECT_FLOAT_EQ(m.Shininess, 0.2f);
    EXPECT_FLOAT_EQ(m.Transparency, 0.3f);
    EXPECT_FLOAT_EQ(shape->GetMaterial(1).Transparency, 0.2f);
    EXPECT_FLOAT_EQ(material->GetMaterial(0).Diffuse[0], 1);
    try {
        // Only the upper end is forgiving: a negative index throws, although one that is too large
        // gives the last entry.
        shape->GetMaterial(-2);
        FAIL();
    } catch (const EVRML& e) {
        EXPECT_STREQ(e.what(), "Material index -2 is not a valid index.");
    }
}

TEST_F(VrmlNodeTest, Vrml2ListsComeFromTheirNodeFields) {
    Scene.Version = 2;
    const TVRMLNodeRef faces = Add("IndexedFaceSet", nullptr);
    const TVRMLNodeRef coord = Add("Coordinate", faces.get());
    Set(coord, "point", "[0 0 0, 2 3 4]");
    // In version 2 the face set finds its points through its coord field, so the node must be the
    // field's value. Being a child is a separate link.
    faces->SetProperty("coord", VRMLNodes({coord}));
    const TVRMLNodeRef colors = Add("Color", faces.get());
    Set(colors, "color", "[1 0 0]");
    faces->SetProperty("color", VRMLNodes({colors}));
    const TVRMLNodeRef uv = Add("TextureCoordinate", faces.get());
    Set(uv, "point", "[0.5 1]");
    faces->SetProperty("texCoord", VRMLNodes({uv}));
    EXPECT_EQ(faces->GetCoordinate(1), (std::array<float, 3>{2, 3, 4}));
    EXPECT_EQ(faces->GetColor(0), (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(faces->GetTextureCoordinate(0), (std::array<float, 2>{0.5f, 1}));
    EXPECT_THROW(faces->GetColor(1), EVRML);
    EXPECT_THROW(faces->GetNormal(0), EVRML);

    const TVRMLNodeRef material = Add("Material", nullptr);
    Set(material, "diffuseColor", "1 0 0");
    Set(material, "ambientIntensity", "0.5");
    EXPECT_EQ(material->GetMaterialCount(), 1);
    // This material holds single values, so index 7 gives the same result as 0. Ambient is the
    // diffuse colour times the intensity: 1 0 0 times 0.5 gives 0.5 0 0.
    const VRMLMaterialValues m = material->GetMaterial(7);
    EXPECT_FLOAT_EQ(m.Ambient[0], 0.5f);
    EXPECT_FLOAT_EQ(m.Ambient[1], 0);
    EXPECT_FLOAT_EQ(m.Shininess, 0.2f);
}

TEST_F(VrmlNodeTest, ChildrenAndCopies) {
    Scene.Version = 2;
    const TVRMLNodeRef group = Add("Group", nullptr, "G");
    const TVRMLNodeRef shape = Add("Shape", group.get(), "S");
    const TVRMLNodeRef box = Add("Box", shape.get());
    shape->SetProperty("geometry", VRMLNodes({box}));
    group->SetProperty("children", VRMLNodes({shape}));
    EXPECT_EQ(group->GetChildren(), std::vector<TVRMLNode*>{shape.get()});
    EXPECT_TRUE(shape->GetChildren().empty()); // no children field
    EXPECT_EQ(Scene.FindNode("S"), shape.get());

    TVRML target;
    target.Version = 2;
    const TVRMLNodeRef copy = TVRMLNode::Copy(&target, *group);
    // The copy keeps the number of its source instead of drawing a new one from the target scene.
    EXPECT_EQ(copy->SequenceNumber, group->SequenceNumber);
    EXPECT_EQ(copy->DEFName, "G");
    ASSERT_EQ(copy->GetChildren().size(), 1u);
    TVRMLNode* shapeCopy = copy->GetChildren()[0];
    EXPECT_NE(shapeCopy, shape.get());
    EXPECT_EQ(shapeCopy->Scene, &target);
    EXPECT_EQ(shapeCopy->SequenceNumber, shape->SequenceNumber);
    ASSERT_EQ(shapeCopy->GetProperty("geometry").Nodes.size(), 1u);
    // The copy reaches down through node fields as well. Sharing the box would leave the target
    // scene holding a node that belongs to the source scene.
    EXPECT_NE(shapeCopy->GetProperty("geometry").Nodes[0], box);
    EXPECT_EQ(shapeCopy->Children.size(), 1u);

    // A Script that declares fields has a private type without a name: a copy in another scene gets
    // a private type of its own there, with the fields and their values.
    VRMLNodeDefinition scriptType = MakeVRMLNodeDefinition(65, "", {});
    AddVRMLFieldDefinition(scriptType, MakeVRMLFieldDefinition("speed", VRMLDataType::SFFloat, VRMLFloats({1}), "",
                                                               VRMLFieldKind::field));
    // The true goes with an index from AddNodeDefinition, where Add passes false with one from
    // FindNodeType.
    const TVRMLNodeRef script = TVRMLNode::Create(&Scene, nullptr, "", Scene.AddNodeDefinition(scriptType), true, 7);
    script->SetProperty("speed", VRMLFloats({3}));
    const TVRMLNodeRef scriptCopy = TVRMLNode::Copy(&target, *script);
    ASSERT_EQ(target.OwnDefinitions.Nodes.size(), 1u);
    EXPECT_EQ(scriptCopy->Definition(), &target.OwnDefinitions.Nodes[0]);
    EXPECT_EQ(scriptCopy->Kind, 65);
    // The value 3 differs from the declared default of 1, so this shows that the set value was
    // copied and not just the definition.
    EXPECT_EQ(scriptCopy->GetProperty("speed").Floats, (std::vector<float>{3}));
    // A type of its own that the target scene does not know cannot be copied.
    const TVRMLNodeRef lamp = TVRMLNode::Create(
        &Scene, nullptr, "", Scene.AddNodeDefinition(MakeVRMLNodeDefinition(kVRMLPrototypeKind, "Lamp", {})), true, 8);
    try {
        TVRMLNode::Copy(&target, *lamp);
        FAIL();
    } catch (const EVRML& e) {
        EXPECT_STREQ(e.what(), "Could not copy node (type: Lamp), missing definition.");
    }
}

} // namespace
} // namespace kq::vrml
