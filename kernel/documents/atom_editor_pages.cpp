/*
 * Turns an atom into editable page texts and writes the edited pages back. LoadAtomPages fills a
 * TAtomPages from the atom at a given time, the TAtomPages methods change only that copy, and
 * ApplyAtomPages brings it into the atom. The marks in Edited and in the slots' Modified tell the
 * write which cells and slots to touch. Before writing, the apply compares the pages with freshly
 * loaded ones to decide whether the model changed. Counts and sizes are written ahead of the rows
 * and cells that depend on them.
 */
#include "kernel/documents/atom_editor_pages.h"

#include <algorithm>
#include <limits>
#include <numbers>

#include "kernel/base/general_routines.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"
#include "kernel/script/interpreter.h"
#include "kernel/settings/preferences_routines.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/atoms/matrix.h"
#include "kernel/atoms/model_changes.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
constexpr int kMaxChannels = 255;

std::string Shortest(double value) {
    return FormatShortest(value);
}

// A text that is a whole number; false otherwise.
bool WholeNumber(const std::string& text, long long& value) {
    long double number = 0;
    // The cast to long long drops the fraction, so only a whole number equals its own cast: "12"
    // passes, "2.5" gives 2 and fails. Negative whole numbers pass too, so each caller bounds the
    // value itself.
    if (text.empty() || !ReadValue(text, number) || number != static_cast<long double>(static_cast<long long>(number)))
        return false;
    value = static_cast<long long>(number);
    return true;
}

// A channel count or range as the atom holds it: a whole number, held to 0 .. 65535; 0 for any other
// text. Only a count typed into its field is kept to 0 .. 255 (ChannelCountText): a script may give
// an atom more channels or a wider range, and pages that show them must write them back unchanged.
std::uint16_t ChannelNumber(const std::string& text) {
    long long value = 0;
    if (!WholeNumber(text, value)) return 0;
    // Held to the limits before the cast, which would otherwise wrap: "70000" gives 65535 instead
    // of 4464, and "-4" gives 0.
    return static_cast<std::uint16_t>(std::clamp<long long>(value, 0, std::numeric_limits<std::uint16_t>::max()));
}

void LoadAttributes(const TAtom& atom, TAtomPages& pages) {
    pages.Attributes.clear();
    for (std::size_t i = 0; i < atom.Attributes.size(); ++i) {
        const TAttribute& attribute = *atom.Attributes[i];
        TEditorAttributeRow row;
        row.Name = attribute.Name;
        // The order of the tests matters: an inherited attribute shows an empty value whatever
        // else it holds, and an expression is told from a plain text by its compiled Code, since
        // both keep their characters in Expr.Text. The "=" put in front is what ApplyAttributes
        // strips before compiling.
        if (attribute.Inherited)
            row.Value.clear();
        else if (attribute.Expr.Code != nullptr)
            row.Value = "=" + attribute.Expr.Text;
        else if (!attribute.IsNumber)
            row.Value = attribute.Expr.Text;
        else
            row.Value = Shortest(attribute.Value);
        // Attributes are matched with the mother's by index, not by name. For i = 2, a mother with
        // 2 attributes gives "x" and one with 3 gives "Y".
        if (attribute.Inherited)
            row.InheritedMark =
                atom.Mother == nullptr || atom.Mother->Attributes.size() < i + 1 ? "x" : "Y";
        row.SharedMark = attribute.Shared ? "Y" : "";
        pages.Attributes.push_back(std::move(row));
    }
}

void LoadTable(const TAtom& atom, TAtomPages& pages) {
    pages.Edited.clear();
    pages.Cells.clear();
    const TMatrix* table = atom.Table.get();
    if (table == nullptr || table->RowCount() == 0 || table->ColCount() == 0) {
        pages.TableRows = pages.TableCols = 0;
        return;
    }
    // Row 0 and column 0 of the matrix are not counted as data: a matrix of 4 rows and 3 columns
    // shows as 3 x 2, while Cells holds all 4 x 3 texts.
    pages.TableRows = table->RowCount() - 1;
    pages.TableCols = table->ColCount() - 1;
    pages.Cells.assign(static_cast<std::size_t>(table->RowCount()),
                       std::vector<std::string>(static_cast<std::size_t>(table->ColCount())));
    for (int row = 0; row < table->RowCount(); ++row)
        for (int col = 0; col < table->ColCount(); ++col)
            pages.Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = table->GetCell(col, row);
}

