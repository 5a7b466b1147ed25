#include "builtins/layer_resources.h"

#include <cstdint>
#include <map>
#include <string>

#include "builtins/builtin_support.h"
#include "kernel/atom.h"
#include "kernel/atom_references.h"
#include "kernel/interpreter.h"
#include "kernel/paths.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"

namespace kq {

namespace {

// gTreeIconList: the image-list index of every tree-icon file loaded so far, so that each file is
// loaded once; -1 for a name whose atom did not resolve.
std::map<std::string, int>& TreeIconList() {
    static std::map<std::string, int> list;
    return list;
}

void RefreshLayerWindow() {
    LayerDialog& dialog = Environment().Layers();
    if (dialog.Visible()) dialog.RefreshLayers();
}

// Layer(id [, atom]): the atom's layer becomes Id when the layer exists; returns Id.
long double Layer(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    result.clear();
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 2, atom)) return id;
    if (Views().Layers().FindLayer(id) == nullptr) return id;
    atom->Layer = id;
    RefreshLayerWindow();
    return id;
}

// AddLayer(name, options, id): the id of the layer registered under Name (an existing one of that
// name keeps its id).
long double AddLayer(int, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    const std::int32_t options = Int(node, 2, result);
    const std::int32_t id = Int(node, 3, result);
    result.clear();
    const std::int32_t layer = Views().Layers().RegisterLayer(name, IntToLayerOptions(options), id);
    RefreshLayerWindow();
    return layer;
}

// Parameter 1 as the script wrote it, for saving: the text of a text constant, else its script text.
std::string SourceOf(TScriptNode* node) {
    const TScriptNode* param = gInterpreter->ParamNode(node, 1);
    if (param == nullptr) return {};
    if ((param->Flags & kNodeText) != 0) return param->Text;
    std::string source;
    gInterpreter->NodeToText(param, 0, 0, false, 0, source);
    return source;
}

void SetAtomTreeIcon(TAtom& atom, int index, TScriptNode* node) {
    atom.TreeIcon = index;
    SetRareText(atom, &TAtomRare::TreeIconSource, SourceOf(node));
}

// SetTreeIcon(file [, atom]): the atom's icon in the model tree; the file is loaded once and its
// index cached. An empty name is index 0, as is a file that does not load.
long double SetTreeIcon(int, TScriptNode* node, std::string& result) {
    const std::string file = Text(node, 1, result);
    result.clear();
    std::map<std::string, int>& list = TreeIconList();
    TAtom* atom = nullptr;
    if (const auto found = list.find(file); found != list.end()) {
        if (AtomParameter(node, 2, atom)) SetAtomTreeIcon(*atom, found->second, node);
        return found->second;
    }
    int index = -1;
    if (AtomParameter(node, 2, atom)) {
        index = file.empty() ? 0 : Environment().ModelTree().AddTreeIcon(ResolvePath(file));
        if (index < 0) index = 0;
        SetAtomTreeIcon(*atom, index, node);
    }
    list.emplace(file, index);
    return index;
}

const TFunctionTableRow kLayerResourceRoutines[] = {
    {937, SetTreeIcon},
    {939, Layer},
    {1245, AddLayer},
};

} // namespace

void RegisterLayerResourceBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kLayerResourceRoutines);
}

} // namespace kq
