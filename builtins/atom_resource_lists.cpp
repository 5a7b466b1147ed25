#include "builtins/atom_resource_lists.h"

#include <cstdint>
#include <string>

#include "kernel/script/builtin_support.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/model_changes.h"

namespace kq {

namespace {

// The list of an atom and the program-wide resource list whose ids it holds.
struct TAtomList {
    RResourceIDs& (*Ids)(TAtom& atom);
    bool (*Exists)(std::int32_t id);
};

template <class List, List& (ViewServices::*Resources)()> bool ResourceExists(std::int32_t id) {
    return (Views().*Resources)().Exists(id);
}

RResourceIDs& MaterialsOf(TAtom& atom) {
    return atom.Materials;
}
RResourceIDs& TexturesOf(TAtom& atom) {
    return atom.EditRare().Textures;
}
RResourceIDs& ModelsOf(TAtom& atom) {
    return atom.EditRare().Models3D;
}

constexpr TAtomList kMaterials{MaterialsOf, ResourceExists<TMaterials, &ViewServices::Materials>};
constexpr TAtomList kTextures{TexturesOf, ResourceExists<TTextures, &ViewServices::Textures>};
constexpr TAtomList kModels{ModelsOf, ResourceExists<T3DModels, &ViewServices::Models3D>};

// Add(id [, atom]): the id goes into the first free slot of the atom's list when the list does not
// hold it yet and the resource exists; the 1-based slot, else 0.
template <const TAtomList& List> long double AddToAtom(int, TScriptNode* node, std::string& result) {
    TAtom* atom = nullptr;
    const bool found = AtomParameter(node, 2, atom);
    result.clear();
    if (!found) return 0;
    const std::int32_t id = Int(node, 1, result);
    result.clear();
    if (!List.Exists(id)) return 0;
    RResourceIDs& ids = List.Ids(*atom);
    if (ResourceIdsContain(ids, id)) return 0;
    NoteModelChange();
    return AddResourceRef(ids, id) + 1;
}

// Set(id [, slot [, atom]]): slot (1 with a single parameter) := id when the list does not hold the
// id anywhere, the resource exists and the slot is in the list; 0 then, else 1.
template <const TAtomList& List>
long double SetInAtom(int paramCount, TScriptNode* node, std::string& result) {
    TAtom* atom = nullptr;
    const bool found = AtomParameter(node, 3, atom);
    result.clear();
    if (!found) return 0;
    const std::int32_t slot = paramCount == 1 ? 1 : Int(node, 2, result);
    const std::int32_t id = Int(node, 1, result);
    result.clear();
    if (!List.Exists(id)) return 1;
    RResourceIDs& ids = List.Ids(*atom);
    if (ResourceIdsContain(ids, id) || slot < 1 || static_cast<std::size_t>(slot) > ids.size())
        return 1;
    NoteModelChange();
    ids[static_cast<std::size_t>(slot) - 1] = id;
    return 0;
}

// Get([slot [, atom]]): the id in the 1-based slot (0 stands for 1), 0 when the slot does not exist.
template <const TAtomList& List> long double SlotOfAtom(int, TScriptNode* node, std::string& result) {
    TAtom* atom = nullptr;
    const bool found = AtomParameter(node, 2, atom);
    result.clear();
    if (!found) return 0;
    std::int32_t slot = Int(node, 1, result);
    result.clear();
    if (slot == 0) slot = 1;
    const RResourceIDs& ids = List.Ids(*atom);
    if (slot < 1 || static_cast<std::size_t>(slot) > ids.size()) return 0;
    return ids[static_cast<std::size_t>(slot) - 1];
}

// Count([atom]): the slots of the atom's list, free ones included.
template <const TAtomList& List> long double CountOfAtom(int, TScriptNode* node, std::string& result) {
    result.clear();
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    return static_cast<long double>((List.Ids(*atom)).size());
}

// AddSound(id [, atom]): a sound of the sound list goes into the first free slot of the atom's
// sounds; the 1-based slot, else -1.
long double AddSound(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    TAtom* atom = nullptr;
    const bool found = AtomParameter(node, 2, atom);
    result.clear();
    if (!found || !Views().Sounds().Exists(id)) return -1;
    NoteModelChange();
    return AddResourceRef(atom->EditRare().Sounds, id) + 1;
}

const TFunctionTableRow kAtomResourceListRoutines[] = {
    {1152, SlotOfAtom<kMaterials>},
    {1166, SlotOfAtom<kTextures>},
    {1174, SlotOfAtom<kModels>},
    {1225, AddToAtom<kModels>},
    {1226, SetInAtom<kModels>},
    {1227, CountOfAtom<kModels>},
    {1254, AddToAtom<kMaterials>},
    {1255, SetInAtom<kMaterials>},
    {1256, CountOfAtom<kMaterials>},
    {1257, AddToAtom<kTextures>},
    {1258, SetInAtom<kTextures>},
    {1259, CountOfAtom<kTextures>},
    {1276, AddSound},
};

} // namespace

void RegisterAtomResourceListBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kAtomResourceListRoutines);
}

} // namespace kq
