#pragma once
// The pages of the atom editor as the modeller edits them: every field of an atom in the form its
// control shows, read from an atom (LoadAtomPages) and written back in a fixed order
// (ApplyAtomPages). The model tree window shows and edits these; the atom changes only on apply.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/services/view_types.h"
#include "kernel/atoms/atom.h"

namespace kq {

class TInterpreter;
class TSimulator;

inline constexpr int kEditorSlotCount = 15;
inline constexpr int kOnInitSlot = 15;

// One trigger slot: its code as edited and the inherited code shown beside it.
struct TEditorSlot {
    std::string Lines;
    std::string InheritedText;
    bool Modified = false;
    bool HasInherited = false;

    bool operator==(const TEditorSlot&) const = default;
};

// One row of the attribute grid: name, value text ("" inherited, "=..." expression), the inherited
// mark ("Y", "x" when there is nothing to inherit from, or "") and the shared mark ("Y" or "").
struct TEditorAttributeRow {
    std::string Name;
    std::string Value;
    std::string InheritedMark;
    std::string SharedMark;

    bool operator==(const TEditorAttributeRow&) const = default;
};

// One channel row: category name and channel name.
struct TEditorChannelRow {
    std::string Category;
    std::string Name;

    bool operator==(const TEditorChannelRow&) const = default;
};

// The draw-flag bits that have a check box on the 2D and 3D pages; bit 9 has none.
inline constexpr std::uint32_t kEditorDrawFlagBits = 0x7FDFFu;

struct TAtomPages {
    // Atom page.
    std::string Name;
    std::int32_t ID = 0;
    std::string MotherName; // "BaseClass" without a mother
    std::string TreeIconSource;
    bool HasAttachedFile = false;
    std::string AttachedFileName;
    std::string Version;
    std::int32_t Layer = 1;
    // Events and Editor pages.
    std::array<TEditorSlot, kEditorSlotCount> Slots;
    int CurrentSlot = 1;
    // Attributes page.
    std::vector<TEditorAttributeRow> Attributes;
    // Table page: TableRows x TableCols data cells (0 = no table); Cells[row][col] of rows and
    // columns 0 .. the count. Only the cells in Edited are written back: a cell the model changed
    // while the page showed it keeps the new value, and a text that reads as a number stays a text.
    int TableRows = 0;
    int TableCols = 0;
    std::vector<std::vector<std::string>> Cells;
    std::set<std::pair<int, int>> Edited; // (row, col)
    // 2D and 3D pages.
    std::int32_t Icon = 0;
    TColor3f Color;
    std::uint32_t DrawFlags = 0; // the check boxes
    bool NoIconRotation = false;
    RResourceIDs Models3D, Materials, Textures, Sounds;
    // Spatial page: rows location, size, speed, translation; columns X, Y, Z. Rotations: row 0 the
    // angles, row 1 the speeds; column 0 around self, 1 around the container; degrees.
    std::array<std::array<std::string, 3>, 4> Dimensions;
    std::array<std::array<std::string, 2>, 2> Rotations;
    bool LockPosition = false;
    bool LockSize = false;
    // Channels page.
    std::string ChannelsIn, ChannelsOut;
    std::string InMin, InMax, OutMin, OutMax;
    std::vector<TEditorChannelRow> Inputs, Outputs;
    // Information page: the lines of the atom's Info, separated by '\n'.
    std::string Info;

    // Sets a table cell as typed, marking it edited.
    void EditCell(int row, int col, const std::string& text);
    // The table page's size fields: both whole numbers and not 0 size the grid (emptied when the table
    // had no cells before); 0 in either removes the table. False, changing nothing, for other texts
    // and for a size beyond the option Table Cells (reported).
    bool SetTableSize(const std::string& rows, const std::string& cols);
    // The attribute count field: rows added with value "0", rows beyond Count dropped.
    void SetAttributeCount(int count);
    // A channel count typed into its field is 0..255; anything else becomes "0".
    static std::string ChannelCountText(const std::string& text);

    bool operator==(const TAtomPages&) const = default;
};

// The channel categories by index; a text not in the list counts as 0.
const std::vector<std::string>& ChannelCategoryNames();

// The Information page shows the lines of an atom's Info (broken at CR LF, LF or CR; a break at the
// very end starts no further line) and makes the Info of what it shows by ending every line with CR.
std::string InfoPageText(std::string_view info);
std::string InfoOfPageText(std::string_view text);

// The pages of Atom at the simulator's clock. Modified marks start cleared: they belong to this atom.
void LoadAtomPages(const TAtom& atom, double time, TAtomPages& pages);

// Writes Pages into Atom in the editor's order: table size and edited cells, slot texts, icon, info,
// colour, name, tree icon text, version, channel counts and ranges, location, size, speed,
// translation, rotations, attributes, modified slots (compiled; OnInit kept as text), channel names
// and categories, draw flags (bit 9 kept), attached file, locks, resources and layer. Pages that
// hold what the atom holds change nothing of the model's change count.
void ApplyAtomPages(TSimulator& simulator, TInterpreter& interpreter, TAtom& atom, TAtomPages& pages);

} // namespace kq
