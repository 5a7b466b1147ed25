/*
 * Looks up and edits an atom's attributes by an index that starts at 1, with 0 meaning not found.
 * The editing methods call NoteModelChange before they touch the list.
 */
#include "kernel/atoms/atom_attributes.h"

#include "kernel/base/text_routines.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/model_changes.h"

namespace kq {

int AttributeIndexByName(const TAtom& atom, std::string_view name) {
    // Attributes may have empty names, so an empty name is refused rather than matched to one of
    // them.
    if (name.empty()) return 0;
    for (std::size_t i = 0; i < atom.Attributes.size(); ++i) {
        if (SameTextAscii(atom.Attributes[i]->Name, name)) return static_cast<int>(i + 1);
    }
    return 0;
}

int FindAttributeIndex(const TAtom* atom, std::string_view name) {
    return atom == nullptr ? 0 : AttributeIndexByName(*atom, name);
}

// Shrinking destroys the records at the end; those kept retain index and contents.
void TAtomHandler::SetAttributeCount(TAtom& atom, std::uint16_t count, std::string_view defaultName) {
    NoteModelChange();
    const std::size_t kept = atom.Attributes.size();
    atom.Attributes.resize(count);
    // resize adds null pointers, which the name lookup would dereference, so new places get
    // records at once.
    for (std::size_t i = kept; i < count; ++i) {
        atom.Attributes[i] = std::make_unique<TAttribute>();
        atom.Attributes[i]->Name = defaultName;
    }
}

bool TAtomHandler::SetAttributeName(TAtom& atom, int index, std::string_view name) {
    NoteModelChange();
    if (index < 1 || index > atom.AttributeCount()) return false;
    atom.Attributes[static_cast<std::size_t>(index - 1)]->Name = name;
    return true;
}

void TAtomHandler::ClearAttributes(TAtom& atom) {
    NoteModelChange();
    atom.Attributes.clear();
    atom.Attributes.shrink_to_fit();
}

} // namespace kq
