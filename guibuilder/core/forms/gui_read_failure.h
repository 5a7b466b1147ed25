#pragma once
// What both .gui readers share: the failure they raise where a file does not hold what its form
// says (each reader turns it into its own error), and the packing of the values an entry was given.

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "guibuilder/core/forms/form_definition.h"

namespace kq::gui {

// Where the failure is about one property, the language text that says what is wrong with it
// and the property's name, so that the modeller can mend the file.
class EReadFailed : public std::exception {
public:
    EReadFailed() = default;
    EReadFailed(int reasonText, std::string property) : ReasonText(reasonText), Property(std::move(property)) {}
    int ReasonText = 0;
    std::string Property;
};

// The language texts of the failures about one property.
inline constexpr int kTextPropertyWithoutDefault = 6774;
inline constexpr int kTextPropertyUnknown = 6775;

inline void Expect(bool condition) {
    if (!condition) throw EReadFailed();
}

inline void ExpectOfProperty(bool condition, int reasonText, const std::string& property) {
    if (!condition) throw EReadFailed(reasonText, property);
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
        ExpectOfProperty(kind.Defaults[i].Assigned(), kTextPropertyWithoutDefault, property.Name);
        property.Type->WriteBinaryValue(form, kind.Defaults[i], values);
    }
    return values;
}

} // namespace kq::gui
