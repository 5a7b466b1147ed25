#pragma once
// What both .gui readers share: the failure they raise where a file does not hold what its form
// says (each reader turns it into its own error), and the packing of the values an entry was given.

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "guibuilder/core/forms/form_definition.h"

namespace kq::gui {

class EReadFailed : public std::exception {};

inline void Expect(bool condition) {
    if (!condition) throw EReadFailed();
}

// The packed values of an entry of Kind: each stored property as Given packs it, else its kind's
// default. A stored property the kind gives no default (a name, a caption, a position, a track
// bar's range) fails the read when the file leaves it out: this program always writes these, so a
// file without one was damaged or written by hand, and reading it would make up a value the file
// never held and save it back as if it had been given. The read stops at the control's line instead.
inline std::string PackGivenValues(const TFormInfo* form, const TControlClassInfo& kind,
                                   const std::vector<std::optional<std::string>>& given) {
    std::string values;
    for (std::size_t i = 0; i < kind.Properties.size(); ++i) {
        const TPropertyInfo& property = *kind.Properties[i];
        if (!property.Stored()) continue;
        if (given[i]) {
            values += *given[i];
            continue;
        }
        Expect(kind.Defaults[i].Assigned());
        property.Type->WriteBinaryValue(form, kind.Defaults[i], values);
    }
    return values;
}

} // namespace kq::gui
