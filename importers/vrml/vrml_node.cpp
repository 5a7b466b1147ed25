/*
 * Implements the scene, its nodes and its prototypes as a tree held by shared references, with
 * Parent and Scene as bare pointers back. A node finds its type through an index into either the
 * scene's fixed set or the set of types the file declares, and its property values lie in the
 * order of that type's fields. VRML 1.0 nodes look backwards through the tree for the coordinates
 * and normals that apply to them, while VRML 2.0 nodes read these from fields. Prototypes are
 * instantiated by copying their body and then writing the instance's values over the mapped
 * properties.
 */
#include "importers/vrml/vrml_node.h"

#include <algorithm>
#include <unordered_set>

namespace kq::vrml {

namespace {

constexpr VRMLNodeKind kCoordinateKind = 25, kNormalKind = 31, kTexCoordKind = 36, kMaterialKind = 29;

// A node shared by USE is searched once: searching it again finds nothing new, and a file of
// nodes each using the one before twice would otherwise take exponential time.
TVRMLNode* FindIn(TVRMLNode* node, std::string_view defName, std::unordered_set<const TVRMLNode*>& searched) {
    if (!searched.insert(node).second) return nullptr;
    // The node itself is tested first, then its children from last to first, so among siblings of
    // the same name the later one is found.
    if (node->DEFName == defName) return node;
    for (auto child = node->Children.rbegin(); child != node->Children.rend(); ++child)
        if (TVRMLNode* found = FindIn(child->get(), defName, searched)) return found;
    return nullptr;
}

TVRMLNode* FindIn(TVRMLNode* node, std::string_view defName) {
    std::unordered_set<const TVRMLNode*> searched;
    return FindIn(node, defName, searched);
}

std::string WithIndex(const char* before, std::int32_t index) {
    return before + std::to_string(index) + " is not a valid index.";
}

// Element i of a float list of the node's first property, checked.
template <std::size_t N>
std::array<float, N> Element(TVRMLNode* list, std::int32_t index, const char* message) {
    if (list == nullptr || index < 0 || list->Properties.empty()) throw EVRML(WithIndex(message, index));
    // Property 0 is the list because point, vector and color are the first fields of the node
    // types asked for.
    const std::vector<float>& floats = list->Properties[0].Value.Floats;
    // Counts whole elements: with N = 3 and 7 floats there are 2, so index 2 is refused and the
    // copy below stays inside the list.
    if (std::size_t(index) >= floats.size() / N) throw EVRML(WithIndex(message, index));
    std::array<float, N> element;
    std::copy_n(floats.begin() + std::ptrdiff_t(index) * std::ptrdiff_t(N), N, element.begin());
    return element;
}

// Element i of a VRML 1.0 material list, else its last element, else the default.
template <std::size_t N>
void Pick(const VRMLValue& value, std::int32_t index, const std::array<float, N>& fallback, float* out) {
    const std::size_t count = value.Floats.size() / N;
    const float* source = fallback.data();
    // With N = 3 and 6 floats the count is 2: index 1 starts at float 3, and index 5 falls back to
    // that same last element. The index must not be negative, which GetMaterial checks first.
    if (count > 0) source = value.Floats.data() + N * (std::size_t(index) < count ? std::size_t(index) : count - 1);
    std::copy_n(source, N, out);
}

} // namespace

// ---- the scene part

const VRMLNodeDefinitions& TVRML::FixedDefinitions() const {
    return Version == 1 ? VRML1Definitions() : VRML2Definitions();
}

// Appending keeps the indices held by nodes valid, but may move the definitions in memory, so
// pointers into this set taken earlier must not be used afterwards.
int TVRML::AddNodeDefinition(const VRMLNodeDefinition& definition) {
    OwnDefinitions.Nodes.push_back(definition);
    return static_cast<int>(OwnDefinitions.Nodes.size()) - 1;
}

// The fixed set has precedence. The index does not tell which set it belongs to; a node remembers
// that in UserDefined.
int TVRML::FindNodeType(std::string_view name, bool ownOnly) const {
    const int fixed = ownOnly ? -1 : FindVRMLNodeDefinition(FixedDefinitions(), name);
    return fixed >= 0 ? fixed : FindVRMLNodeDefinition(OwnDefinitions, name);
}

std::int32_t TVRML::EnumValue(std::string_view enumerant, std::string_view value) const {
    return FindVRMLEnumValue(FixedDefinitions().Enumerants, enumerant, value);
}

TVRMLNode* TVRML::FindNode(std::string_view defName) const {
    // Unnamed nodes have an empty DEFName, so without this test an empty name would match the
    // first of them.
    if (defName.empty()) return nullptr;
    std::unordered_set<const TVRMLNode*> searched;
    for (const TVRMLNodeRef& root : Roots)
        if (TVRMLNode* found = FindIn(root.get(), defName, searched)) return found;
    return nullptr;
}

void TVRML::Clear() {
    Roots.clear();
    Prototypes.clear();
    Routes.clear(); // they name nodes of the file before
    OwnDefinitions = VRMLNodeDefinitions();
    NodeCounter = 0;
}

TVRMLPrototype* TVRML::AddPrototype(TVRMLPrototypeRef prototype) {
    Prototypes.push_back(std::move(prototype));
    return Prototypes.back().get();
}

TVRMLPrototype* TVRML::FindPrototype(std::string_view name) const {
    for (const TVRMLPrototypeRef& prototype : Prototypes)
        if (prototype->Name() == name) return prototype.get();
    return nullptr;
}

// ---- nodes

TVRMLNodeRef TVRMLNode::Create(TVRML* scene, TVRMLPrototype* prototype, const std::string& defName,
                               int definitionIndex, bool userDefined, std::int32_t sequenceNumber) {
    auto node = std::make_shared<TVRMLNode>();
    node->Scene = scene;
    node->Prototype = prototype;
    node->DEFName = defName;
    node->DefinitionIndex = definitionIndex;
    node->UserDefined = userDefined;
    node->SequenceNumber = sequenceNumber;
    // Definition reads Scene, DefinitionIndex and UserDefined, so these must be set before.
    // Without a definition the kind stays as it was made and the node gets no properties.
    if (const VRMLNodeDefinition* definition = node->Definition()) node->Kind = definition->Kind;
    node->InitProperties();
    return node;
}

namespace {

// The copy's type in the target scene: the type of the source's name there. A Script that declares
// fields has a private type without a name: a copy in its own scene shares it, a copy in another
// scene gets a private type of its own there.
int CopiedDefinitionIndex(TVRML* target, const TVRMLNode& source) {
    const VRMLNodeDefinition* definition = source.Definition();
    if (source.UserDefined && definition != nullptr && definition->Name.empty())
        return source.Scene == target ? source.DefinitionIndex : target->AddNodeDefinition(*definition);
    return target->FindNodeType(source.TypeName(), false);
}

} // namespace

// Copies a node into the target scene together with the nodes in its fields, while DEF name and
// sequence number stay those of the source. A node that two fields share is copied once for each.
// Throws when no matching type is found in the target scene.
TVRMLNodeRef TVRMLNode::Copy(TVRML* target, const TVRMLNode& source) {
    const int index = CopiedDefinitionIndex(target, source);
    if (index < 0) throw EVRML("Could not copy node " + source.Description() + ", missing definition.");
    TVRMLNodeRef copy = Create(target, source.Prototype, source.DEFName, index, source.UserDefined, source.SequenceNumber);
    copy->Kind = source.Kind;
    copy->Parent = source.Parent;
    // Not null here: a source without a definition has an empty type name, for which the lookup
    // gave -1, and the throw above ended the copy.
    const VRMLNodeDefinition* definition = source.Definition();
    for (std::size_t p = 0; p < source.Properties.size() && p < copy->Properties.size(); ++p) {
        const VRMLValue& value = source.Properties[p].Value;
        const VRMLDataType type = definition->Fields[std::size_t(source.Properties[p].FieldIndex)].DataType;
        if (type == VRMLDataType::SFNode || type == VRMLDataType::MFNode) {
            std::vector<TVRMLNodeRef> nodes;
            for (const TVRMLNodeRef& node : value.Nodes) {
                if (!node) continue;
                nodes.push_back(Copy(target, *node));
                // Field nodes are listed as children too, because Renumber, Rebind and the mapping
                // functions reach nodes through Children alone.
                copy->AddChild(nodes.back());
            }
            copy->Properties[p].Value = VRMLNodes(std::move(nodes));
        } else {
            copy->Properties[p].Value = value;
        }
    }
    if (target->Version == 1)
        for (const TVRMLNodeRef& child : source.Children) copy->AddChild(child);
    return copy;
}

const VRMLNodeDefinition* TVRMLNode::Definition() const {
    if (Scene == nullptr || DefinitionIndex < 0) return nullptr;
    if (!UserDefined && Scene->Version == 0) return nullptr;
    const VRMLNodeDefinitions& set = UserDefined ? Scene->OwnDefinitions : Scene->FixedDefinitions();
    return std::size_t(DefinitionIndex) < set.Nodes.size() ? &set.Nodes[std::size_t(DefinitionIndex)] : nullptr;
}

std::string TVRMLNode::TypeName() const {
    const VRMLNodeDefinition* definition = Definition();
    return definition != nullptr ? definition->Name : std::string();
}

std::string TVRMLNode::Description() const {
    if (DEFName.empty()) return "(type: " + TypeName() + ")";
    return "(type: " + TypeName() + "; name: " + DEFName + ")";
}

// Brings the properties in line with the type's fields. With fewer properties than fields all are
// rebuilt from the defaults: a node with 2 properties whose type has grown to 3 fields gets 3
// fresh ones and loses the values it held. With equal numbers just the last is reset to its
// default, and with more nothing changes.
void TVRMLNode::InitProperties() {
    const VRMLNodeDefinition* definition = Definition();
    if (definition == nullptr || definition->Fields.empty()) {
        Properties.clear();
        return;
    }
    const std::size_t fields = definition->Fields.size();
    if (Properties.size() < fields) {
        Properties.clear();
        for (std::size_t i = 0; i < fields; ++i) Properties.push_back({std::int32_t(i), definition->Fields[i].Default});
    } else if (Properties.size() == fields) {
        Properties.back().Value = definition->Fields[std::size_t(Properties.back().FieldIndex)].Default;
    }
}

void TVRMLNode::AddChild(const TVRMLNodeRef& child) {
    Children.push_back(child);
    child->Parent = this;
}

// In VRML 1.0 this is the Children list. In VRML 2.0 the nodes come from the children field alone,
// so those in other fields, such as the geometry of a Shape, are left out, and a type without that
// field gives an empty result.
std::vector<TVRMLNode*> TVRMLNode::GetChildren() const {
    std::vector<TVRMLNode*> children;
    if (Scene != nullptr && Scene->Version == 1) {
        for (const TVRMLNodeRef& child : Children) children.push_back(child.get());
        return children;
    }
    const int index = PropertyIndex("children");
    if (index < 0) return children;
    for (const TVRMLNodeRef& child : Properties[std::size_t(index)].Value.Nodes) children.push_back(child.get());
    return children;
}

VRMLFieldDefinition TVRMLNode::GetFieldDefinition(int propertyIndex) const {
    return Definition()->Fields.at(std::size_t(Properties.at(std::size_t(propertyIndex)).FieldIndex));
}

int TVRMLNode::PropertyIndex(std::string_view field) const {
    const VRMLNodeDefinition* definition = Definition();
    if (definition == nullptr) return -1;
    for (std::size_t p = 0; p < Properties.size(); ++p)
        if (definition->Fields[std::size_t(Properties[p].FieldIndex)].Name == field) return int(p);
    return -1;
}

// Replaces the value without checking its type and without touching Children; nodes set this way
// must also be added with AddChild where walks over Children should find them.
void TVRMLNode::SetProperty(std::string_view field, VRMLValue value) {
    const int index = PropertyIndex(field);
    if (index < 0) throw EVRML("Property '" + std::string(field) + "' does not exist.");
    Properties[std::size_t(index)].Value = std::move(value);
}

const VRMLValue& TVRMLNode::GetProperty(std::string_view field) const {
    const int index = PropertyIndex(field);
    if (index < 0) throw EVRML("Property '" + std::string(field) + "' does not exist on node " + Description() + ".");
    return Properties[std::size_t(index)].Value;
}

// Finds the nearest node of a kind ahead of this one, since VRML 1.0 nodes act on what follows
// them. It scans backwards from the node itself through its siblings, then does the same from the
// parent. With a Separator holding a Coordinate3 and a Group that has an IndexedFaceSet in it, the
// search from the face set passes the face set, then the Group, and meets the Coordinate3.
// Contents of earlier siblings are not searched, and the topmost node is not tested.
TVRMLNode* TVRMLNode::FindPreceding(VRMLNodeKind kind) {
    TVRMLNode* node = this;
    while (node->Parent != nullptr) {
        const std::vector<TVRMLNodeRef>& siblings = node->Parent->Children;
        auto at = std::find_if(siblings.rbegin(), siblings.rend(), [&](const TVRMLNodeRef& n) { return n.get() == node; });
        for (; at != siblings.rend(); ++at)
            if ((*at)->Kind == kind) return at->get();
        node = node->Parent;
    }
    return nullptr;
}

// A VRML 1.0 node ignores field and a VRML 2.0 node ignores kind. A result of nullptr means there
// is no list, which Element then reports as a bad index.
TVRMLNode* TVRMLNode::ListNode(VRMLNodeKind kind, std::string_view field) {
    if (Scene->Version == 1) return FindPreceding(kind);
    const int index = PropertyIndex(field);
    if (index < 0) return nullptr;
    const VRMLValue& value = Properties[std::size_t(index)].Value;
    return value.Nodes.empty() ? nullptr : value.Nodes[0].get();
}

std::array<float, 3> TVRMLNode::GetCoordinate(std::int32_t index) {
    return Element<3>(ListNode(kCoordinateKind, "coord"), index, "Coordinate index ");
}

std::array<float, 3> TVRMLNode::GetNormal(std::int32_t index) {
    return Element<3>(ListNode(kNormalKind, "normal"), index, "Normal index ");
}

std::array<float, 2> TVRMLNode::GetTextureCoordinate(std::int32_t index) {
    return Element<2>(ListNode(kTexCoordKind, "texCoord"), index, "Texture coordinate index ");
}

std::array<float, 3> TVRMLNode::GetColor(std::int32_t index) {
    if (Scene->Version == 1) throw EVRML("TVRMLNode.GetColor(): This function is only for VRML V2.0 use.");
    return Element<3>(ListNode(0, "color"), index, "Color index ");
}

TVRMLNode* TVRMLNode::MaterialNode() {
    return Kind == kMaterialKind ? this : FindPreceding(kMaterialKind);
}

std::int32_t TVRMLNode::GetMaterialCount() {
    TVRMLNode* material = MaterialNode();
    if (material == nullptr) throw EVRML("No material found.");
    if (Scene->Version != 1) return 1;
    // The longest list decides: 3 diffuse colors and 5 shininess values make 5 materials. Colors
    // are counted in threes, and empty lists still leave 1.
    std::size_t count = 1;
    for (const char* field : {"ambientColor", "diffuseColor", "specularColor", "emissiveColor"})
        count = std::max(count, material->GetProperty(field).Floats.size() / 3);
    for (const char* field : {"shininess", "transparency"})
        count = std::max(count, material->GetProperty(field).Floats.size());
    return static_cast<std::int32_t>(count);
}

VRMLMaterialValues TVRMLNode::GetMaterial(std::int32_t index) {
    TVRMLNode* m = MaterialNode();
    if (m == nullptr || index < 0) throw EVRML(WithIndex("Material index ", index));
    VRMLMaterialValues values{};
    if (Scene->Version == 1) {
        Pick<3>(m->GetProperty("ambientColor"), index, {0.2f, 0.2f, 0.2f}, values.Ambient);
        Pick<3>(m->GetProperty("diffuseColor"), index, {0.8f, 0.8f, 0.8f}, values.Diffuse);
        Pick<3>(m->GetProperty("specularColor"), index, {0, 0, 0}, values.Specular);
        Pick<3>(m->GetProperty("emissiveColor"), index, {0, 0, 0}, values.Emissive);
        Pick<1>(m->GetProperty("shininess"), index, {0.2f}, &values.Shininess);
        Pick<1>(m->GetProperty("transparency"), index, {0}, &values.Transparency);
        return values;
    }
    const std::vector<float>& diffuse = m->GetProperty("diffuseColor").Floats;
    const float ambient = m->GetProperty("ambientIntensity").Floats.at(0);
    std::copy_n(diffuse.begin(), 3, values.Diffuse);
    std::copy_n(m->GetProperty("specularColor").Floats.begin(), 3, values.Specular);
    std::copy_n(m->GetProperty("emissiveColor").Floats.begin(), 3, values.Emissive);
    // VRML 2.0 gives the ambient color as a fraction of the diffuse one: with the defaults 0.8 *
    // 0.2 = 0.16.
    for (int i = 0; i < 3; ++i) values.Ambient[i] = diffuse[std::size_t(i)] * ambient;
    values.Shininess = m->GetProperty("shininess").Floats.at(0);
    values.Transparency = m->GetProperty("transparency").Floats.at(0);
    return values;
}

// ---- prototypes

TVRMLPrototypeRef TVRMLPrototype::Create(TVRML* scene, int definitionIndex) {
    auto prototype = std::make_shared<TVRMLPrototype>();
    prototype->Scene = scene;
    prototype->DefinitionIndex = definitionIndex;
    // The root stands for the prototype's interface: its type is the declared one, its properties
    // start as the interface defaults, and its children are the body.
    prototype->Root = TVRMLNode::Create(scene, nullptr, "", definitionIndex, true, scene->NodeCounter++);
    return prototype;
}

TVRMLPrototypeRef TVRMLPrototype::CopyInto(TVRML* target, const TVRMLPrototype& source) {
    int index = target->FindNodeType(source.Name(), true);
    // A type the target lacks is added when the source is in another scene. This has to precede
    // the copy of the root, which looks the type up by name.
    if (index < 0 && source.Scene != target && source.Root->Definition() != nullptr)
        index = target->AddNodeDefinition(*source.Root->Definition());
    if (index < 0) throw EVRML("Could not find node definition for node " + source.Root->Description() + ".");
    auto copy = std::make_shared<TVRMLPrototype>();
    copy->Scene = target;
    copy->DefinitionIndex = index;
    // Nested prototypes come first, as Rebind below looks them up by name.
    for (const TVRMLPrototypeRef& nested : source.Prototypes) copy->AddPrototype(CopyInto(target, *nested));
    copy->Root = TVRMLNode::Copy(target, *source.Root);
    copy->Root->Prototype = copy.get();
    for (const TVRMLNodeRef& body : source.Root->Children) copy->Root->AddChild(TVRMLNode::Copy(target, *body));
    copy->Rebind(*copy->Root);
    copy->CopyMappings(source, *source.Root, *copy->Root);
    return copy;
}

TVRMLPrototype* TVRMLPrototype::AddPrototype(TVRMLPrototypeRef prototype) {
    prototype->Parent = this;
    Prototypes.push_back(std::move(prototype));
    return Prototypes.back().get();
}

TVRMLNode* TVRMLPrototype::FindNode(std::string_view defName) const {
    return defName.empty() ? nullptr : FindIn(Root.get(), defName);
}

TVRMLPrototype* TVRMLPrototype::FindPrototype(std::string_view name) const {
    for (const TVRMLPrototypeRef& prototype : Prototypes)
        if (prototype->Name() == name) return prototype.get();
    return nullptr;
}

void TVRMLPrototype::AddMapping(int interfaceIndex, TVRMLNode* node, int nodeIndex) {
    Mappings.push_back({interfaceIndex, node, nodeIndex});
}

// Instances copied from another scene still point to its prototypes and are moved to the nested
// one of the same name here. Without a match the pointer becomes nullptr, and the scene walk skips
// such an instance.
void TVRMLPrototype::Rebind(TVRMLNode& node) {
    if (node.Prototype != nullptr && node.Prototype->Scene != Scene) node.Prototype = FindPrototype(node.Prototype->Name());
    for (const TVRMLNodeRef& child : node.Children) Rebind(*child);
}

// Walks the source body and its copy in step, pairing children by position, and repeats each
// mapping of a source node for its counterpart. The interface field is matched by name because it
// can have another index in this prototype; the index in the body node is kept.
void TVRMLPrototype::CopyMappings(const TVRMLPrototype& source, const TVRMLNode& from, const TVRMLNode& to) {
    for (std::size_t j = 0; j < from.Children.size() && j < to.Children.size(); ++j) {
        for (const VRMLPropertyMapping& m : source.Mappings) {
            if (m.Node != from.Children[j].get()) continue;
            const std::string field = source.Root->GetFieldDefinition(m.InterfaceIndex).Name;
            const int index = Root->PropertyIndex(field);
            if (index < 0) throw EVRML("Property mappings of both prototypes are incompatible.");
            AddMapping(index, to.Children[j].get(), m.NodeIndex);
        }
        CopyMappings(source, *from.Children[j], *to.Children[j]);
    }
}

namespace {

// Pushes the instance's interface values into the copies, walking body and copies in parallel.
void PushInterface(const TVRMLPrototype& prototype, const TVRMLNode& instance, const TVRMLNode& body, TVRMLNode& copy) {
    for (std::size_t j = 0; j < body.Children.size() && j < copy.Children.size(); ++j) {
        TVRMLNode& target = *copy.Children[j];
        for (const VRMLPropertyMapping& m : prototype.Mappings) {
            if (m.Node != body.Children[j].get()) continue;
            if (std::size_t(m.InterfaceIndex) >= instance.Properties.size() ||
                std::size_t(m.NodeIndex) >= target.Properties.size())
                continue;
            target.Properties[std::size_t(m.NodeIndex)].Value = instance.Properties[std::size_t(m.InterfaceIndex)].Value;
        }
        PushInterface(prototype, instance, *body.Children[j], target);
    }
}

} // namespace

TVRMLNodeRef TVRMLPrototype::Instantiate(const TVRMLNode* instance) const {
    TVRML* scene = instance != nullptr ? instance->Scene : Root->Scene;
    // The index comes from the VRML 2.0 set, so the scene must be one that has that set as its
    // fixed definitions.
    const int group = FindVRMLNodeDefinitionByKind(VRML2Definitions(), 18);
    TVRMLNodeRef result = TVRMLNode::Create(scene, nullptr, instance != nullptr ? instance->DEFName : Root->DEFName,
                                            group, false, Root->SequenceNumber);
    std::vector<TVRMLNodeRef> copies;
    for (const TVRMLNodeRef& body : Root->Children) {
        copies.push_back(TVRMLNode::Copy(Scene, *body));
        result->AddChild(copies.back());
    }
    // The copies are in Children for the parallel walk and in the children field for GetChildren,
    // so both have to be filled.
    result->SetProperty("children", VRMLNodes(copies));
    if (instance != nullptr) PushInterface(*this, *instance, *Root, *result);
    return result;
}

// Fills an extern prototype from the one found for it, which may be in another scene: nested
// prototypes and body are copied in, while Root keeps its own interface. A mapped interface field
// that Root lacks makes CopyMappings throw.
void TVRMLPrototype::LinkExternal(const TVRMLPrototype* found) {
    if (found == nullptr) throw EVRML("Invalid prototype (NULL) passed to extern prototype.");
    for (const TVRMLPrototypeRef& nested : found->Prototypes) AddPrototype(CopyInto(Scene, *nested));
    for (const TVRMLNodeRef& body : found->Root->Children) Root->AddChild(TVRMLNode::Copy(Scene, *body));
    Rebind(*Root);
    CopyMappings(*found, *found->Root, *Root);
}

} // namespace kq::vrml
