#pragma once
// TAtomHandler: the roots of the atom trees, the atom context of running code, the atom counter, and
// the services that change atoms' records: disposal, renumbering, attributes, tables and the
// attached file. The simulator owns the one instance.

#include <cstdint>
#include <string>
#include <string_view>
#include <span>
#include <vector>

#include "kernel/atoms/atom.h"

namespace kq {

// What disposal asks of the event list (event_list.h implements it), which lies above the atoms: the
// disposed atom's pending events and waiting statements go with it.
class TAtomEvents {
public:
    virtual void ForgetAtom(const TAtom& atom) = 0;

protected:
    ~TAtomEvents() = default;
};

class TAtomHandler {
public:
    TAtom* MainRoot = nullptr;       // "main", root of the model tree
    TAtom* LibraryRoot = nullptr;    // the library atom
    TAtom* ModelAtom = nullptr;      // "Model"; run-until marker events are scheduled on it
    TAtom* ClipRoot = nullptr;       // "clip", root of the clipboard tree
    TAtom* CurrentAtom = nullptr;    // c: the atom whose code runs
    TAtom* Involved = nullptr;       // i: the atom involved in the running trigger
    TAtom* LastAtom = nullptr;       // a: the atom last referred to
    TAtom* GlobalKeptAtom = nullptr; // s
    TAtom* RouteFrom = nullptr;      // the two atoms of a route hop while its cost expression runs
    TAtom* RouteTo = nullptr;
    std::int32_t Count = 0; // last atom number handed out

    TAtomHandler() = default;
    TAtomHandler(const TAtomHandler&) = delete;
    TAtomHandler& operator=(const TAtomHandler&) = delete;
    // Disposes the trees of the main root and the clipboard root.
    ~TAtomHandler();

    // The event list whose events and waiting statements disposal removes along with their atom.
    void AttachEventList(TAtomEvents* events) { Events_ = events; }

    // Atom pointers kept elsewhere (the simulator's running atom, saved contexts) that disposal sets
    // to nullptr when they refer to the disposed atom; a group of them side by side is watched as one.
    // A group must be unwatched before it goes. Groups are watched by scopes, so the group that goes
    // is nearly always the last one watched.
    void WatchAtomSlots(std::span<TAtom*> group) { WatchedSlots_.push_back(group); }
    void UnwatchAtomSlots(std::span<TAtom*> group) {
        if (!WatchedSlots_.empty() && WatchedSlots_.back().data() == group.data())
            WatchedSlots_.pop_back();
        else
            UnwatchEarlierSlots(group);
    }
    void WatchAtomSlot(TAtom*& slot) { WatchAtomSlots({&slot, 1}); }
    void UnwatchAtomSlot(TAtom*& slot) { UnwatchAtomSlots({&slot, 1}); }

    // Frees one atom; the caller has unlinked it from its container already. While code runs on the
    // atom (TAtomRunGuard) its memory stays until that code has finished.
    void DisposeAtom(TAtom* atom);

    // Unlinks and disposes Root with its whole sub-tree, contents before their container.
    void DisposeTree(TAtom* root);

    // New IDs Count + 1, Count + 2, ... for Atom and its sub-tree in pre-order; the last one given.
    std::int32_t RenumberTree(TAtom* atom);

    // Attributes.
    void SetAttributeCount(TAtom& atom, std::uint16_t count, std::string_view defaultName);
    bool SetAttributeName(TAtom& atom, int index, std::string_view name);
    void ClearAttributes(TAtom& atom);

    // Table: (Rows + 1) x (Cols + 1) cells, row 0 and column 0 holding headers. Rows or Cols 0 frees
    // the table; otherwise it is made when missing and sized, and every empty header of rows 1 .. Rows
    // and columns 1 .. Cols gets its number.
    // Rows by Cols data cells, each count rounded; 0 in either removes the table. A negative count or
    // more cells than the option Table Cells allows is reported and leaves the table as it was.
    bool SetTableSize(TAtom& atom, long double rows, long double cols);
    // Whether a table of Rows by Cols data cells is allowed; one that is not is reported (text 3782).
    static bool TableSizeFits(long double rows, long double cols);
    // Table exists and the cell lies inside it.
    static bool CellInRange(const TMatrix* table, std::int32_t row, std::int32_t col);
    // Writes Text, or Number in its shortest form when Text is empty; false, with nothing written,
    // when the atom has no table or the cell is outside it.
    bool SetCell(TAtom& atom, std::int32_t row, std::string_view text, double number, std::int32_t col);
    // The cell's text; empty when the atom has no table or the cell is outside it.
    std::string GetCell(const TAtom& atom, std::int32_t row, std::int32_t col) const;
    // Column Col gets Width and, row by row, the lines of Lines (line breaks CR LF, LF or CR); a line
    // of one blank empties its cell. Fewer lines than rows: the rows covered are written, then
    // std::out_of_range (the list's index error) is thrown.
    void SetTableColumn(TAtom& atom, std::int32_t col, std::string_view lines, std::int32_t width);

