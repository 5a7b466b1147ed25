#include "builtins/layer_resources.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/base/text_routines.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/paths.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/model_changes.h"
#include "kernel/atoms/resource_references.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

// gTreeIconList: the image-list index of every tree-icon file loaded so far, so that each file is
// loaded once; -1 for a name whose atom did not resolve. Entries are never taken out, so the one found
// last stays valid: a model file names the same file atom after atom.
class TTreeIconList {
public:
    // The index kept for File; nullptr when none is.
    const int* Find(const std::string& file) {
        if (Last_ == nullptr || Last_->first != file) {
            const auto found = Indexes_.find(file);
            if (found == Indexes_.end()) return nullptr;
            Last_ = &*found;
        }
        return &Last_->second;
    }
    void Keep(const std::string& file, int index) { Indexes_.emplace(file, index); }

private:
    std::map<std::string, int> Indexes_;
    const std::pair<const std::string, int>* Last_ = nullptr;
};

TTreeIconList& TreeIconList() {
    static TTreeIconList list;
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
    NoteModelChange();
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

// The source of a parameter other than a text constant is its script text. Out of line, so that
// the common source, a text constant, needs no text of its own.
[[gnu::noinline]] void SetWrittenSource(TAtom& atom, const TScriptNode* param) {
    std::string source;
    if (param != nullptr) gInterpreter->NodeToText(param, 0, 0, false, 0, source);
    SetTreeIconSource(atom, source, false);
}

// The source kept for saving is parameter 1 as the script wrote it: the text of a text constant as
// it stands in the tree, kept as a file name.
void SetAtomTreeIcon(TAtom& atom, int index, TScriptNode* node) {
    NoteModelChange();
    atom.TreeIcon = index;
    const TScriptNode* param = gInterpreter->ParamNode(node, 1);
    if (param != nullptr && (param->Flags & kNodeText) != 0)
        SetTreeIconSource(atom, param->Text, true);
    else
        SetWrittenSource(atom, param);
}

// SetTreeIcon(file [, atom]): the atom's icon in the model tree; the file is loaded once and its
// index cached. An empty name is index 0, as is a file that does not load.
long double SetTreeIcon(int, TScriptNode* node, std::string& result) {
    std::string evaluated;
    const std::string& file = gInterpreter->ParamText(node, 1, evaluated);
    result.clear();
    TTreeIconList& list = TreeIconList();
    TAtom* atom = nullptr;
    if (const int* found = list.Find(file)) {
        const int index = *found;
        if (AtomParameter(node, 2, atom)) SetAtomTreeIcon(*atom, index, node);
        return index;
    }
    int index = -1;
    if (AtomParameter(node, 2, atom)) {
        index = file.empty() ? 0 : Environment().ModelTree().AddTreeIcon(ResolvePath(file));
        if (index < 0) index = 0;
        SetAtomTreeIcon(*atom, index, node);
    }
    list.Keep(file, index);
    return index;
}

// ForAllResources(atom, code): runs Code once for every file the atom's sub-tree depends on, with
// Count and FoundFilename naming it.
long double ForAllResources(int, TScriptNode* node, std::string& result) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    const std::vector<std::string> references = ResourceReferences(*atom);
    const std::int32_t savedCounter = gInterpreter->LoopCounter;
    const std::string savedName = gInterpreter->FoundFileName;
    std::string loopText;
    for (std::size_t i = 0; i < references.size(); ++i) {
        gInterpreter->LoopCounter = static_cast<std::int32_t>(i + 1);
        gInterpreter->FoundFileName = references[i];
        Num(node, 2, loopText);
    }
    gInterpreter->LoopCounter = savedCounter;
    gInterpreter->FoundFileName = savedName;
    result.clear();
    return 0;
}

// GetLayer([atom]): the atom's layer id.
long double GetLayer(int, TScriptNode* node, std::string& result) {
    result.clear();
    TAtom* atom = nullptr;
    return AtomParameter(node, 1, atom) ? atom->Layer : 0;
}

// SetCurrentLayer(id): new atoms go to layer Id when it exists.
long double SetCurrentLayer(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    result.clear();
    TLayerTable& layers = Views().Layers();
    if (layers.FindLayer(id) != nullptr) {
        layers.CurrentLayer = id;
        RefreshLayerWindow();
    }
    return 0;
}

long double CurrentLayer(int, TScriptNode*, std::string& result) {
    result.clear();
    return Views().Layers().CurrentLayer;
}

