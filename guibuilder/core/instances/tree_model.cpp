/*
 * Keeps the tree of nodes behind a tree view, in which each node owns its children and a hidden
 * root owns the top level. Loading rebuilds the tree from records whose dotted levels tell the
 * parent, and saving writes the levels afresh from the nodes' current places. Searches share one
 * depth-first walk, so with duplicate names the first node in that order is meant. Selecting and
 * removing do not run any code themselves: they update the tree and return the codes for the
 * caller to run.
 */
#include "guibuilder/core/instances/tree_model.h"

#include <functional>

#include "guibuilder/core/instances/item_records.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/text_routines.h"

namespace kq::gui {

namespace {

// Visits every node depth first until Visit answers true; that node, or nil.
TTreeNodeData* Walk(const TTreeNodeData& from, const std::function<bool(TTreeNodeData&)>& visit) {
    // A node is visited before its children, and the starting node itself is not visited, so a
    // walk from the root never returns the hidden root.
    for (const auto& child : from.Children) {
        if (visit(*child)) return child.get();
        if (TTreeNodeData* found = Walk(*child, visit)) return found;
    }
    return nullptr;
}

// The node's record comes before those of its children, which loading relies on to find a parent
// already in the tree. Children are numbered by their index under the parent: the second child of
// "3" gets "3.1", and its first child "3.1.0".
void WriteNode(const TTreeNodeData& node, const std::string& level, std::string& text) {
    TRecordWriter record;
    record.Field("level", level);
    record.FieldIfSet("name", node.NodeName);
    record.FieldIfSet("txt", node.NodeText);
    record.FieldIfSet("deselectcode", node.DeselectCode);
    record.FieldIfSet("selectcode", node.SelectCode);
    record.FieldIfSet("deletecode", node.DeleteCode);
    text += record.Close();
    for (std::size_t j = 0; j < node.Children.size(); ++j)
        WriteNode(*node.Children[j], level + "." + std::to_string(j), text);
}

// Compares addresses, so a null other is simply not found; Remove counts on this when nothing is
// selected.
bool Contains(const TTreeNodeData& node, const TTreeNodeData* other) {
    if (&node == other) return true;
    for (const auto& child : node.Children)
        if (Contains(*child, other)) return true;
    return false;
}

// The node's own code comes before those of its descendants, and empty codes are left out.
void CollectDeleteCodes(const TTreeNodeData& node, std::vector<std::string>& codes) {
    if (!node.DeleteCode.empty()) codes.push_back(node.DeleteCode);
    for (const auto& child : node.Children)
        CollectDeleteCodes(*child, codes);
}

} // namespace

// Each node goes under the first node whose level is its parent level: by place, so nodes
// without a name or with a name another node has keep their parent. Looked up by name, a tree
// would lose its shape on every save and load: the children of a node without a name would come
// back at the top level, those of a node whose name an earlier node has under that one.
void TTreeModel::SetNodesText(const std::string& text) {
    // Cleared first, since the next line frees the nodes and would leave the selection pointing at
    // a deleted one.
    Selected_ = nullptr;
    Root_.Children.clear();
    for (const std::string& record : SplitRecords(text)) {
        const std::string level = RecordField(record, "level");
        // The level up to its last dot is the parent's: "3.0.1" goes under "3.0". A level without
        // a dot has no parent level and goes to the top, as does one whose parent has not been
        // read yet.
        const std::size_t dot = level.rfind('.');
        const std::string parentLevel = dot == std::string::npos ? std::string() : level.substr(0, dot);
        TTreeNodeData* parent =
            parentLevel.empty() ? nullptr
                                : Walk(Root_, [&](TTreeNodeData& node) { return node.Level == parentLevel; });
        TTreeNodeData& node = Add(parent, RecordField(record, "name"), RecordField(record, "txt"),
                                  RecordField(record, "deletecode"), RecordField(record, "selectcode"),
                                  RecordField(record, "deselectcode"));
        // Stored as read, so that later records can find this node as their parent. Nodes added by
        // other ways keep an empty level, and saving does not consult this field.
        node.Level = level;
    }
}

std::string TTreeModel::NodesText() const {
    std::string text;
    // A top-level node is numbered by its place in the whole tree, not among its siblings: if the
    // first has two children, the records get "0", "0.0", "0.1" and then "3".
    for (const auto& node : Root_.Children)
        WriteNode(*node, std::to_string(PositionOf(*node)), text);
    return text;
}

// Counts the nodes visited before the wanted one, which is matched by address, so equal names do
// not confuse it. Each call walks the tree from its start.
int TTreeModel::PositionOf(const TTreeNodeData& node) const {
    int position = 0;
    const TTreeNodeData* found = Walk(Root_, [&](TTreeNodeData& each) {
        if (&each == &node) return true;
        ++position;
        return false;
    });
    return found != nullptr ? position : -1;
}

TTreeNodeData* TTreeModel::Find(const std::string& name) const {
    return Walk(Root_, [&](TTreeNodeData& node) { return node.NodeName == name; });
}

TTreeNodeData& TTreeModel::Add(TTreeNodeData* parent, const std::string& name, const std::string& caption,
                               const std::string& deleteCode, const std::string& selectCode,
                               const std::string& deselectCode) {
    auto node = std::make_unique<TTreeNodeData>();
    node->NodeName = name;
    node->NodeText = caption;
    node->DeleteCode = deleteCode;
    node->SelectCode = selectCode;
    node->DeselectCode = deselectCode;
    // Stays null for a top-level node instead of pointing at the root; Remove tells the two cases
    // apart by this.
    node->Parent = parent;
    TTreeNodeData& owner = parent != nullptr ? *parent : Root_;
    owner.Children.push_back(std::move(node));
    // The node lives on the heap, so this reference and the children's Parent pointers stay valid
    // when the vector of siblings grows. They end when the node is removed or the nodes text is
    // set again.
    return *owner.Children.back();
}

TTreeNodeData& TTreeModel::AddNode(const std::string& name, const std::string& caption,
                                   const std::string& deleteCode, const std::string& selectCode,
                                   const std::string& deselectCode, const std::string& parentName,
                                   std::string& message) {
    TTreeNodeData* parent = parentName.empty() ? nullptr : Find(parentName);
    message = parentName.empty() || parent != nullptr ? "" : "Could not find node '" + parentName + "'";
    return Add(parent, name, caption, deleteCode, selectCode, deselectCode);
}

// The codes are copied out before the erase, because it frees the node and everything below it;
// the caller's reference is dead afterwards. A selection inside the removed part is dropped
// without returning its deselect code.
std::vector<std::string> TTreeModel::Remove(TTreeNodeData& node) {
    std::vector<std::string> codes;
    CollectDeleteCodes(node, codes);
    if (Contains(node, Selected_)) Selected_ = nullptr;
    auto& siblings = node.Parent != nullptr ? node.Parent->Children : Root_.Children;
    std::erase_if(siblings, [&node](const auto& sibling) { return sibling.get() == &node; });
    return codes;
}

TItemAnswer TTreeModel::NodeProperty(const std::string& name, const std::string& property, bool set,
                                     std::int32_t value, const std::string& valueText) {
    TItemAnswer answer;
    TTreeNodeData* node = Find(name);
    if (node == nullptr) {
        answer.Message = GetLangText(9739) + " '" + name + "' " + GetLangText(9741);
        return answer;
    }
    answer = TItemAnswer::FoundWith(value, valueText);
    auto text = [&](std::string& field) { answer.TextField(field, set, valueText); };
    if (SameTextAscii(property, "text"))
        text(node->NodeText);
    else if (SameTextAscii(property, "name"))
        text(node->NodeName);
    else if (SameTextAscii(property, "OnDeselect"))
        text(node->DeselectCode);
    else if (SameTextAscii(property, "OnSelect"))
        text(node->SelectCode);
    else if (SameTextAscii(property, "OnDelete"))
        text(node->DeleteCode);
    else if (SameTextAscii(property, "Expanded")) {
        // Only 1 expands the node; another number, such as 2, collapses it.
        if (set)
            node->Expanded = value == 1;
        else if (node->Expanded)
            answer.Number = 1, answer.Text.clear();
    } else if (SameTextAscii(property, "Daughters")) {
        // Counts direct children, not deeper descendants. A set request changes nothing and gets
        // the count as well.
        answer.Number = static_cast<long double>(node->Children.size());
        answer.Text.clear();
    } else {
        answer.Message = "'" + property + "' : " + GetLangText(9737);
    }
    return answer;
}

// Choosing the node already selected returns no codes, and so does clearing an empty selection.
// With change code "a" and select code "b" the last code is "do(a,b)". Clearing a selection still
// returns the change code if there is one.
std::vector<std::string> TTreeModel::Select(TTreeNodeData* node) {
    std::vector<std::string> codes;
    if (node == Selected_) return codes;
    if (Selected_ != nullptr && !Selected_->DeselectCode.empty()) codes.push_back(Selected_->DeselectCode);
    Selected_ = node;
    std::string change = ChangeCode;
    // The node's own code joins the tree's NodeChange code; alone when the tree has none, since
    // "do(,code)" does not compile.
    if (node != nullptr && !node->SelectCode.empty())
        change = ChangeCode.empty() ? node->SelectCode : "do(" + ChangeCode + "," + node->SelectCode + ")";
    if (!change.empty()) codes.push_back(change);
    return codes;
}

} // namespace kq::gui