void LoadChannels(const TAtom& atom, TAtomPages& pages) {
    pages.ChannelsIn = std::to_string(atom.InputChannels);
    pages.ChannelsOut = std::to_string(atom.OutputChannels);
    pages.InMin = std::to_string(atom.MinInputs);
    pages.InMax = std::to_string(atom.MaxInputs);
    pages.OutMin = std::to_string(atom.MinOutputs);
    pages.OutMax = std::to_string(atom.MaxOutputs);
    const std::vector<std::string>& categories = ChannelCategoryNames();
    auto category = [&categories](std::uint8_t style) {
        return style < categories.size() ? categories[style] : categories[0];
    };
    pages.Inputs.clear();
    pages.Outputs.clear();
    // One pair carries input n and output n together, so Channels must hold at least the larger of
    // the two counts. With 2 inputs and 1 output, the second pair yields an input row only.
    for (int n = 0; n < atom.InputChannels; ++n) {
        const qchan& pair = atom.Channels[static_cast<std::size_t>(n)];
        pages.Inputs.push_back({category(pair.InStyle), pair.InName});
    }
    for (int n = 0; n < atom.OutputChannels; ++n) {
        const qchan& pair = atom.Channels[static_cast<std::size_t>(n)];
        pages.Outputs.push_back({category(pair.OutStyle), pair.OutName});
    }
}

void LoadSpatial(const TAtom& atom, double time, TAtomPages& pages) {
    const Vector3d location = TAtomHandler::LocationAt(atom, time);
    // ApplySpatial reads these rows by number, so both must keep the same order.
    const Vector3d rows[] = {location, atom.Size, atom.Speed, atom.Translation};
    for (std::size_t r = 0; r < 4; ++r)
        pages.Dimensions[r] = {Shortest(rows[r].X), Shortest(rows[r].Y), Shortest(rows[r].Z)};
    pages.Rotations[0] = {Shortest(TAtomHandler::RotationAsAt(atom, time) * kDegreesPerRadian),
                          Shortest(TAtomHandler::RotationAcAt(atom, time) * kDegreesPerRadian)};
    pages.Rotations[1] = {Shortest(atom.RotationSpeedAs * kDegreesPerRadian),
                          Shortest(atom.RotationSpeedAc * kDegreesPerRadian)};
    pages.LockPosition = atom.LockPosition;
    pages.LockSize = atom.LockSize;
}

void LoadSlots(const TAtom& atom, TAtomPages& pages) {
    for (int slot = 1; slot <= kEditorSlotCount; ++slot) {
        TEditorSlot& edited = pages.Slots[static_cast<std::size_t>(slot - 1)];
        // The modified mark goes with the atom it was set for: kept for the window's life, it would
        // compile the same slot of every atom shown later, reporting compile errors and changing
        // the model for atoms the modeller never edited.
        edited = TEditorSlot{};
        edited.Lines = atom.Trigger(slot).Text;
        // OnInit gets no lookup of inherited code; its HasInherited stays false from the reset
        // above.
        if (slot != kOnInitSlot) edited.HasInherited = InheritedCode(atom, slot, edited.InheritedText);
    }
}

// The attribute rows: a changed count first, then each row's name, kind and shared mark.
void ApplyAttributes(TSimulator& simulator, TInterpreter& interpreter, TAtom& atom, const TAtomPages& pages) {
    if (pages.Attributes.size() != atom.Attributes.size())
        simulator.Handler.SetAttributeCount(atom, static_cast<std::uint16_t>(pages.Attributes.size()), "");
    for (std::size_t i = 0; i < pages.Attributes.size() && i < atom.Attributes.size(); ++i) {
        const TEditorAttributeRow& row = pages.Attributes[i];
        TAttribute& attribute = *atom.Attributes[i];
        attribute.Name = row.Name;
        // Each row is rebuilt from a plain number 0 without an expression, so the branches below
        // set only what differs. The old expression is freed before its pointer is dropped, as the
        // pointer is the only hold on it here.
        FreeExprNode(attribute.Expr.Code);
        attribute.Expr.Code = nullptr;
        attribute.Expr.Text.clear();
        attribute.Inherited = false;
        attribute.IsNumber = true;
        attribute.Value = 0;
        long double number = 0;
        // The empty text is tested first because front() below needs a character. Without a mother
        // an empty value leaves the number 0. Otherwise "3.5" becomes a number, "=a+1" is compiled
        // as "a+1", and "red" is kept as a text.
        if (row.Value.empty()) {
            attribute.Inherited = atom.Mother != nullptr;
        } else if (ReadValue(row.Value, number)) {
            attribute.Value = static_cast<double>(number);
        } else if (row.Value.front() == '=') {
            attribute.IsNumber = false;
            interpreter.CompileExpression(row.Value.substr(1), &atom, attribute.Expr);
        } else {
            attribute.IsNumber = false;
            attribute.Expr.Text = row.Value;
        }
        attribute.Shared = row.SharedMark == "Y";
    }
}