    // Attached file.
    // IsExpression: the name is script text to evaluate at every open.
    void SetAttachedFileName(TAtom& atom, std::string_view fileName, bool isExpression = false);

    // Motion (atom_motion.cpp). An atom's Location, Speed and angles hold at its Stamp; the readers
    // give the values at time T, and the setters first bring the stored state up to T.
    static Vector3d LocationAt(const TAtom& atom, double t);
    static Vector3d SpeedAt(const TAtom& atom, double t);
    static double XLocAt(const TAtom& atom, double t) { return LocationAt(atom, t).X; }
    static double YLocAt(const TAtom& atom, double t) { return LocationAt(atom, t).Y; }
    static double ZLocAt(const TAtom& atom, double t) { return LocationAt(atom, t).Z; }
    static double XSpeedAt(const TAtom& atom, double t) { return SpeedAt(atom, t).X; }
    static double YSpeedAt(const TAtom& atom, double t) { return SpeedAt(atom, t).Y; }
    static double ZSpeedAt(const TAtom& atom, double t) { return SpeedAt(atom, t).Z; }
    // Radians; a result of 1e40 or more reads as 0.
    static double RotationAcAt(const TAtom& atom, double t);
    static double RotationAsAt(const TAtom& atom, double t);
    static void UpdateMotion(TAtom& atom, double t);
    // Both return Moving.
    static bool SetSpeed(TAtom& atom, double x, double y, double z, double t);
    static bool SetSpeedChange(TAtom& atom, double x, double y, double z, double t);
    // The location setters fire the atom's kind-1 event binding: SetLocation and SetTranslation when
    // the value changes, ShiftLocation always.
    static void SetLocation(TAtom& atom, double x, double y, double z, double t);
    static void ShiftLocation(TAtom& atom, double dx, double dy, double dz, double t);
    static void SetTranslation(TAtom& atom, double x, double y, double z);
    static void SetSize(TAtom& atom, double x, double y, double z);
    // IsAc: the turn about the container's origin, else about the atom's own. SetRotation fires the
    // kind-2 event binding.
    static void SetRotation(TAtom& atom, bool isAc, double degrees, double t);
    static void SetRotationSpeed(TAtom& atom, bool isAc, double degreesPerTimeUnit, double t);
    // Point P of the atom's own frame in its container's frame.
    static Vector3d LocalToParent(const TAtom& atom, const Vector3d& p, double t);
    // The atom's origin in the frame of UpTo (in the root's parent frame when UpTo is not an ancestor).
    static Vector3d AbsoluteLocation(const TAtom& atom, const TAtom* upTo, double t);
    double AtomDistance(const TAtom& a, const TAtom& b, double t) const;
    // The trip planners: set Speed and SpeedChange for the present phase of a trip to (X, Y, Z) and
    // gTravelEventCode, and return the time until the caller must plan again (1e41 when the maximum
    // speed is 0). TravelTo cuts a speed above MaxSpeed at once; MovingTo brakes it down.
    static double TravelTo(TAtom& atom, bool turnToDirection, double x, double y, double z, double maxSpeed,
                           double endSpeed, double accel, double decel, double t);
    static double MovingTo(TAtom& atom, bool turnToDirection, double x, double y, double z, double maxSpeed,
                           double endSpeed, double accel, double decel, double t);

private:
    void UnwatchEarlierSlots(std::span<TAtom*> group);
    void ClearReferencesTo(const TAtom& atom);
    static void NotifyDestroyed(TAtom& atom);

    TAtomEvents* Events_ = nullptr;
    std::vector<std::span<TAtom*>> WatchedSlots_;
};

} // namespace kq
