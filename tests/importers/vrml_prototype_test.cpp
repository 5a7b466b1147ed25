// VRML prototypes: instances as groups of body copies with the interface values pushed in, copies
// into another scene, and external prototypes taking their body from another file's scene.

#include "importers/vrml/vrml_node.h"

#include <gtest/gtest.h>

namespace kq::vrml {
namespace {

using T = VRMLDataType;

// A scene declaring PROTO Lamp [ field SFColor glow 0 0 1 ] { Material { diffuseColor IS glow } }.
struct TLampScene {
    // The order of these steps matters. The glow field is put into the definition before
    // AddNodeDefinition takes it, and the index that call returns is what the prototype is created
    // from.
    TLampScene() {
        Scene.Version = 2;
        VRMLNodeDefinition lamp = MakeVRMLNodeDefinition(kVRMLPrototypeKind, "Lamp", {});
        AddVRMLFieldDefinition(lamp, MakeVRMLFieldDefinition("glow", T::SFColor, StrToVRMLValue(T::SFColor, "0 0 1"),
                                                             "", VRMLFieldKind::field));
        Lamp = Scene.AddPrototype(TVRMLPrototype::Create(&Scene, Scene.AddNodeDefinition(lamp)));
        // The body belongs to no prototype instance, hence the null second argument. It draws its
        // number from NodeCounter, so nodes made later by Instance get different ones and the
        // tests can tell whose number a copy carries.
        Body = TVRMLNode::Create(&Scene, nullptr, "M", Scene.FindNodeType("Material", false), false, Scene.NodeCounter++);
        Lamp->Root->AddChild(Body);
        // This is the IS link. Index 0 is glow, the only interface field, and the other end is
        // looked up by name in the body.
        Lamp->AddMapping(0, Body.get(), Body->PropertyIndex("diffuseColor"));
    }
    // With a null glow the property is left unset, so the node keeps the declared default 0 0 1.
    TVRMLNodeRef Instance(const char* glow) {
        TVRMLNodeRef node = TVRMLNode::Create(&Scene, Lamp, "L", Lamp->DefinitionIndex, true, Scene.NodeCounter++);
        if (glow != nullptr) node->SetProperty("glow", StrToVRMLValue(T::SFColor, glow));
        return node;
    }
    // Members are destroyed in reverse order, so Scene, declared first, outlives Body, which was
    // created with a pointer to it.
    TVRML Scene;
    // A plain pointer that keeps nothing alive; use it only while Scene exists.
    TVRMLPrototype* Lamp = nullptr;
    TVRMLNodeRef Body;
};

TEST(VrmlPrototype, InstancesCopyTheBodyWithTheirValues) {
    TLampScene s;
    EXPECT_EQ(s.Lamp->Name(), "Lamp");
    EXPECT_EQ(s.Scene.FindPrototype("Lamp"), s.Lamp);
    EXPECT_EQ(s.Lamp->FindNode("M"), s.Body.get());
    // The node from Instance is a temporary that lives to the end of this statement, long enough
    // for Instantiate to read the raw pointer.
    const TVRMLNodeRef red = s.Lamp->Instantiate(s.Instance("1 0 0").get());
    const TVRMLNodeRef plain = s.Lamp->Instantiate(s.Instance(nullptr).get());
    const TVRMLNodeRef bare = s.Lamp->Instantiate(nullptr);
    // The third group, bare, is left out because it had no instance to take the name "L" from.
    for (const TVRMLNodeRef& group : {red, plain}) {
        EXPECT_EQ(group->TypeName(), "Group");
        EXPECT_EQ(group->DEFName, "L");
        // Copies keep the numbers of the nodes they come from, here those of Root and Body, so a
        // sequence number cannot tell a copy from its source. The pointer comparison below does
        // that.
        EXPECT_EQ(group->SequenceNumber, s.Lamp->Root->SequenceNumber);
        ASSERT_EQ(group->GetChildren().size(), 1u);
        EXPECT_EQ(group->GetChildren()[0]->SequenceNumber, s.Body->SequenceNumber);
        EXPECT_NE(group->GetChildren()[0], s.Body.get());
    }
    EXPECT_EQ(red->GetChildren()[0]->GetProperty("diffuseColor").Floats, (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(plain->GetChildren()[0]->GetProperty("diffuseColor").Floats, (std::vector<float>{0, 0, 1}));
    // Without an instance the body keeps its own values.
    EXPECT_EQ(bare->GetChildren()[0]->GetProperty("diffuseColor").Floats, (std::vector<float>{0.8f, 0.8f, 0.8f}));
    // Three instantiations later the body is unchanged, which shows that values go into the copies
    // only.
    EXPECT_EQ(s.Body->GetProperty("diffuseColor").Floats, (std::vector<float>{0.8f, 0.8f, 0.8f}));
}

TEST(VrmlPrototype, CopiesIntoAnotherSceneKeepTheirMappings) {
    TLampScene s;
    TVRML other;
    other.Version = 2;
    // The copy is not handed to AddPrototype here, yet its definition is found in the target scene
    // by name, so CopyInto registers it there.
    const TVRMLPrototypeRef copy = TVRMLPrototype::CopyInto(&other, *s.Lamp);
    EXPECT_EQ(copy->Scene, &other);
    EXPECT_EQ(other.FindNodeType("Lamp", true), copy->DefinitionIndex);
    ASSERT_EQ(copy->Mappings.size(), 1u);
    // The mapping has to point at the copied child. If it still named the source's body, a glow
    // set here would never reach the nodes of this scene.
    EXPECT_EQ(copy->Mappings[0].Node, copy->Root->Children[0].get());
    TVRMLNodeRef instance = TVRMLNode::Create(&other, copy.get(), "", copy->DefinitionIndex, true, 0);
    instance->SetProperty("glow", StrToVRMLValue(T::SFColor, "0 1 0"));
    EXPECT_EQ(copy->Instantiate(instance.get())->GetChildren()[0]->GetProperty("diffuseColor").Floats,
              (std::vector<float>{0, 1, 0}));
}

TEST(VrmlPrototype, ExternalPrototypesTakeTheFoundBody) {
    // Both declarations of Lamp have a glow field but with different defaults, 0 0 1 here and 1 1
    // 0 below, so the colour of an instance shows whose interface was used.
    TLampScene found;
    TVRML scene;
    scene.Version = 2;
    VRMLNodeDefinition lamp = MakeVRMLNodeDefinition(kVRMLPrototypeKind, "Lamp", {});
    AddVRMLFieldDefinition(lamp, MakeVRMLFieldDefinition("glow", T::SFColor, StrToVRMLValue(T::SFColor, "1 1 0"), "",
                                                         VRMLFieldKind::field));
    TVRMLPrototype* external = scene.AddPrototype(TVRMLPrototype::Create(&scene, scene.AddNodeDefinition(lamp)));
    try {
        // The refused null leaves the prototype usable: the same object is linked successfully
        // further down.
        external->LinkExternal(nullptr);
        FAIL();
    } catch (const EVRML& e) {
        EXPECT_STREQ(e.what(), "Invalid prototype (NULL) passed to extern prototype.");
    }
    external->LinkExternal(found.Lamp);
    ASSERT_EQ(external->Root->Children.size(), 1u);
    // The child belongs to the scene of the external prototype, so the body was copied across and
    // not shared with the scene it was found in.
    EXPECT_EQ(external->Root->Children[0]->Scene, &scene);
    ASSERT_EQ(external->Mappings.size(), 1u);
    // The interface of this declaration gives the defaults.
    EXPECT_EQ(external->Instantiate(nullptr)->GetChildren()[0]->GetProperty("diffuseColor").Floats,
              (std::vector<float>{0.8f, 0.8f, 0.8f}));
    // No property is set on this instance, so its glow is the local default 1 1 0, and that is
    // what reaches diffuseColor.
    TVRMLNodeRef instance = TVRMLNode::Create(&scene, external, "", external->DefinitionIndex, true, 0);
    EXPECT_EQ(external->Instantiate(instance.get())->GetChildren()[0]->GetProperty("diffuseColor").Floats,
              (std::vector<float>{1, 1, 0}));

    // A declaration whose interface lacks a mapped field cannot take the body.
    VRMLNodeDefinition bare = MakeVRMLNodeDefinition(kVRMLPrototypeKind, "Bare", {});
    TVRMLPrototype* mismatch = scene.AddPrototype(TVRMLPrototype::Create(&scene, scene.AddNodeDefinition(bare)));
    try {
        // The source has one mapping, from glow, and Bare declares no fields at all, so there is
        // nothing to map from.
        mismatch->LinkExternal(found.Lamp);
        FAIL();
    } catch (const EVRML& e) {
        EXPECT_STREQ(e.what(), "Property mappings of both prototypes are incompatible.");
    }
}

} // namespace
} // namespace kq::vrml