void ApplyChannelRows(TAtom& atom, const TAtomPages& pages) {
    // Rows beyond the atom's channel count are ignored, and channels without a row keep their name
    // and category: 3 rows for 2 channels write rows 0 and 1.
    for (std::size_t n = 0; n < pages.Inputs.size() && n < atom.InputChannels; ++n) {
        atom.Channels[n].InName = pages.Inputs[n].Name;
        atom.Channels[n].InStyle = static_cast<std::uint8_t>(AtomCategoryIndex(pages.Inputs[n].Category));
    }
    for (std::size_t n = 0; n < pages.Outputs.size() && n < atom.OutputChannels; ++n) {
        atom.Channels[n].OutName = pages.Outputs[n].Name;
        atom.Channels[n].OutStyle = static_cast<std::uint8_t>(AtomCategoryIndex(pages.Outputs[n].Category));
    }
}

void ApplySpatial(TAtom& atom, const TAtomPages& pages, double time) {
    auto cell = [&pages](std::size_t row, std::size_t col) {
        return static_cast<double>(StrToFloatOrZero(pages.Dimensions[row][col]));
    };
    TAtomHandler::SetLocation(atom, cell(0, 0), cell(0, 1), cell(0, 2), time);
    TAtomHandler::SetSize(atom, cell(1, 0), cell(1, 1), cell(1, 2));
    TAtomHandler::SetSpeed(atom, cell(2, 0), cell(2, 1), cell(2, 2), time);
    TAtomHandler::SetTranslation(atom, cell(3, 0), cell(3, 1), cell(3, 2));
    auto rotation = [&pages](std::size_t row, std::size_t col) {
        return static_cast<double>(StrToFloatOrZero(pages.Rotations[row][col]));
    };
    TAtomHandler::SetRotation(atom, false, rotation(0, 0), time);
    TAtomHandler::SetRotation(atom, true, rotation(0, 1), time);
    TAtomHandler::SetRotationSpeed(atom, false, rotation(1, 0), time);
    TAtomHandler::SetRotationSpeed(atom, true, rotation(1, 1), time);
}

} // namespace

const std::vector<std::string>& ChannelCategoryNames() {
    // The place in this list is the style number a channel stores, so 3 shows as "Money".
    // Reordering the names or inserting one before the end would change the category shown for
    // channels that already exist.
    static const std::vector<std::string> names{"General", "Information", "Things", "Money",
                                                "People",  "Special",     "Invisible"};
    return names;
}

void TAtomPages::EditCell(int row, int col, const std::string& text) {
    if (row < 0 || col < 0 || row >= static_cast<int>(Cells.size()) ||
        col >= static_cast<int>(Cells[static_cast<std::size_t>(row)].size()))
        return;
    Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = text;
    Edited.insert({row, col});
}

bool TAtomPages::SetTableSize(const std::string& rowsText, const std::string& colsText) {
    long long rows = 0;
    long long cols = 0;
    if (!WholeNumber(rowsText, rows) || !WholeNumber(colsText, cols)) return false;
    if (rows <= 0 || cols <= 0) {
        TableRows = TableCols = 0;
        Cells.clear();
        Edited.clear();
        return true;
    }
    if (!TAtomHandler::TableSizeFits(static_cast<long double>(rows), static_cast<long double>(cols))) return false;
    // Taken before TableRows and TableCols change. Growing or shrinking an existing table keeps
    // the texts that still fit; a table made from none starts with blank cells and no edit marks.
    const bool hadCells = TableRows > 0 && TableCols > 0;
    Cells.resize(static_cast<std::size_t>(rows + 1));
    for (std::vector<std::string>& row : Cells)
        row.resize(static_cast<std::size_t>(cols + 1));
    if (!hadCells) {
        for (std::vector<std::string>& row : Cells)
            std::fill(row.begin(), row.end(), std::string());
        Edited.clear();
    }
    // Marks of cells that were cut off go too. Indexes run up to the count itself, so shrinking to
    // 3 rows keeps an edit in row 3 and drops one in row 4. A mark left behind would, after the
    // table grew again, write the blank new cell over the atom's value.
    std::erase_if(Edited, [rows, cols](const std::pair<int, int>& cell) { return cell.first > rows || cell.second > cols; });
    TableRows = static_cast<int>(rows);
    TableCols = static_cast<int>(cols);
    return true;
}

