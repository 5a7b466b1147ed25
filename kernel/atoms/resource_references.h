#pragma once
// The files that an atom's sub-tree depends on, as script texts that yield their paths: the atom
// files of mothers outside the sub-tree and the files of icons, 3D models, textures and sounds. The
// built-in ForAllResources runs code for each; a saved model names the atom files among them.

#include <string>
#include <vector>

namespace kq {

struct TAtom;

// The references of Root's sub-tree, each text once, in the order of first appearance: for an atom,
// the atom files of its mothers that lie outside the sub-tree ("pdir([atoms\Name.atm])", one more
// blank in front per generation), then its 2D icon, 3D models, textures and sounds; then the same
// for its contents, depth first.
std::vector<std::string> ResourceReferences(const TAtom& root);

} // namespace kq
