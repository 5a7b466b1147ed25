#pragma once
// What both passes of the VRML conversion share: the node kinds they act on, checked reads of
// node fields, the runs of an index list between its -1 entries, and the walk over the scene's
// tree that replaces prototype instances by their bodies.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "importers/model_gl/gl_vrml_model.h"
#include "importers/vrml/vrml_node.h"

namespace kq::vrmlgl {

using vrml::TVRMLNode;

// Node kinds the passes act on.
enum TKind : std::uint8_t {
    kAsciiText = 0, kCone = 1, kCube = 2, kCylinder = 3, kIndexedFaceSet = 4, kIndexedLineSet = 5, kSphere = 7,
    kMatrixTransform = 8, kRotation = 9, kScale = 10, kTransform = 11, kTranslation = 12, kSeparator = 19,
    kSwitch = 20, kTransformSeparator = 21, kFontStyle = 26, kMaterial = 29, kMaterialBinding = 30,
    kNormalBinding = 32, kShapeHints = 33, kTexture2 = 34, kTexture2Transform = 35, kAppearance = 41, kBox = 45,
    kImageTexture = 54, kShape = 66, kText = 69, kPrototype = 75,
};

// Codes of the VRML 1.0 enumerants (1 << (position + 2)).
constexpr std::int32_t Code(int position) { return std::int32_t(1) << (position + 2); }

const std::vector<float>& Floats(const TVRMLNode& node, const char* field);
float FloatAt(const TVRMLNode& node, const char* field, std::size_t i, float fallback = 0);
Vector3f Vec3(const TVRMLNode& node, const char* field, Vector3f fallback = {});
std::int32_t Long(const TVRMLNode& node, const char* field);
bool Bool(const TVRMLNode& node, const char* field);
// The node of an SFNode field; nullptr when none or when the node has no such field.
TVRMLNode* NodeOf(const TVRMLNode& node, const char* field);
std::string FirstString(const TVRMLNode& node, const char* field);
// Entry I of an index list; -1 (which every accessor refuses) when the list is too short.
std::int32_t At(const std::vector<std::int32_t>& list, std::size_t i);
// The index list of a field, empty when it holds only -1 (VRML 1.0 absence).
std::vector<std::int32_t> IndexList(const TVRMLNode& node, const char* field);
// A VRML 1.0 binding: 0 overall, 1 per face (or part), 2 per vertex.
int Binding(std::int32_t code);
Vector3f ToVector(const std::array<float, 3>& a);

// A run of index entries between -1 entries; a last run without -1 counts too.
struct TFace {
    std::size_t First, Count;
    bool Closed; // ended by -1
};
std::vector<TFace> Runs(const std::vector<std::int32_t>& coordIndex);

// The walk both passes share: the node's action, its children, its closing action.
class TWalk {
public:
    TWalk(glVRML& model, vrml::TVRML& scene) : Scene_(scene), Numbers_(model) {}
    virtual ~TWalk() = default;

    void Roots() {
        for (const vrml::TVRMLNodeRef& root : Scene_.Roots) Walk(root.get());
    }
    void Walk(TVRMLNode* node);

protected:
    bool V1() const { return Scene_.Version == 1; }
    void WalkChildren(const TVRMLNode& node);
    void WalkField(const TVRMLNode& node, const char* field);

    // False: the children are not walked (the action walked what it needed).
    virtual bool Enter(TVRMLNode& node) = 0;
    virtual void Leave(TVRMLNode& node) = 0;

    vrml::TVRML& Scene_;

private:
    void Instance(TVRMLNode& node);
    // Gives the copies of an instance's body the numbers of that instance (glVRML::InstanceNodeNumber).
    void Renumber(TVRMLNode& copy, std::int32_t instance);
    glVRML& Numbers_;
    // The chosen child of a VRML 2.0 Switch.
    void WalkChoice(const TVRMLNode& node);
    int InstanceDepth_ = 0;
    std::int64_t Visits_ = 0;
};

} // namespace kq::vrmlgl
