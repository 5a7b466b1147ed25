#pragma once
// The panels of a run-time status bar: read from and written to the panels text, and reached by
// index from scripts.

#include <cstdint>
#include <string>
#include <vector>

#include "guibuilder/core/instances/menu_model.h"

namespace kq::gui {

struct TStatusPanel {
    std::string Text;
    std::int32_t Width = 50;
    std::int32_t Bevel = 1;     // 0 None, 1 Lowered, 2 Raised
    std::int32_t Alignment = 0; // 0 LeftJustify, 1 RightJustify, 2 Center
};

inline constexpr const char* kBevelNames[] = {"None", "Lowered", "Raised"};
inline constexpr const char* kPanelAlignmentNames[] = {"LeftJustify", "RightJustify", "Center"};

std::vector<TStatusPanel> LoadPanelsFromString(const std::string& text);
std::string ExportPanelsToString(const std::vector<TStatusPanel>& panels);
// Property (ASCII case ignored) of panel Index; not found when Index is out of range.
TItemAnswer StatusPanelProperty(std::vector<TStatusPanel>& panels, int index, const std::string& property,
                                bool set, long double value, const std::string& valueText);

} // namespace kq::gui