long double LayerByName(int, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    result.clear();
    const TLayer* layer = Views().Layers().FindLayerByName(name);
    return layer != nullptr ? layer->Id : 0;
}

// LayerName(id): the text result is the layer's name, empty for an unknown id.
long double LayerName(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    const TLayer* layer = Views().Layers().FindLayer(id);
    result = layer != nullptr ? layer->Name : "";
    return 0;
}

long double SetLayerOptions(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    const std::int32_t options = Int(node, 2, result);
    result.clear();
    if (TLayer* layer = Views().Layers().FindLayer(id)) {
        // The system bit is kept whatever the options say, so that no script can make the main layer
        // deletable.
        layer->Flags = static_cast<std::uint8_t>((layer->Flags & kLayerSystem) | IntToLayerOptions(options));
        RefreshLayerWindow();
    }
    return 0;
}

long double GetLayerOptions(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    result.clear();
    const TLayer* layer = Views().Layers().FindLayer(id);
    return layer != nullptr ? LayerOptionsToInt(layer->Flags) : 0;
}

// RemoveLayer(id): destroys the model atoms on the layer, then the layer; a system layer stays.
long double RemoveLayer(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    result.clear();
    const TLayer* layer = Views().Layers().FindLayer(id);
    if (layer == nullptr) return 0;
    if ((layer->Flags & kLayerSystem) != 0) {
        gInterpreter->ReportError("Cannot remove system layer.");
        return 0;
    }
    if (gSimulator != nullptr) gSimulator->DestroyAtomsOfLayer(id);
    Views().Layers().DeleteLayer(id);
    RefreshLayerWindow();
    return 0;
}

// RemoveLayers(id...): deletes the given layers, without parameters every deletable one; the atoms
// on them stay.
long double RemoveLayers(int paramCount, TScriptNode* node, std::string& result) {
    TLayerTable& layers = Views().Layers();
    std::vector<std::int32_t> ids;
    for (int i = 1; i <= paramCount; ++i)
        ids.push_back(Int(node, i, result));
    result.clear();
    if (paramCount == 0)
        for (const TLayer& layer : layers.Layers())
            ids.push_back(layer.Id);
    for (const std::int32_t id : ids)
        layers.DeleteLayer(id);
    RefreshLayerWindow();
    return 0;
}

// vrSound(atom, index): the sound id at the 0-based index, -1 when there is none.
long double VrSound(int, TScriptNode* node, std::string& result) {
    TAtom* atom = nullptr;
    const bool found = AtomParameter(node, 1, atom);
    const std::int32_t index = Int(node, 2, result);
    result.clear();
    if (!found || index < 0) return -1;
    const RResourceIDs& sounds = atom->Rare().Sounds;
    if (static_cast<std::size_t>(index) >= sounds.size()) return -1;
    return sounds[static_cast<std::size_t>(index)];
}

// vrIcon([atom]): the atom's first 3D model, 0 when it has none.
long double VrIcon(int, TScriptNode* node, std::string& result) {
    result.clear();
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom) || atom->Rare().Models3D.empty()) return 0;
    return atom->Rare().Models3D.front();
}

// The two switches of the model tree window: with a parameter the switch takes the integer given;
// returns the integer it holds.
template <int& (EnvironmentServices::*Switch)()>
long double ModelTreeSwitch(int paramCount, TScriptNode* node, std::string& result) {
    if (paramCount >= 1) (Environment().*Switch)() = Int(node, 1, result);
    result.clear();
    return (Environment().*Switch)();
}

const TFunctionTableRow kLayerResourceRoutines[] = {
    {679, VrSound},
    {680, VrIcon},
    {741, ForAllResources},
    {937, SetTreeIcon},
    {939, Layer},
    {941, GetLayer},
    {1039, ModelTreeSwitch<&EnvironmentServices::SaveAtomBeforeRefresh>},
    {1040, ModelTreeSwitch<&EnvironmentServices::DontSaveAtomOnChange>},
    {1240, SetCurrentLayer},
    {1241, CurrentLayer},
    {1242, SetLayerOptions},
    {1243, LayerByName},
    {1244, LayerName},
    {1245, AddLayer},
    {1246, RemoveLayer},
    {1248, GetLayerOptions},
    {1249, RemoveLayers},
};

} // namespace

void RegisterLayerResourceBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kLayerResourceRoutines);
}

} // namespace kq
