/*
 * Keeps an atom's 3D model list and its attached file name.
 */
#include "kernel/atom_table.h"

#include <algorithm>

#include "kernel/atom_handler.h"

namespace kq {

// Reuses the first slot below 1 before growing the list, so other positions stay put: adding 9 to
// {5, 0, 7} gives {5, 9, 7} and returns 2.
std::int32_t AddAtomModel3D(TAtom& atom, std::int32_t modelId) {
    auto free = std::find_if(atom.Models3D.begin(), atom.Models3D.end(), [](std::int32_t id) { return id < 1; });
    if (free == atom.Models3D.end()) free = atom.Models3D.insert(free, modelId);
    *free = modelId;
    return static_cast<std::int32_t>(free - atom.Models3D.begin()) + 1;
}

void TAtomHandler::SetAttachedFileName(TAtom& atom, std::string_view fileName) {
    atom.AttachedFileName = fileName;
    atom.HasAttachedFile = !fileName.empty();
}

} // namespace kq
