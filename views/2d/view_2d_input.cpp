// The 2D view's input: hit tests over atoms, handles and channel zones, the drag modes of the mouse,
// the wheel, the keys and drops.

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"
#include "kernel/script/text_slots.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/simulation/simulator.h"
#include "views/gl/desktop.h"
#include "views/gl/full_screen_window.h"
#include "views/2d/view_2d.h"
#include "views/2d/view_2d_window.h"

namespace kq {

namespace {

// The values are Windows virtual-key codes, not Qt::Key values; KeyDown compares its key argument
// with them directly.
enum : int {
    kKeyEscape = 0x1B,
    kKeySpace = 0x20,
    kKeyLeft = 0x25,
    kKeyUp = 0x26,
    kKeyRight = 0x27,
    kKeyDown = 0x28,
    kKeyApps = 0x5D,
    kKeyAdd = 0x6B,
    kKeySubtract = 0x6D,
    kKeyOemPlus = 0xBB, // the key left of backspace: "=" and, with Shift, "+"
};


// The nearest multiple of the grid, with halves going away from zero: on a grid of 10, 25 gives 30
// and -25 gives -30. The grid must not be zero, since the result would then be NaN.
double Snapped(double value, double grid) { return std::round(value / grid) * grid; }

} // namespace

// The same steps DrawAtom takes: Contents maps the coordinates of the atom's container's contents
// to the view's, the result those of the atom itself.
TAffine2D T2DViewEngine::PlaceIn(const TAffine2D& contents, const TAtom& atom) {
    // The maps appended last act first on a point of the atom: it is shifted by Translation,
    // turned by As about the atom's location, moved to that location, turned by Ac about the
    // origin of the container's contents, and only then taken to the view. Changing the order
    // would make hits miss what is drawn.
    const double t = SimulatorNow();
    const Vector3d l = TAtomHandler::LocationAt(atom, t);
    const TAtomTurns turns = AtomTurnsAt(atom, t);
    return contents.Then(TAffine2D::Rotation(turns.Ac))
        .Then(TAffine2D::Translation(l.X, l.Y))
        .Then(TAffine2D::Rotation(turns.As))
        .Then(TAffine2D::Translation(atom.Translation.X, atom.Translation.Y));
}

// The map of the atom's contents, from the atom's own map.
TAffine2D T2DViewEngine::ContentsOf(const TAffine2D& map, const TAtom& atom) {
    // The walks call it with a default map for the display atom, so that atom's own location and
    // turns play no part in where its contents lie.
    return map.Then(TAffine2D::Translation(atom.Translation.X, atom.Translation.Y));
}

// The walks below keep a stack of their own: a model tree can nest deeper than the call stack allows.
// Each level holds the map of its container's contents, so that every atom's map is made once.
struct T2DViewEngine::TWalkLevel {
    TAtom* Atom; // the next atom of this level
    TAffine2D Contents;
    // Set once the contents of Atom have been pushed as a level of their own, so that when the
    // walk comes back to this level it tests the atom itself instead of descending again. It must
    // be cleared whenever Atom moves on.
    bool ContentsSearched = false;
};

// Last drawn first: with Deep, the contents of an atom that draws them before the atom itself.
T2DViewEngine::THit T2DViewEngine::HitAtoms(TAtom& display, float mx, float my, bool deep) {
    // Starting at LastChild and following PrevSibling meets the atoms drawn on top first, so the
    // first hit is the one the user sees.
    std::vector<TWalkLevel> levels{{display.LastChild, ContentsOf({}, display)}};
    while (!levels.empty()) {
        TWalkLevel& level = levels.back();
        TAtom* atom = level.Atom;
        if (atom == nullptr) {
            levels.pop_back();
            continue;
        }
        const TAffine2D map = PlaceIn(level.Contents, *atom);
        // An atom with drawn contents is visited twice: the first visit pushes its children and
        // leaves Atom in place, the second, after their level has been popped, tests the atom. The
        // push may move the vector's elements, so level must not be used after it; the flag is
        // therefore set before.
        if (deep && !level.ContentsSearched && atom->LastChild != nullptr && (FlagsOf(*atom) & kDrawContents)) {
            level.ContentsSearched = true;
            levels.push_back({atom->LastChild, ContentsOf(map, *atom)});
            continue;
        }
        // The level is moved on before the test, and the flag is reset because it belongs to the
        // atom just left.
        level.Atom = atom->PrevSibling;
        level.ContentsSearched = false;
        if (const THit hit = HitAtom(*atom, map, mx, my); hit.Kind != THit::Nothing) return hit;
    }
    return {};
}

T2DViewEngine::THit T2DViewEngine::HitAtom(TAtom& atom, const TAffine2D& map, float mx, float my) {
    TAffine2D inverse;
    // A hidden layer hides only the atom itself from the test: HitAtoms has already searched its
    // contents by then. A map without an inverse, which has no area to hit, counts as a miss.
    if (!Views().Layers().IsLayerVisible(atom.Layer) || !map.Invert(inverse)) return {};
    double x = 0, y = 0;
    inverse.Apply(mx, my, x, y);
    const double w = atom.Size.X, h = atom.Size.Y;
    // The handles reach half their size beyond the corners and also cover part of the body, so
    // they are tested before it, and only for selected atoms. On an atom so small that both
    // handles overlap, the top left one wins.
    if (IsSelected(&atom)) {
        const double hx = HandleX_ / 2, hy = HandleY_ / 2;
        if (std::fabs(x) <= hx && std::fabs(y) <= hy) return {THit::TopLeft, &atom};
        if (std::fabs(x - w) <= hx && std::fabs(y - h) <= hy) return {THit::BottomRight, &atom};
    }
    if (x >= 0 && y >= 0 && x <= w && y <= h) return {THit::Body, &atom};
    return {};
}

// With channels shown and a mask given, the connector and button zones go before any atom body.
// Their places are those recorded in Channels_, searched from the last recorded atom back. A mask
// of 0 goes straight to the atoms.
T2DViewEngine::THit T2DViewEngine::HitTest(float mx, float my, std::uint32_t mask) {
    if (ShowChannels_ && mask != 0) {
        for (auto it = Channels_.Atoms.rbegin(); it != Channels_.Atoms.rend(); ++it) {
            if (!it->Visible) continue;
            const TChannelHit hit = HitTestChannels(Channels_.Geometry, *it->Atom, it->EyeX, it->EyeY, mx, my, mask);
            if (hit.Kind == TChannelHit::Connector) return {THit::Connector, it->Atom, hit.Channel, hit.Side};
            if (hit.Kind == TChannelHit::Button) return {THit::Button, it->Atom, 0, hit.Side};
        }
    }
    TAtom* display = TDrawEngineBase::DisplayAtom();
    return display != nullptr ? HitAtoms(*display, mx, my, AnyDepth_) : THit{};
}

// No atom counts as not locked, so callers may pass CurrentAtom_ without a test of their own.
bool T2DViewEngine::LayerLocked(const TAtom* atom) { return atom != nullptr && Views().Layers().IsLayerLocked(atom->Layer); }

// The global setting goes before the view's own: 1 turns snapping on, 0 leaves it to SnapToGrid_,
// and other values turn it off.
bool T2DViewEngine::SnapOn() const {
    const int global = Views().Globals().GlobalGridSnap;
    return global == 1 || (global == 0 && SnapToGrid_);
}

void T2DViewEngine::SnapAtom(TAtom& atom) {
    // Only the global "off" is looked at here, not SnapToGrid_; MouseUp asks SnapOn before it
    // calls.
    if (Views().Globals().GlobalGridSnap == 2) return;
    const double t = SimulatorNow();
    if (!atom.LockPosition) {
        const Vector3d l = TAtomHandler::LocationAt(atom, t);
        TAtomHandler::SetLocation(atom, Snapped(l.X, GridSize_), Snapped(l.Y, GridSize_), l.Z, t);
    }
    if (!atom.LockSize) {
        // A size below half a grid step would round to nothing, so it becomes one step instead: on
        // a grid of 10, a width of 4 gives 10 and a width of 16 gives 20.
        double w = Snapped(atom.Size.X, GridSize_), h = Snapped(atom.Size.Y, GridSize_);
        if (w <= 0) w = GridSize_;
        if (h <= 0) h = GridSize_;
        TAtomHandler::SetSize(atom, w, h, atom.Size.Z);
    }
}

// --- Mouse ---

void T2DViewEngine::MouseDown(int x, int y, std::uint32_t state, bool right) {
    if (!IsOpen() || Frozen_) return;
    Views().Engines().SetActive2DEngine(AsEngine());
    // The press position must be stored before the first MouseMove, which takes its step from the
    // difference to it.
    StoreMousePosition(x, y);
    // The press point in model units serves LeftDown and RightDown for their hit tests, and is the
    // fixed corner if a rubber band follows.
    PixelToModel(x, y, BandX1_, BandY1_);
    BandX2_ = BandX1_;
    BandY2_ = BandY1_;
    // MouseUp reads these sums to tell a click from a drag, so each press has to start them at
    // zero.
    DragDistanceX_ = DragDistanceY_ = 0;
    ButtonDown_ = true;
    if (right)
        RightDown(state);
    else
        LeftDown(state);
    UpdateStatusBar();
    Paint();
}

void T2DViewEngine::LeftDown(std::uint32_t state) {
    // The middle button, or both buttons together, means zooming wherever the mouse is. The hit
    // test is then skipped, and the empty hit leads to the Nothing case below; a view-only view
    // takes the same way to panning.
    const bool bothOrMiddle = (state & kMiddleButton) || ((state & kLeftButton) && (state & kRightButton));
    THit hit;
    if (!ViewOnly_ && !bothOrMiddle) hit = HitTest(BandX1_, BandY1_, kHitButtons | kHitConnectors);
    switch (hit.Kind) {
    case THit::Body: {
        // An atom not yet selected replaces the selection, or joins it with Shift or Ctrl. A plain
        // press on a selected atom leaves the selection alone, so that several atoms can be
        // dragged together.
        if (!IsSelected(hit.Atom)) {
            if (state & (kShift | kCtrl))
                AddToSelection(hit.Atom);
            else
                SelectAtom(hit.Atom);
            CurrentAtom_ = hit.Atom;
        } else if (state & kCtrl) {
            RemoveFromSelection(hit.Atom);
        } else {
            CurrentAtom_ = hit.Atom;
        }
        // LockPosition forbids the drag only when the atom is the whole selection; among several,
        // MoveSelection passes over the locked ones and moves the rest. With Shift, a drag on a
        // locked atom pans the view instead.
        const bool locked = (Selection_.size() == 1 && Selection_.front()->LockPosition) || LayerLocked(CurrentAtom_);
        DragMode_ = !locked ? TDragMode::Move : (state & kShift) ? TDragMode::Pan : TDragMode::NotAllowed;
        break;
    }
    case THit::TopLeft:
    case THit::BottomRight:
        CurrentAtom_ = hit.Atom;
        if (hit.Atom->LockSize || LayerLocked(hit.Atom))
            DragMode_ = TDragMode::NotAllowed;
        else
            DragMode_ = hit.Kind == THit::TopLeft ? TDragMode::ResizeTopLeft : TDragMode::ResizeBottomRight;
        break;
    case THit::Connector:
        DragMode_ = TDragMode::Connect;
        // Both ends begin at the press point, so the line being dragged has no length until
        // MouseMove sets the second end.
        ConnectX1_ = ConnectX2_ = BandX1_;
        ConnectY1_ = ConnectY2_ = BandY1_;
        ConnectAtom_ = hit.Atom;
        ConnectChannel_ = hit.Channel;
        ConnectSide_ = hit.Side;
        break;
    case THit::Button: {
        TAtom& atom = *hit.Atom;
        // Each comparison counts as 0 or 1, so a button changes one count by one: an atom with 2
        // inputs and 1 output hit on side 3 gets 1 input and keeps its output. The counts are held
        // at zero before the cast, where -1 would turn into 65535.
        const int inputs = atom.InputChannels + (hit.Side == 1) - (hit.Side == 3);
        const int outputs = atom.OutputChannels + (hit.Side == 0) - (hit.Side == 2);
        SetChannelCount(atom, static_cast<std::uint16_t>(std::max(inputs, 0)), static_cast<std::uint16_t>(std::max(outputs, 0)));
        MarkChanged();
        break;
    }
    case THit::Nothing:
        // Zooming keeps to the point where the button went down, not to where the mouse has moved
        // since.
        ZoomAnchorX_ = BandX1_;
        ZoomAnchorY_ = BandY1_;
        // In empty space a plain drag pans and Shift or Ctrl draws a rubber band; a view-only
        // view, which allows no selecting by band, pans in both cases.
        if (bothOrMiddle)
            DragMode_ = TDragMode::Zoom;
        else if (!(state & kShift))
            DragMode_ = (state & kCtrl) && !ViewOnly_ ? TDragMode::RubberBand : TDragMode::Pan;
        else
            DragMode_ = ViewOnly_ ? TDragMode::Pan : TDragMode::RubberBand;
        break;
    }
}

void T2DViewEngine::RightDown(std::uint32_t state) {
    // Connectors are tried first, also in a view-only view, since showing their information
    // changes nothing in the model. The atom stays watched until MouseUp ends the mode.
    if (ShowChannels_) {
        const THit hit = HitTest(BandX1_, BandY1_, kHitConnectors);
        if (hit.Kind == THit::Connector) {
            ChannelInfoAtom_ = hit.Atom;
            Watch(hit.Atom);
            DragMode_ = TDragMode::ChannelInfo;
            return;
        }
    }
    // The mask of 0 leaves out the channel zones, so a right click on a plus or minus button falls
    // through to the atom or the empty space below it.
    const THit hit = HitTest(BandX1_, BandY1_, 0);
    if (hit.Atom != nullptr) {
        // The atom is selected while the event code runs, even in a view-only view, where the
        // selection is taken back afterwards.
        SelectAtom(hit.Atom);
        RunEventCode(kCodeRightClick);
        if (ViewOnly_) ClearSelection();
        return;
    }
    // Event code for empty space takes the place of the rubber band: when there is any, no drag
    // begins and the selection stays as it is.
    if (EventCodes_[kCodeRightClickEmpty].Code != nullptr) {
        RunEventCode(kCodeRightClickEmpty);
        return;
    }
    if (ViewOnly_) return;
    if (!(state & (kShift | kCtrl))) ClearSelection();
    DragMode_ = TDragMode::RubberBand;
}

void T2DViewEngine::StoreMousePosition(int x, int y) {
    MouseX_ = x;
    MouseY_ = y;
    ScreenMouse_ = Window_ ? Window_->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
}

void T2DViewEngine::MouseMove(int x, int y, std::uint32_t state) {
    if (!IsOpen() || Frozen_) return;
    Views().Engines().SetActive2DEngine(AsEngine());
    int dx = x - MouseX_, dy = y - MouseY_;
    DragDistanceX_ += dx;
    DragDistanceY_ += dy;
    // The range test relies on the order in which TDragMode declares its modes. Scrolling has to
    // come before PixelToModel, because it changes which model point lies under the pixel, and it
    // enlarges dx and dy for the move below.
    if (gPreferences.PanAndDrag && DragMode_ >= TDragMode::Move && DragMode_ <= TDragMode::Connect)
        ScrollToEdge(x, y, dx, dy);
    float mx = 0, my = 0;
    PixelToModel(x, y, mx, my);
    TViewGlobals& globals = Views().Globals();
    globals.MouseModelX = mx;
    globals.MouseModelY = my;
    StoreMousePosition(x, y);
    globals.MouseX = ScreenMouse_.x();
    globals.MouseY = ScreenMouse_.y();
    const bool bothButtons = (state & kLeftButton) && (state & kRightButton);
    switch (DragMode_) {
    case TDragMode::Move: MoveSelection(float(dx), float(dy)); break;
    case TDragMode::ResizeTopLeft:
    case TDragMode::ResizeBottomRight: ResizeCurrent(float(dx), float(dy)); break;
    case TDragMode::RubberBand:
        BandX2_ = mx;
        BandY2_ = my;
        break;
    case TDragMode::Connect:
        ConnectX2_ = mx;
        ConnectY2_ = my;
        break;
    default:
        // Both buttons zoom in whatever mode gets here, even if the second was pressed during a
        // pan. Moving the mouse up makes dy negative and the step positive, which zooms in.
        if (bothButtons || ((state & kMiddleButton) && DragMode_ == TDragMode::Zoom)) {
            ZoomStep(float(-dy), ZoomAnchorX_, ZoomAnchorY_);
        } else if ((state & kLeftButton) && DragMode_ == TDragMode::Pan) {
            // The screen pans against the mouse, so the picture follows it.
            Screen_->Pan(static_cast<std::int16_t>(-dx), static_cast<std::int16_t>(-dy));
            MarkChanged();
        }
        break;
    }
    UpdateStatusBar();
    if (DragMode_ != TDragMode::None) Paint();
}

// A point outside the view scrolls it so that the point lies on its edge; what is dragged follows,
// and the window's drag timer repeats the move while the button is held.
void T2DViewEngine::ScrollToEdge(int x, int y, int& dx, int& dy) {
    // The overshoot is how far the point lies past the last pixel. In a view 800 wide, x = 809
    // gives 10: the view pans by 10 and dx grows by 10, so a dragged atom keeps up with the mouse
    // although the mouse itself stands still.
    const int right = Screen_->Width - 1, bottom = Screen_->Height - 1;
    const int overX = x < 0 ? x : x > right ? x - right : 0;
    const int overY = y < 0 ? y : y > bottom ? y - bottom : 0;
    if (overX == 0 && overY == 0) return;
    Screen_->Pan(static_cast<std::int16_t>(overX), static_cast<std::int16_t>(overY));
    dx += overX;
    dy += overY;
    MarkChanged();
    if (Window_) Window_->StartDragTimer(std::max(gPreferences.PanAndDragSpeed, 1));
}

void T2DViewEngine::MouseUp(int x, int y, std::uint32_t state) {
    // Frozen_ is not tested, so a drag under way when the view was frozen is still ended. A
    // release without a press taken by MouseDown is ignored.
    if (!IsOpen() || !ButtonDown_) return;
    ButtonDown_ = false;
    if (Window_) Window_->StopDragTimer();
    // The release point is stored here for every mode; the rubber band and the connection both
    // read it below.
    PixelToModel(x, y, ConnectX2_, ConnectY2_);
    const bool moved = DragDistanceX_ != 0 || DragDistanceY_ != 0;
    switch (DragMode_) {
    case TDragMode::RubberBand:
        BandX2_ = ConnectX2_;
        BandY2_ = ConnectY2_;
        SelectInRubberBand((state & kCtrl) != 0);
        break;
    case TDragMode::Connect: FinishConnection(); break;
    case TDragMode::Move:
        // A mere click must not shift an atom that lies off the grid, so snapping waits for a real
        // movement. Moving snaps only the location; resizing, below, snaps the size as well
        // through SnapAtom.
        if (SnapOn() && moved)
            for (TAtom* atom : Selection_)
                if (!LayerLocked(atom)) {
                    if (atom->LockPosition) continue;
                    const Vector3d l = TAtomHandler::LocationAt(*atom, SimulatorNow());
                    TAtomHandler::SetLocation(*atom, Snapped(l.X, GridSize_), Snapped(l.Y, GridSize_), l.Z, SimulatorNow());
                }
        break;
    case TDragMode::ResizeTopLeft:
    case TDragMode::ResizeBottomRight:
        if (SnapOn() && moved && CurrentAtom_) SnapAtom(*CurrentAtom_);
        break;
    case TDragMode::Pan:
        // A plain click into empty space is a pan without movement, so this is also how such a
        // click clears the selection.
        ClearSelection();
        break;
    case TDragMode::ChannelInfo:
        Unwatch(ChannelInfoAtom_);
        ChannelInfoAtom_ = nullptr;
        break;
    default: break;
    }
    DragMode_ = TDragMode::None;
    UpdateStatusBar();
    Paint();
}

void T2DViewEngine::DoubleClick(int x, int y, std::uint32_t) {
    if (!IsOpen() || Frozen_) return;
    Views().Engines().SetActive2DEngine(AsEngine());
    float mx = 0, my = 0;
    PixelToModel(x, y, mx, my);
    const THit hit = HitTest(mx, my, ShowChannels_ ? kHitButtons | kHitConnectors : 0);
    // A central connector does not say whether an input or an output is meant, so it opens no
    // choice.
    if (hit.Kind == THit::Connector && hit.Side != kConnectorCentral) {
        ConnectByChoice(*hit.Atom, hit.Channel, hit.Side == kConnectorInput);
        UpdateStatusBar();
        return;
    }
    if (hit.Kind == THit::Connector || hit.Kind == THit::Button || hit.Atom == nullptr) return;
    // The flag is shared through the environment and holds only while the event code runs; it is
    // reset on an exception too, or later code would still see a double click.
    bool& doubleClicked = Environment().DoubleClicked();
    doubleClicked = true;
    SelectAtom(hit.Atom);
    try {
        RunEventCode(kCodeDoubleClick);
    } catch (...) {
        doubleClicked = false;
        throw;
    }
    doubleClicked = false;
    if (ViewOnly_) ClearSelection();
    UpdateStatusBar();
    Paint();
}

// The atom selector lets the user pick the atom and channel that the clicked connector connects to.
void T2DViewEngine::ConnectByChoice(TAtom& atom, int channel, bool input) {
    if (gInterpreter == nullptr) return;
    const std::string n = std::to_string(channel);
    const std::string p = std::to_string(static_cast<long long>(AtomValue(&atom)));
    // The script asks for an atom v and a channel s and connects nothing when v is -1. The output
    // side comes second in connect when an input was clicked, and the clicked connector comes
    // second when it is an output.
    const std::string script =
        input ? "do(set(v,selectatom(model,baseclass," + TextSlot(0) + ",1)),if(<>(v,-1),do(sets,connect(" + n +
                    ",vtp(" + p + "),v,s))))"
              : "do(set(v,selectatom(model,baseclass," + TextSlot(0) + ",2)),if(<>(v,-1),do(sets,connect(v,s," + n +
                    ",vtp(" + p + ")))))";
    // The text fills slot 0 of the script, which keeps its characters out of the script's own
    // syntax.
    const std::vector<std::string> values = {GetLangText(1100)};
    Views().Engines().SetActive2DEngine(AsEngine());
    const std::uint8_t saved = gInterpreter->CodeKind;
    gInterpreter->CodeKind = kCodeAnimation;
    std::string result;
    ExecuteWithTextSlots(script, result, values);
    gInterpreter->CodeKind = saved;
    MarkChanged();
}

void T2DViewEngine::SelectInRubberBand(bool toggle) {
    TAtom* display = TDrawEngineBase::DisplayAtom();
    if (display == nullptr) return;
    std::vector<TWalkLevel> levels{{display->FirstChild, ContentsOf({}, *display)}};
    while (!levels.empty()) {
        TWalkLevel& level = levels.back();
        TAtom* atom = level.Atom;
        if (atom == nullptr) {
            levels.pop_back();
            continue;
        }
        // The level moves on before anything is pushed, since the push at the end of the loop may
        // invalidate the reference.
        level.Atom = atom->NextSibling;
        const TAffine2D map = PlaceIn(level.Contents, *atom);
        // With toggle, an atom that was selected is removed and not added again; the others are
        // added. Atoms outside the band keep their state.
        if (Views().Layers().IsLayerVisible(atom->Layer) && InRubberBand(*atom, map) &&
            !(toggle && RemoveFromSelection(atom)))
            AddToSelection(atom);
        // The contents are searched even if their container lies outside the band or on a hidden
        // layer. A container without children pushes an empty level, which the next round pops.
        if (AnyDepth_ && (FlagsOf(*atom) & kDrawContents)) levels.push_back({atom->FirstChild, ContentsOf(map, *atom)});
    }
}

// A corner of the atom's rectangle lies inside the band.
bool T2DViewEngine::InRubberBand(const TAtom& atom, const TAffine2D& map) const {
    // The band may have been drawn in any direction, so its corners are put in order first. An
    // atom reaching from 0 to 100 both ways is not caught by a band from 40 to 60, which holds
    // none of its corners.
    const float x1 = std::min(BandX1_, BandX2_), x2 = std::max(BandX1_, BandX2_);
    const float y1 = std::min(BandY1_, BandY2_), y2 = std::max(BandY1_, BandY2_);
    const double w = atom.Size.X, h = atom.Size.Y;
    const double corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    return std::any_of(std::begin(corners), std::end(corners), [&](const auto& corner) {
        double x = 0, y = 0;
        map.Apply(corner[0], corner[1], x, y);
        return x >= x1 && x <= x2 && y >= y1 && y <= y2;
    });
}

void T2DViewEngine::FinishConnection() {
    TAtom* start = ConnectAtom_;
    ConnectAtom_ = nullptr;
    if (start == nullptr) return;
    const THit end = HitTest(ConnectX2_, ConnectY2_, kHitConnectors);
    if (end.Kind != THit::Connector) return;
    if (end.Atom == start) {
        // Releasing on the atom where the drag began disconnects a channel: the one under the
        // mouse, or, over the central connector, the one the drag started from. A drag from centre
        // to centre names no channel and disconnects nothing.
        int side = end.Side, channel = end.Channel;
        if (side == kConnectorCentral) {
            side = ConnectSide_;
            channel = ConnectChannel_;
        }
        if (side == kConnectorInput)
            DisconnectInput(start, channel);
        else if (side == kConnectorOutput)
            DisconnectOutput(start, channel);
    } else if (end.Side != ConnectSide_) {
        // Two connectors of the same kind are not joined. A central connector takes the part the
        // other end leaves open: from the centre to an input the start is the output, from the
        // centre to an output it is the input. ConnectChannels takes the output end first.
        const bool startIsOutput = ConnectSide_ == kConnectorOutput || (ConnectSide_ == kConnectorCentral && end.Side == kConnectorInput);
        if (startIsOutput)
            ConnectChannels(start, ConnectChannel_, end.Atom, end.Channel);
        else
            ConnectChannels(end.Atom, end.Channel, start, ConnectChannel_);
    }
    MarkChanged();
}

void T2DViewEngine::MoveSelection(float dx, float dy) {
    const float scale = GetScale();
    const double t = SimulatorNow();
    for (TAtom* atom : Selection_) {
        if (atom->LockPosition || LayerLocked(atom)) continue;
        // The mouse step is in pixels, the location in model units: at a scale of 2, ten pixels
        // move the atom by 5.
        const Vector3d l = TAtomHandler::LocationAt(*atom, t);
        TAtomHandler::SetLocation(*atom, l.X + dx / scale, l.Y + dy / scale, l.Z, t);
    }
    MarkChanged();
}

void T2DViewEngine::ResizeCurrent(float dx, float dy) {
    TAtom* atom = CurrentAtom_;
    if (atom == nullptr || LayerLocked(atom)) return;
    const double t = SimulatorNow();
    double angle = 0;
    // The turns of the atom and its containers add up to its angle in the view. The display atom
    // is left out, as its own turns do not count in the hit tests either.
    for (const TAtom* a = atom; a != nullptr && a != TDrawEngineBase::DisplayAtom(); a = a->Parent) {
        const TAtomTurns turns = AtomTurnsAt(*a, t);
        angle += turns.Ac + turns.As;
    }
    const float scale = GetScale();
    double ux = 0, uy = 0;
    // Width and height run along the atom's own axes, so the mouse step is turned back by the
    // angle before it changes them.
    TAffine2D::Rotation(-angle).Apply(dx / scale, dy / scale, ux, uy);
    Vector3d location = TAtomHandler::LocationAt(*atom, t);
    double w = atom->Size.X, h = atom->Size.Y;
    // Dragging the top left corner moves the location and shrinks the size by the same step, which
    // holds the opposite corner still: unturned at scale 1, a 100 by 50 atom dragged by (10, 5)
    // moves by (10, 5) and becomes 90 by 45.
    if (DragMode_ == TDragMode::ResizeTopLeft) {
        double mx = 0, my = 0;
        TAffine2D::Rotation(angle).Apply(ux, uy, mx, my);
        location.X += mx;
        location.Y += my;
        w -= ux;
        h -= uy;
    } else {
        w += ux;
        h += uy;
    }
    // Once a side would turn negative the size stops at zero, and the location must stop too, or
    // the atom would be pushed along by the mouse.
    if (w < 0 || h < 0) location = TAtomHandler::LocationAt(*atom, t);
    if (!atom->LockPosition) TAtomHandler::SetLocation(*atom, location.X, location.Y, location.Z, t);
    if (!atom->LockSize) TAtomHandler::SetSize(*atom, std::max(w, 0.0), std::max(h, 0.0), atom->Size.Z);
}

// --- Wheel and keys ---

void T2DViewEngine::ZoomStep(float step, float x, float y) {
    // The amount grows with the current scale, so a step changes the picture in the same
    // proportion at any zoom. With a Zoomspeed of 50, one step is 0.04 at scale 1 and 0.08 at
    // scale 2.
    Screen_->ZoomAt(step * float(gPreferences.Zoomspeed) * 0.04f * GetScale() * 0.02f, x, y);
    UpdateFontMetrics();
    MarkChanged();
}

void T2DViewEngine::Wheel(int delta) {
    if (!IsOpen() || Frozen_) return;
    Views().Engines().SetActive2DEngine(AsEngine());
    const TView2D& view = Screen_->View();
    // A delta of 120 at a MousewheelSpeed of 10 makes 3 steps; results below half a step round to
    // none. The wheel zooms about the middle of the view, not about the mouse.
    ZoomStep(std::round(float(delta) * float(gPreferences.MousewheelSpeed) / 400),
             view.ViewLeft + view.ViewWidth / 2, view.ViewTop + view.ViewHeight / 2);
    UpdateStatusBar();
    Paint();
}

void T2DViewEngine::KeyDown(int key, int repeat, std::uint32_t state) {
    if (!IsOpen()) return;
    Views().Engines().SetActive2DEngine(AsEngine());
    // Space is handled before the Frozen_ test, as it is the key that has to unfreeze the view.
    if (key == kKeySpace) {
        if (Frozen_)
            Unfreeze();
        else
            Freeze("Frozen (press space to unlock)");
        Paint();
        return;
    }
    if (Frozen_) return;
    const TView2D& view = Screen_->View();
    const float centreX = view.ViewLeft + view.ViewWidth / 2, centreY = view.ViewTop + view.ViewHeight / 2;
    int dx = 0, dy = 0;
    switch (key) {
    case kKeyEscape: LeaveFullScreen(); return;
    // The signs are those of a pan: Left gives a positive dx, which slides the picture to the
    // left. Moving atoms therefore subtracts dx and dy, so both go the way the arrow points.
    case kKeyLeft: dx = repeat; break;
    case kKeyRight: dx = -repeat; break;
    case kKeyUp: dy = repeat; break;
    case kKeyDown: dy = -repeat; break;
    case kKeyAdd: ZoomStep(1, centreX, centreY); break;
    case kKeySubtract: ZoomStep(-1, centreX, centreY); break;
    // The key left of backspace zooms both ways: in with Shift (its "+"), out without.
    case kKeyOemPlus: ZoomStep(state & kShift ? 1 : -1, centreX, centreY); break;
    // The key acts as a right press at the last stored mouse position; MouseDown paints by itself,
    // hence the return.
    case kKeyApps: MouseDown(MouseX_, MouseY_, state | kRightButton, true); return;
    default: return;
    }
    if (dx != 0 || dy != 0) {
        if (Selection_.empty()) {
            Screen_->Pan(static_cast<std::int16_t>(5 * dx), static_cast<std::int16_t>(5 * dy));
            MarkChanged();
        } else if (SnapOn()) {
            const double t = SimulatorNow();
            for (TAtom* atom : Selection_) {
                if (atom->LockPosition || LayerLocked(atom)) continue;
                const Vector3d l = TAtomHandler::LocationAt(*atom, t);
                // The atom moves one grid step for each repeat and lands on the grid even if it
                // was off it: on a grid of 10, Left takes X from 13 to 3 and then to 0.
                TAtomHandler::SetLocation(*atom, Snapped(l.X - dx * GridSize_, GridSize_),
                                          Snapped(l.Y - dy * GridSize_, GridSize_), l.Z, t);
            }
            MarkChanged();
        } else {
            MoveSelection(float(-5 * dx), float(-5 * dy));
        }
    }
    UpdateStatusBar();
    Paint();
}

void T2DViewEngine::Drop(TAtom*, int x, int y) {
    if (!IsOpen() || ViewOnly_ || Frozen_) return;
    float mx = 0, my = 0;
    PixelToModel(x, y, mx, my);
    TViewGlobals& globals = Views().Globals();
    // The drop point must be in the globals before the event code runs, which is what acts on the
    // drop; the atom passed in is not used.
    globals.DropX = SnapOn() ? Snapped(mx, GridSize_) : mx;
    globals.DropY = SnapOn() ? Snapped(my, GridSize_) : my;
    RunEventCode(kCodeDrop);
    MarkChanged();
    UpdateStatusBar();
    Paint();
}

// The display switches to the mode asked for (where it can switch) and the inner window moves into a
// window of its own over the whole screen, "KQ Fullscreen 2D engine"; the host's top-level window is
// minimised meanwhile. A mode the display does not have is refused and leaves the view in its host.
void T2DViewEngine::EnterFullScreen(int width, int height, int colorDepth, int frequency) {
    if (FullScreen_ || !Window_) return;
    const TDisplayMode mode = MatchDisplayMode(DesktopDisplayModes(), width, height, colorDepth, frequency);
    // Both refusals come before any state of the view changes, so an exception leaves it working
    // in its host.
    if (mode.Size == 0) throw E2DException("The graphics mode is not supported.");
    if (!UseDisplayMode(mode)) throw E2DException("The display driver failed the specified graphics mode.");
    FullScreen_ = true;
    FullScreenWindow_ = new TFullScreenWindow(QStringLiteral("KQ Fullscreen 2D engine"), mode.Width, mode.Height);
    MoveInnerWindow(FullScreenWindow_);
    if (Host_) MinimiseHostWindow(*Host_);
    FullScreenWindow_->ShowInFront(*Window_);
    ReopenScreen();
    ShowStatusBar(StatusBarShown_);
}

void T2DViewEngine::LeaveFullScreen() {
    if (!FullScreen_ || !Window_) return;
    FullScreen_ = false;
    RestoreDisplayMode();
    if (Host_) {
        Host_->window()->showNormal();
        Host_->window()->raise();
        Host_->activateWindow();
    }
    // The inner window has to be out of the full-screen window before that is deleted, since a Qt
    // parent deletes its children.
    MoveInnerWindow(Host_);
    delete FullScreenWindow_.data();
    ReopenScreen();
    ShowStatusBar(StatusBarShown_);
}

// The inner window goes into a container in Parent (none: a window of its own). The new container
// takes it before the old one goes, which would take it along: in between, as a window of its own, a
// window manager would take it over.
void T2DViewEngine::MoveInnerWindow(QWidget* parent) {
    QWidget* old = Container_;
    Container_ = parent ? T2DViewWindow::Embed(Window_, parent) : nullptr;
    // Without a parent there is no container to take the window over, so it is detached by hand
    // before the old container is deleted.
    if (!parent) Window_->setParent(nullptr);
    delete old;
    if (Container_) Container_->show();
}

// The inner window changed its parent: the screen makes its context on it again.
void T2DViewEngine::ReopenScreen() {
    // An offscreen screen does not draw on the inner window, so a change of parent does not
    // concern it.
    if (!IsOpen() || Screen_->Offscreen()) return;
    Window_->create();
    // The cast to QWindow comes first because reinterpret_cast keeps the address as it is, and the
    // QWindow part of the object need not lie at its start.
    Screen_->Open(reinterpret_cast<TWindowHandle>(static_cast<QWindow*>(Window_)));
    Resize();
    MarkChanged();
}

} // namespace kq
