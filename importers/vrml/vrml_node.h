#pragma once
// A VRML scene's nodes: each has the type of a node definition, a DEF name, one property per field
// of its type, its children and its parent. The lookups here are what drawing a scene needs: the
// VRML 1.0 state lookup and checked access by index to coordinates, normals, texture coordinates,
// colours and materials.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "importers/vrml/vrml_definitions.h"

namespace kq::vrml {

class TVRMLPrototype;
class TVRMLNode;
using TVRMLPrototypeRef = std::shared_ptr<TVRMLPrototype>;

// A ROUTE statement, recorded and never run. Event kinds: 0 the name began with "set_", 1 it
// ended with "_changed", 2 neither.
struct VRMLRoute {
    TVRMLNode* FromNode = nullptr;
    TVRMLNode* ToNode = nullptr;
    std::uint8_t FromEvent = 2, ToEvent = 2;
    std::int32_t FromProperty = -1, ToProperty = -1;
};
using VRMLRoutes = std::vector<VRMLRoute>;

// The scene part the nodes rely on: the file's version, the node types the file declares, the
// counter that numbers the nodes, and the top-level nodes.
class TVRML {
public:
    std::int32_t NodeCounter = 0;
    std::string FileName;
    std::vector<TVRMLNodeRef> Roots;
    std::int32_t Version = 0; // 0 before loading, 1 or 2
    VRMLNodeDefinitions OwnDefinitions;
    std::vector<TVRMLPrototypeRef> Prototypes; // declared at the top level of the file
    VRMLRoutes Routes;
    // Called with the fraction of the file read (0 to 1).
    std::function<void(float)> OnProgress;

    // Reads a VRML 1.0 or 2.0 file into the scene (the scene is emptied first); raises EVRML.
    void LoadFromFile(const std::string& fileName);
    TVRMLPrototype* AddPrototype(TVRMLPrototypeRef prototype);
    // The first top-level prototype of that type name.
    TVRMLPrototype* FindPrototype(std::string_view name) const;

    // The fixed set of the version (VRML 1.0 for 1, else VRML 2.0).
    const VRMLNodeDefinitions& FixedDefinitions() const;
    // Appends a copy; its index in OwnDefinitions.
    int AddNodeDefinition(const VRMLNodeDefinition& definition);
    // The index in the fixed set unless ownOnly, else (or when not there) in OwnDefinitions; -1 when none.
    int FindNodeType(std::string_view name, bool ownOnly) const;
    std::int32_t EnumValue(std::string_view enumerant, std::string_view value) const;
    // The first node with the DEF name: roots in order, a node before its children, children from
    // the last to the first.
    TVRMLNode* FindNode(std::string_view defName) const;
    // Empties the scene: nodes, prototypes, routes and the node types of the file.
    void Clear();
};

struct VRMLProperty {
    std::int32_t FieldIndex = 0;
    VRMLValue Value;
};

struct VRMLMaterialValues {
    float Ambient[3], Diffuse[3], Specular[3], Emissive[3];
    float Shininess, Transparency;
};

class TVRMLNode : public std::enable_shared_from_this<TVRMLNode> {
public:
    static TVRMLNodeRef Create(TVRML* scene, TVRMLPrototype* prototype, const std::string& defName,
                               int definitionIndex, bool userDefined, std::int32_t sequenceNumber);
    // A deep copy for the target scene: node values are copied too, other values copied.
    static TVRMLNodeRef Copy(TVRML* target, const TVRMLNode& source);

    TVRML* Scene = nullptr;
    std::int32_t SequenceNumber = 0;
    std::string DEFName;
    std::vector<VRMLProperty> Properties;
    std::vector<TVRMLNodeRef> Children;
    TVRMLNode* Parent = nullptr;
    VRMLNodeKind Kind = 0;
    bool UserDefined = false;
    int DefinitionIndex = -1;
    TVRMLPrototype* Prototype = nullptr;

    const VRMLNodeDefinition* Definition() const;
    std::string TypeName() const;
    std::string Description() const;
    void InitProperties();
    void ClearProperties() { Properties.clear(); }
    void AddChild(const TVRMLNodeRef& child);
    std::vector<TVRMLNode*> GetChildren() const;
    VRMLFieldDefinition GetFieldDefinition(int propertyIndex) const;
    void SetProperty(std::string_view field, VRMLValue value);
    const VRMLValue& GetProperty(std::string_view field) const;
    bool HasProperty(std::string_view field) const { return PropertyIndex(field) >= 0; }
    int PropertyIndex(std::string_view field) const;
    TVRMLNode* FindPreceding(VRMLNodeKind kind);

    std::array<float, 3> GetCoordinate(std::int32_t index);
    std::array<float, 3> GetNormal(std::int32_t index);
    std::array<float, 2> GetTextureCoordinate(std::int32_t index);
    std::array<float, 3> GetColor(std::int32_t index);
    std::int32_t GetMaterialCount();
    VRMLMaterialValues GetMaterial(std::int32_t index);

private:
    // The list node of an accessor: the preceding node of the kind (VRML 1.0) or the node of the
    // SFNode field (VRML 2.0); nullptr when there is none.
    TVRMLNode* ListNode(VRMLNodeKind kind, std::string_view field);
    TVRMLNode* MaterialNode();
};

struct VRMLPropertyMapping {
    int InterfaceIndex = 0; // property of the prototype's root
    TVRMLNode* Node = nullptr; // a node of the body
    int NodeIndex = 0;          // property of that node
};

// One PROTO or EXTERNPROTO declaration: the root node's properties are the interface fields, its
// children the body; IS mappings tie interface fields to fields of body nodes.
class TVRMLPrototype {
public:
    static TVRMLPrototypeRef Create(TVRML* scene, int definitionIndex);
    // A copy of the whole declaration for another scene.
    static TVRMLPrototypeRef CopyInto(TVRML* target, const TVRMLPrototype& source);

    TVRML* Scene = nullptr;
    TVRMLPrototype* Parent = nullptr;
    int DefinitionIndex = -1;
    TVRMLNodeRef Root;
    std::vector<VRMLPropertyMapping> Mappings;
    std::vector<TVRMLPrototypeRef> Prototypes; // nested declarations
    VRMLRoutes Routes;

    std::string Name() const { return Root->TypeName(); }
    TVRMLPrototype* AddPrototype(TVRMLPrototypeRef prototype);
    TVRMLNode* FindNode(std::string_view defName) const;
    TVRMLPrototype* FindPrototype(std::string_view name) const;
    void AddMapping(int interfaceIndex, TVRMLNode* node, int nodeIndex);
    // A new group holding copies of the body, with the instance's interface values pushed in.
    TVRMLNodeRef Instantiate(const TVRMLNode* instance) const;
    // Gives an EXTERNPROTO the body of the prototype found in another file.
    void LinkExternal(const TVRMLPrototype* found);

private:
    void Rebind(TVRMLNode& node);
    void CopyMappings(const TVRMLPrototype& source, const TVRMLNode& from, const TVRMLNode& to);
};

} // namespace kq::vrml