void TAtomPages::SetAttributeCount(int count) {
    count = std::max(count, 0);
    // New rows are added here and not by the resize below, which would give them an empty value
    // that ApplyAttributes takes as inherited. After this loop the resize can only shorten the
    // list.
    while (static_cast<int>(Attributes.size()) < count)
        Attributes.push_back({"", "0", "", ""});
    Attributes.resize(static_cast<std::size_t>(count));
}

std::string TAtomPages::ChannelCountText(const std::string& text) {
    long long value = 0;
    // A count out of range is not held to the nearest limit: "255" stays, while "256" and "-1"
    // both become "0".
    return WholeNumber(text, value) && value >= 0 && value <= kMaxChannels ? std::to_string(value) : "0";
}

std::string InfoPageText(std::string_view info) {
    const std::vector<std::string_view> lines = SplitLines(info);
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The break goes before each line but the first, so "a", CR LF, "b", CR becomes "a", LF,
        // "b" with no break at the end.
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

std::string InfoOfPageText(std::string_view text) {
    // An empty page gives an empty Info; without this test it would become a single CR.
    if (text.empty()) return {};
    std::string info(text);
    std::replace(info.begin(), info.end(), '\n', '\r');
    return info + '\r';
}

// Replaces every field except CurrentSlot, so the editor stays on the same slot when another atom
// is loaded.
void LoadAtomPages(const TAtom& atom, double time, TAtomPages& pages) {
    pages.Name = atom.Name;
    pages.ID = atom.ID;
    pages.MotherName = atom.Mother != nullptr ? atom.Mother->Name : "BaseClass";
    pages.TreeIconSource = atom.Rare().TreeIconSource;
    pages.HasAttachedFile = atom.HasAttachedFile;
    pages.AttachedFileName = atom.Rare().AttachedFileName;
    pages.Version = Shortest(atom.Version);
    pages.Layer = atom.Layer;
    LoadSlots(atom, pages);
    LoadAttributes(atom, pages);
    LoadTable(atom, pages);
    pages.Icon = atom.Icon;
    pages.Color = atom.Color;
    pages.DrawFlags = atom.DrawFlags & kEditorDrawFlagBits;
    pages.NoIconRotation = atom.NoIconRotation;
    pages.Models3D = atom.Rare().Models3D;
    pages.Materials = atom.Materials;
    pages.Textures = atom.Rare().Textures;
    pages.Sounds = atom.Rare().Sounds;
    LoadSpatial(atom, time, pages);
    LoadChannels(atom, pages);
    pages.Info = InfoPageText(atom.Rare().Info);
}

namespace {

void WriteAtomPages(TSimulator& simulator, TInterpreter& interpreter, TAtom& atom, const TAtomPages& pages) {
    const double time = simulator.Time;
    // The size comes first so that edits in added rows and columns find their cells.
    simulator.Handler.SetTableSize(atom, pages.TableRows, pages.TableCols);
    // Only the cells the modeller edited are written, as typed: a value the model wrote since the
    // page was loaded stays, and a text such as "007" is not turned into a number by a mere apply.
    if (TMatrix* table = atom.Table.get())
        for (const auto& [row, col] : pages.Edited)
            if (table->InRange(col, row))
                table->SetCell(col, row, pages.Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]);
    atom.Icon = pages.Icon;
    // An information text the modeller left as it was keeps its characters, whatever its line
    // breaks: one set by a script or read from a file need not end its lines with CR.
    if (pages.Info != InfoPageText(atom.Rare().Info)) SetRareText(atom, &TAtomRare::Info, InfoOfPageText(pages.Info));
    atom.Color = pages.Color;
    RenameAtom(atom, pages.Name);
    // A source the modeller changed is read as the editor reads it, a file name or script.
    if (pages.TreeIconSource != atom.Rare().TreeIconSource) SetTreeIconSource(atom, pages.TreeIconSource, false);
    long double version = 0;
    if (ReadValue(pages.Version, version)) atom.Version = static_cast<double>(version);
    const std::uint16_t inputs = ChannelNumber(pages.ChannelsIn);
    const std::uint16_t outputs = ChannelNumber(pages.ChannelsOut);
    // The counts are settled before ApplyChannelRows runs, which writes only as many rows as the
    // atom has channels by then.
    if (inputs != atom.InputChannels || outputs != atom.OutputChannels) SetChannelCount(atom, inputs, outputs);
    SetChannelRanges(atom, ChannelNumber(pages.InMin), ChannelNumber(pages.InMax), ChannelNumber(pages.OutMin),
                     ChannelNumber(pages.OutMax));
    ApplySpatial(atom, pages, time);
    // Attributes are in place before the slots are compiled, because the compiler is handed this
    // atom and should meet its new attribute names.
    ApplyAttributes(simulator, interpreter, atom, pages);
    for (int slot = 1; slot <= kEditorSlotCount; ++slot) {
        const TEditorSlot& edited = pages.Slots[static_cast<std::size_t>(slot - 1)];
        // A slot without the mark is neither rewritten nor compiled again.
        if (!edited.Modified) continue;
        if (slot == kOnInitSlot)
            atom.EditTrigger(slot).Text = edited.Lines;
        else
            interpreter.CompileExpression(edited.Lines, &atom, atom.EditTrigger(slot));
    }
    ApplyChannelRows(atom, pages);
    // Bits without a check box (bit 9, snap to grid) keep what a script set: the modeller cannot
    // see them here, so an apply must not clear them.
    atom.DrawFlags = (pages.DrawFlags & kEditorDrawFlagBits) | (atom.DrawFlags & ~kEditorDrawFlagBits);
    atom.HasAttachedFile = pages.HasAttachedFile;
    SetRareText(atom, &TAtomRare::AttachedFileName, pages.AttachedFileName);
    atom.LockPosition = pages.LockPosition;
    atom.LockSize = pages.LockSize;
    atom.NoIconRotation = pages.NoIconRotation;
    atom.Materials = pages.Materials;
    // Testing the atom's own list as well lets an emptied page clear it. When both lists are
    // empty, EditRare is not called at all.
    if (!pages.Models3D.empty() || !atom.Rare().Models3D.empty()) atom.EditRare().Models3D = pages.Models3D;
    if (!pages.Textures.empty() || !atom.Rare().Textures.empty()) atom.EditRare().Textures = pages.Textures;
    if (!pages.Sounds.empty() || !atom.Rare().Sounds.empty()) atom.EditRare().Sounds = pages.Sounds;
    atom.Layer = pages.Layer;
}

// Pages hold what the atom holds when they differ from its freshly loaded pages only in the marks of
// editing: the current slot, the edited cells and the modified slots.
bool HoldWhatTheAtomHolds(const TAtom& atom, double time, const TAtomPages& pages) {
    // The comparison is by the texts shown, not by their meaning: a version typed as "1.0" over
    // "1" counts as a difference.
    TAtomPages loaded;
    LoadAtomPages(atom, time, loaded);
    // The editing marks are copied over so that they cannot cause a difference themselves: a cell
    // edited and then typed back to its old text counts as unchanged.
    loaded.CurrentSlot = pages.CurrentSlot;
    loaded.Edited = pages.Edited;
    for (std::size_t slot = 0; slot < loaded.Slots.size(); ++slot)
        loaded.Slots[slot].Modified = pages.Slots[slot].Modified;
    return loaded == pages;
}

} // namespace

// The marks in Pages are not cleared here, so a second apply writes the same cells and compiles
// the same slots again; LoadAtomPages resets them.
void ApplyAtomPages(TSimulator& simulator, TInterpreter& interpreter, TAtom& atom, TAtomPages& pages) {
    const double time = simulator.Time;
    // Decided before the write, since afterwards the atom would already hold what the pages hold.
    const bool change = !HoldWhatTheAtomHolds(atom, time, pages);
    {
        // The inner block ends the hold before NoteModelChange is called, so a changed atom is
        // noted once, after all its fields are written.
        TModelChangesHeld held;
        WriteAtomPages(simulator, interpreter, atom, pages);
    }
    if (change) NoteModelChange();
}

} // namespace kq
