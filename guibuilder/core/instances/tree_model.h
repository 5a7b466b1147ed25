#pragma once
// The nodes of a run-time tree view: each with a name, a caption and the code run when it is
// selected, deselected or deleted; read from and written to the nodes text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "guibuilder/core/instances/menu_model.h"

namespace kq::gui {

struct TTreeNodeData {
    std::string NodeName, Level, NodeText, DeselectCode, SelectCode, DeleteCode;
    bool Expanded = false;
    TTreeNodeData* Parent = nullptr;
    std::vector<std::unique_ptr<TTreeNodeData>> Children;
};

class TTreeModel {
public:
    void SetNodesText(const std::string& text);
    std::string NodesText() const;
    // First node named Name exactly, depth first; nil when none.
    TTreeNodeData* Find(const std::string& name) const;
    // A node as last child of Parent, or as last top-level node.
    TTreeNodeData& Add(TTreeNodeData* parent, const std::string& name, const std::string& caption,
                       const std::string& deleteCode, const std::string& selectCode,
                       const std::string& deselectCode);
    // A node under the first node named ParentName exactly (empty: at the top level); a name that
    // names no node puts it at the top level and says so in Message.
    TTreeNodeData& AddNode(const std::string& name, const std::string& caption, const std::string& deleteCode,
                           const std::string& selectCode, const std::string& deselectCode,
                           const std::string& parentName, std::string& message);
    // Removes the node with its children; the delete codes of the removed nodes, in order.
    std::vector<std::string> Remove(TTreeNodeData& node);
    TItemAnswer NodeProperty(const std::string& name, const std::string& property, bool set,
                             std::int32_t value, const std::string& valueText);
    // Selects Node (nil: none); the codes to run in order: the old node's deselect code, then the
    // change code joined with the new node's select code.
    std::vector<std::string> Select(TTreeNodeData* node);
    TTreeNodeData* Selected() const { return Selected_; }
    const std::vector<std::unique_ptr<TTreeNodeData>>& TopNodes() const { return Root_.Children; }
    // Depth-first position of Node (its place in the whole tree); -1 when absent.
    int PositionOf(const TTreeNodeData& node) const;

    std::string ChangeCode;  // the NodeChange code
    std::string PendingCode; // the code an event is about to run

private:
    TTreeNodeData Root_;
    TTreeNodeData* Selected_ = nullptr;
};

} // namespace kq::gui
