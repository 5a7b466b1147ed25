/*
 * Drives a depth-first walk over a VRML scene tree and offers the field reads its passes use. Walk
 * sends a node to Enter, then its children, then Leave; prototype instances and VRML 2.0 Switch
 * nodes are resolved here, so a derived class does not see them. Instance builds a temporary copy
 * of the prototype's body, renumbers it and walks it like ordinary nodes. Visits_ keeps counting
 * over the life of the walk object, while InstanceDepth_ rises and falls with the nesting.
 */
#include "importers/model_gl/vrml_scene_walk.h"

namespace kq::vrmlgl {

namespace {

// Prototype instances inside instances, and nodes met in one walk: a scene that uses its nodes
// over and over is refused before it exhausts time or memory.
constexpr int kMaxInstanceDepth = 32;
constexpr std::int64_t kMaxVisits = 1'000'000;

} // namespace

const std::vector<float>& Floats(const TVRMLNode& node, const char* field) { return node.GetProperty(field).Floats; }

float FloatAt(const TVRMLNode& node, const char* field, std::size_t i, float fallback) {
    const std::vector<float>& f = Floats(node, field);
    return i < f.size() ? f[i] : fallback;
}

Vector3f Vec3(const TVRMLNode& node, const char* field, Vector3f fallback) {
    const std::vector<float>& f = Floats(node, field);
    return f.size() >= 3 ? Vector3f{f[0], f[1], f[2]} : fallback;
}

std::int32_t Long(const TVRMLNode& node, const char* field) { return node.GetProperty(field).Long; }

bool Bool(const TVRMLNode& node, const char* field) { return node.GetProperty(field).Bool; }

TVRMLNode* NodeOf(const TVRMLNode& node, const char* field) {
    if (!node.HasProperty(field)) return nullptr;
    const auto& nodes = node.GetProperty(field).Nodes;
    return nodes.empty() ? nullptr : nodes[0].get();
}

std::string FirstString(const TVRMLNode& node, const char* field) {
    const auto& strings = node.GetProperty(field).Strings;
    return strings.empty() ? std::string() : strings[0];
}

std::int32_t At(const std::vector<std::int32_t>& list, std::size_t i) {
    return i < list.size() ? list[i] : -1;
}

std::vector<std::int32_t> IndexList(const TVRMLNode& node, const char* field) {
    std::vector<std::int32_t> list = node.GetProperty(field).Longs;
    if (list.size() == 1 && list[0] == -1) list.clear();
    return list;
}

// Code(n) is 1 << (n + 2), where n is the place in the bindings enumerant: PER_FACE has place 4,
// code 64, and gives 1; PER_VERTEX has place 6, code 256, and gives 2. A code outside these counts
// as overall.
int Binding(std::int32_t code) {
    if (code == Code(0) || code == Code(1)) return 0;
    if (code >= Code(2) && code <= Code(5)) return 1;
    if (code == Code(6) || code == Code(7)) return 2;
    return 0;
}

Vector3f ToVector(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

std::vector<TFace> Runs(const std::vector<std::int32_t>& coordIndex) {
    std::vector<TFace> runs;
    std::size_t first = 0;
    // K runs one past the end so that a last run without -1 is pushed too: {0, 1, 2, -1, 3, 4}
    // gives {0, 3, closed} and {4, 2, open}. Two -1 in a row give no empty run.
    for (std::size_t k = 0; k <= coordIndex.size(); ++k) {
        const bool closed = k < coordIndex.size() && coordIndex[k] == -1;
        if (!closed && k < coordIndex.size()) continue;
        if (k > first) runs.push_back({first, k - first, closed});
        first = k + 1;
    }
    return runs;
}

void TWalk::Walk(TVRMLNode* node) {
    if (node == nullptr) return;
    if (++Visits_ > kMaxVisits) throw EOGLVRML("The scene has too many nodes to draw.");
    if (node->Kind == kPrototype) {
        Instance(*node);
        return;
    }
    // A VRML 2.0 Switch shows one of its choices; a VRML 1.0 one is walked like a group.
    if (node->Kind == kSwitch && !V1()) {
        WalkChoice(*node);
        return;
    }
    if (Enter(*node)) WalkChildren(*node);
    // Leave runs even when Enter returned false, so what Enter opened can be closed there.
    Leave(*node);
}

void TWalk::WalkChildren(const TVRMLNode& node) {
    for (TVRMLNode* child : node.GetChildren()) Walk(child);
}

void TWalk::WalkField(const TVRMLNode& node, const char* field) {
    if (node.HasProperty(field)) Walk(NodeOf(node, field));
}

void TWalk::WalkChoice(const TVRMLNode& node) {
    const std::int32_t which = Long(node, "whichChoice");
    const auto& choices = node.GetProperty("choice").Nodes;
    // The default of -1, or an index past the end, shows nothing.
    if (which >= 0 && std::size_t(which) < choices.size()) Walk(choices[std::size_t(which)].get());
}

void TWalk::Instance(TVRMLNode& node) {
    if (node.Prototype == nullptr) return;
    if (InstanceDepth_ >= kMaxInstanceDepth) throw EOGLVRML("Prototypes are instantiated inside one another too deeply.");
    ++InstanceDepth_;
    // Walk gets a bare pointer, so this reference must outlive that call: it keeps the copies
    // alive.
    const vrml::TVRMLNodeRef group = node.Prototype->Instantiate(&node);
    // The copies carry the numbers of the prototype's body, which every instance shares.
    Renumber(*group, node.SequenceNumber);
    Walk(group.get());
    --InstanceDepth_;
}

void TWalk::Renumber(TVRMLNode& copy, std::int32_t instance) {
    copy.SequenceNumber = Numbers_.InstanceNodeNumber(instance, copy.SequenceNumber, Scene_.NodeCounter);
    // Every node of the copy: those of node fields (geometry, appearance) too, not the children alone.
    for (const vrml::TVRMLNodeRef& child : copy.Children) Renumber(*child, instance);
}

} // namespace kq::vrmlgl
