#pragma once
// Property values of a form class open for design. Most properties live in the entry's packed
// values; a few act on the definition itself (Binary, Password, InstanceOptions) and some change
// what other properties show. The inspector and the designer write through here, so the rules hold
// whichever of them the modeller uses.

#include <string>
#include <vector>

#include "guibuilder/core/forms/form_definition.h"

namespace kq::gui {

// Flag bit set on a form class together with its password while designing.
inline constexpr std::uint16_t kFormPasswordGiven = 1u << 6;

// The value the inspector shows: Binary is the definition's flag, Password the definition's
// password (shown masked), the rest the packed value.
TVariant DesignValue(const TFormInfo& form, const TControlInfo& entry, int propertyId);

// The ids whose shown values may change when property Id is written, Id first.
std::vector<int> DesignChangedIds(int propertyId);

// Writes Value into property Id of Entry by the property's design-time rules. The name goes
// through MakeUniqueName or the virtual control instead.
void WriteDesignValue(TFormInfo& form, TControlInfo& entry, int propertyId, const TVariant& value);

// The picture step of storing the values of Form's Image controls: a picture held in memory takes
// the bytes of the file it came from when it has none yet; one that is not held in memory keeps
// no bytes.
void StorePictures(TFormInfo& form);
// The picture file names of Form, kept relative to the folder of its FileName, are made relative
// to the folder of NewFileName instead (before the definition takes that name).
void RebasePictureNames(TFormInfo& form, const std::string& newFileName);

} // namespace kq::gui
