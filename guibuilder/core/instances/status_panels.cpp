/*
 * Turns a status bar's panels into records text and back, and gets or sets one property of one
 * panel for scripts. Loading splits the text into records and reads four fields from each;
 * exporting writes the same four under the same names, so the two must change together. The
 * property function works directly on the caller's vector, with bevel and alignment kept as
 * numbers but spoken of by name.
 */
#include "guibuilder/core/instances/status_panels.h"

#include <cmath>

#include "guibuilder/core/instances/item_records.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"

namespace kq::gui {

namespace {

// Text that does not read as a number, or has a fraction, counts as 0: "120" gives 120, while
// "12.5" gives 0 because its floor is 12.
std::int32_t NumberField(const std::string& record, const char* name) {
    long double value = 0;
    const std::string text = RecordField(record, name);
    if (!ReadNumber(text, value) || value != std::floor(value)) return 0;
    return static_cast<std::int32_t>(value);
}

// The position in the names array is the stored number, so reordering an array changes what saved
// panels mean. Setting "raised" stores 2 in a bevel; an unknown name leaves the field as it was.
// Reading a number outside the array answers empty text.
template <std::size_t N>
void NamedNumber(const char* const (&names)[N], std::int32_t& field, bool set, const std::string& valueText,
                 TItemAnswer& answer) {
    if (!set) {
        answer.Text = field >= 0 && field < static_cast<std::int32_t>(N) ? names[field] : "";
        return;
    }
    for (std::size_t i = 0; i < N; ++i)
        if (SameTextAscii(valueText, names[i])) field = static_cast<std::int32_t>(i);
}

} // namespace

std::vector<TStatusPanel> LoadPanelsFromString(const std::string& text) {
    std::vector<TStatusPanel> panels;
    // All four members are given here, so the defaults in TStatusPanel, such as the width of 50,
    // do not apply to loaded panels.
    for (const std::string& record : SplitRecords(text))
        panels.push_back({RecordField(record, "text"), NumberField(record, "width"),
                          NumberField(record, "bevel"), NumberField(record, "alignment")});
    return panels;
}

std::string ExportPanelsToString(const std::vector<TStatusPanel>& panels) {
    std::string text;
    for (const TStatusPanel& panel : panels) {
        TRecordWriter record;
        record.Field("text", panel.Text);
        record.Field("width", std::to_string(panel.Width));
        record.Field("bevel", std::to_string(panel.Bevel));
        record.Field("alignment", std::to_string(panel.Alignment));
        text += record.Close();
    }
    return text;
}

TItemAnswer StatusPanelProperty(std::vector<TStatusPanel>& panels, int index, const std::string& property,
                                bool set, long double value, const std::string& valueText) {
    if (index < 0 || index >= static_cast<int>(panels.size())) return {};
    TStatusPanel& panel = panels[static_cast<std::size_t>(index)];
    TItemAnswer answer = TItemAnswer::FoundWith(value, valueText);
    if (SameTextAscii(property, "alignment")) {
        NamedNumber(kPanelAlignmentNames, panel.Alignment, set, valueText, answer);
    } else if (SameTextAscii(property, "bevel")) {
        NamedNumber(kBevelNames, panel.Bevel, set, valueText, answer);
    } else if (SameTextAscii(property, "text")) {
        answer.TextField(panel.Text, set, valueText);
    } else if (SameTextAscii(property, "width")) {
        // Halves round away from zero, so a width of 2.5 is stored as 3.
        if (set)
            panel.Width = static_cast<std::int32_t>(std::lround(value));
        else
            answer.Number = panel.Width, answer.Text.clear();
    } else {
        answer.Message = "'" + property + "': " + GetLangText(9743);
    }
    return answer;
}

} // namespace kq::gui
