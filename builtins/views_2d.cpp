/*
 * Script built-ins that read and change the open views, 2D ones above all, taking a call's
 * parameter nodes and giving back a number. A routine evaluates its parameters through one text
 * buffer, clears it, finds its view by window key or falls back to an engine pointer in Engines(),
 * and acts on that view. When no view is found it skips the write and still returns a number.
 * Scripts hold views as window keys, so a key read by one routine can be passed to another. The
 * table at the end ties the routines to their numbers, with templates covering the 2D/3D and
 * on/off pairs.
 */
#include "builtins/views_2d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kernel/script/builtin_support.h"
#include "kernel/script/interpreter.h"
#include "kernel/script/script_node.h"
#include "kernel/script/text_slots.h"
#include "kernel/services/guibuilder_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/preferences.h"
#include "kernel/simulation/atom_clipboard.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_references.h"

namespace kq {

namespace {

TEngineGlobals& Engines() { return Views().Engines(); }
// A view that As2D accepts counts as 2D even when it also has a 3D screen, so no view falls in
// both kinds.
bool Is3D(IDrawEngine* engine) { return engine != nullptr && engine->Screen3D() != nullptr && As2D(engine) == nullptr; }
// Key 0 stands for "no view" in the results of the routines that return keys.
long double KeyOf(const IDrawEngine* engine) { return engine != nullptr ? engine->WindowKey() : 0; }

// The 2D view named by parameter Index when it is given, else Fallback.
T2DEngine* ViewAt(TScriptNode* node, int index, std::string& text, IDrawEngine* fallback) {
    // The fallback serves only an omitted parameter: a key that is given but matches no 2D view
    // yields nil, not the fallback.
    if (Params(node) < index) return As2D(fallback);
    const std::int32_t key = Int(node, index, text);
    // Evaluating a parameter can leave its text in the buffer, so it is cleared to keep that text
    // out of the routine's own result.
    text.clear();
    return As2D(Views().FindDrawEngine(key, TEngineKind::TwoD));
}

// Any view named by parameter Index when it is given, else the last active one.
IDrawEngine* AnyViewAt(TScriptNode* node, int index, std::string& text) {
    // The last active view may be 2D or 3D, and the lookup by key below is equally open to both
    // kinds.
    if (Params(node) < index) return Engines().LastActive;
    const std::int32_t key = Int(node, index, text);
    text.clear();
    return Views().FindDrawEngine(key, TEngineKind::Any);
}

// Built anew on each call, in the order of DrawEngines() and without its nil entries; GetView and
// GlobalGridSize depend on that order.
template <bool ThreeD> std::vector<IDrawEngine*> OpenViews() {
    std::vector<IDrawEngine*> views;
    for (IDrawEngine* engine : Views().DrawEngines())
        if (engine != nullptr && (ThreeD ? Is3D(engine) : As2D(engine) != nullptr)) views.push_back(engine);
    return views;
}

// Returns the key of the view that was active before, so a script can restore it later; an unknown
// key changes nothing and gives the same answer.
template <bool ThreeD> long double SetActive(int, TScriptNode* node, std::string& text) {
    const std::int32_t key = Int(node, 1, text);
    text.clear();
    IDrawEngine*& active = ThreeD ? Engines().Active3D : Engines().Active2D;
    // Must be read before the switch: active refers to the engine slot itself and would show the
    // new view afterwards.
    const long double previous = KeyOf(active);
    IDrawEngine* engine = Views().FindDrawEngine(key, ThreeD ? TEngineKind::ThreeD : TEngineKind::TwoD);
    if (engine == nullptr) return previous;
    if (ThreeD)
        Engines().SetActive3DEngine(engine);
    else
        Engines().SetActive2DEngine(engine);
    engine->FocusWindow();
    return previous;
}

// Slot names the engine pointer to read, so each table row that uses this template reports a
// different one.
template <IDrawEngine* TEngineGlobals::*Slot> long double EngineKey(int, TScriptNode*, std::string&) {
    return KeyOf(Engines().*Slot);
}

template <bool ThreeD> long double CountViews(int, TScriptNode*, std::string&) {
    return static_cast<long double>(OpenViews<ThreeD>().size());
}

// N counts from 1 and is a position in the current list, not a lasting id. With three views open,
// 3 reads element 2, while 0 and 4 both give 0.
template <bool ThreeD> long double GetView(int, TScriptNode* node, std::string& text) {
    const std::int32_t n = Int(node, 1, text);
    text.clear();
    const std::vector<IDrawEngine*> views = OpenViews<ThreeD>();
    return n >= 1 && n <= static_cast<std::int32_t>(views.size()) ? KeyOf(views[static_cast<std::size_t>(n - 1)]) : 0;
}

template <bool Height> long double ViewExtent(int, TScriptNode* node, std::string& text) {
    // Without a parameter the current 2D view goes before the active one, unlike the selection and
    // grid routines, which start from the active view.
    IDrawEngine* fallback = Engines().Current2D != nullptr ? Engines().Current2D : Engines().Active2D;
    T2DEngine* view = ViewAt(node, 1, text, fallback);
    if (view == nullptr || view->Screen2D() == nullptr) return 0;
    return Height ? view->Screen2D()->VisibleHeight() : view->Screen2D()->VisibleWidth();
}

// --- Selection ---

template <bool Select> long double ChangeSelection(int, TScriptNode* node, std::string& text) {
    // Parameters are atoms of the active 2D view. Only the removing form treats an empty parameter
    // list as "all" and clears the selection; the adding form then has nothing to do.
    T2DEngine* view = As2D(Engines().Active2D);
    if (!Select && Params(node) == 0) {
        if (view != nullptr) view->ClearSelection();
        return 0;
    }
    for (int k = 1; k <= Params(node); ++k) {
        TAtom* atom = nullptr;
        // AtomParameter stands first in the test so that each parameter is processed even without
        // a view; one that gives no atom is skipped and the rest still count.
        if (!AtomParameter(node, k, atom) || view == nullptr) continue;
        if (Select)
            view->AddToSelection(atom);
        else
            view->RemoveFromSelection(atom);
    }
    text.clear();
    return 0;
}

// -1 means that there is no such view, which keeps it apart from 0 for an empty selection.
long double NoSelectedAtoms(int, TScriptNode* node, std::string& text) {
    T2DEngine* view = ViewAt(node, 1, text, Engines().Active2D);
    return view != nullptr ? static_cast<long double>(view->Selection().size()) : -1;
}

long double SelectedAtoms(int, TScriptNode* node, std::string& text) {
    const std::int32_t n = Int(node, 1, text);
    text.clear();
    T2DEngine* view = ViewAt(node, 2, text, Engines().Active2D);
    if (view == nullptr) return -1;
    // N counts from 1. Beyond either end the atom is nil, and that nil also replaces the last
    // atom; when the view is missing, the return above leaves the last atom as it was.
    const auto& selection = view->Selection();
    TAtom* atom = n >= 1 && n <= static_cast<std::int32_t>(selection.size()) ? selection[static_cast<std::size_t>(n - 1)] : nullptr;
    SetLastAtom(atom);
    return AtomValue(atom);
}

long double SelectionMode(int, TScriptNode* node, std::string& text) {
    if (Params(node) == 0) {
        T2DEngine* view = As2D(Engines().Active2D);
        return view != nullptr && view->AnyDepthSelection() ? 1 : 0;
    }
    // Values outside the range are pulled in, so 5 becomes 1 and -3 becomes 0. The clamped mode is
    // returned even when no view takes it.
    const int mode = std::clamp(Int(node, 1, text), 0, 1);
    text.clear();
    if (T2DEngine* view = ViewAt(node, 2, text, Engines().Active2D)) view->SetSelectionMode(mode);
    return mode;
}

long double SelectionToClipboard(int, TScriptNode*, std::string&) {
    T2DEngine* view = As2D(Engines().Active2D);
    // An empty selection returns before the copy, so this call leaves the earlier clipboard
    // content in place.
    if (view == nullptr || view->Selection().empty() || gAtomsClipboard == nullptr) return 0;
    gAtomsClipboard->CopyAtoms(view->DisplayAtom(), view->Selection());
    return 0;
}

// A class or container that has gone since the copy is raised to the calling script.
long double ClipboardToSelection(int, TScriptNode*, std::string&) {
    T2DEngine* view = As2D(Engines().Active2D);
    if (view != nullptr && gAtomsClipboard != nullptr) gAtomsClipboard->PasteAtoms(view->DisplayAtom());
    return 0;
}

// --- Grid and display settings of a 2D view ---

template <bool& (T2DEngine::*Flag)()> long double ViewFlag(int, TScriptNode* node, std::string& text) {
    // Flag returns a reference, which lets one template both read and write the setting.
    if (Params(node) == 0) {
        T2DEngine* view = As2D(Engines().Active2D);
        return view != nullptr && (view->*Flag)() ? 1 : 0;
    }
    const long double value = Num(node, 1, text);
    text.clear();
    // Any value above 0 switches the flag on, but the raw number is returned: 5 sets true and
    // gives 5, -1 sets false and gives -1.
    if (T2DEngine* view = ViewAt(node, 2, text, Engines().Active2D)) (view->*Flag)() = value > 0;
    return value;
}

// Reading is shared with ViewFlag. Setting differs in its result: 5 gives 1 rather than 5, and a
// missing view gives 0.
long double SnapToGridFlag(int id, TScriptNode* node, std::string& text) {
    if (Params(node) == 0) return ViewFlag<&T2DEngine::SnapToGrid>(id, node, text);
    const bool on = Num(node, 1, text) > 0;
    text.clear();
    T2DEngine* view = ViewAt(node, 2, text, Engines().Active2D);
    if (view == nullptr) return 0;
    view->SnapToGrid() = on;
    return on ? 1 : 0;
}

long double GridSize(int, TScriptNode* node, std::string& text) {
    if (Params(node) == 0) {
        T2DEngine* view = As2D(Engines().Active2D);
        return view != nullptr ? view->GridSize() : 0;
    }
    const long double size = Num(node, 1, text);
    text.clear();
    // A size of 0 or less never reaches the view, yet it is still returned to the script.
    if (T2DEngine* view = ViewAt(node, 2, text, Engines().Active2D); view != nullptr && size > 0)
        view->SetGridSize(static_cast<float>(size));
    return size;
}

long double GlobalGridSnap(int, TScriptNode* node, std::string& text) {
    int& snap = Views().Globals().GlobalGridSnap;
    if (Params(node) >= 1) {
        // The sign is dropped, the value capped at 2 and then truncated: -1.7 becomes 1, and 7
        // becomes 2.
        snap = static_cast<int>(std::min<long double>(std::fabs(Num(node, 1, text)), 2));
        text.clear();
    }
    return snap;
}

long double GlobalGridSize(int, TScriptNode* node, std::string& text) {
    const std::vector<IDrawEngine*> views = OpenViews<false>();
    // The views may have different sizes; the last one in the list answers for all of them.
    if (Params(node) == 0) return views.empty() ? 0 : As2D(views.back())->GridSize();
    const long double size = Num(node, 1, text);
    text.clear();
    for (IDrawEngine* engine : views) {
        // Needs no nil check, because OpenViews<false> lists only views that As2D accepts. A
        // positive size is set on each, 0 hides the grids, and a negative size changes nothing.
        T2DEngine* view = As2D(engine);
        if (size > 0)
            view->SetGridSize(static_cast<float>(size));
        else if (size == 0)
            view->GridVisible() = false;
    }
    return 0;
}

long double GlobalExtraClip(int, TScriptNode* node, std::string& text) {
    double& clip = Views().Globals().GlobalExtraClip;
    if (Params(node) >= 1) {
        // Widened to 64 bits before the sign is dropped, because the lowest 32-bit integer,
        // -2147483648, has no positive counterpart in 32 bits.
        clip = static_cast<double>(std::llabs(static_cast<long long>(Int(node, 1, text))));
        text.clear();
    }
    return clip;
}

long double OverrideAtomsDisplay(int, TScriptNode* node, std::string& text) {
    if (Params(node) == 0) {
        IDrawEngine* engine = Engines().LastActive;
        // -1 reports a missing view, so that 0 can mean that the override is off.
        return engine == nullptr ? -1 : engine->OverrideFlag() ? 1 : 0;
    }
    const bool on = Num(node, 1, text) > 0;
    text.clear();
    IDrawEngine* engine = AnyViewAt(node, 2, text);
    if (engine == nullptr) return -1;
    engine->OverrideFlag() = on;
    return on ? 1 : 0;
}

long double SetOverrideSettings(int, TScriptNode* node, std::string& text) {
    const std::int32_t bits = Int(node, 1, text);
    const bool on = Num(node, 2, text) > 0;
    text.clear();
    if (IDrawEngine* engine = AnyViewAt(node, 3, text)) {
        std::int32_t& flags = engine->OverrideDrawFlags();
        // Only the bits named in parameter 1 change. With flags 5 and bits 6, on gives 7 and off
        // gives 1.
        flags = on ? (flags | bits) : (flags & ~bits);
    }
    return 0;
}

// Only clears the visible bit: other layer flags stay, layers not named keep their state, and
// numbers without a layer are passed over.
long double SetInvisibleLayers(int, TScriptNode* node, std::string& text) {
    for (int k = 1; k <= Params(node); ++k)
        if (TLayer* layer = Views().Layers().FindLayer(Int(node, k, text)))
            layer->Flags = static_cast<std::uint8_t>(layer->Flags & ~kLayerVisible);
    text.clear();
    return 0;
}

long double FreezeScreen(int, TScriptNode* node, std::string& text) {
    // Held in a string of its own, so the caption survives the clear and the evaluation of
    // parameter 2 in the same buffer.
    const std::string caption = Params(node) >= 1 ? Text(node, 1, text) : std::string();
    text.clear();
    IDrawEngine* engine = Params(node) >= 2 ? AnyViewAt(node, 2, text) : Engines().LastActive;
    if (engine != nullptr) engine->Freeze(caption);
    return 0;
}

long double UnFreezeScreen(int, TScriptNode* node, std::string& text) {
    // The view is parameter 1 here but parameter 2 in FreezeScreen, where the caption comes first.
    if (IDrawEngine* engine = AnyViewAt(node, 1, text)) engine->Unfreeze();
    return 0;
}

long double FullScreen(int, TScriptNode* node, std::string& text) {
    IDrawEngine* engine = Engines().LastActive;
    if (engine == nullptr) return 0;
    if (Params(node) >= 1) {
        const std::int32_t mode = Int(node, 1, text);
        text.clear();
        const TPreferences& p = gPreferences;
        // Any mode other than 1 leaves full screen.
        if (mode != 1)
            engine->LeaveFullScreen();
        else if (Engines().Active3D != nullptr)
            engine->EnterFullScreen(p.FullscreenX3D, p.FullscreenY3D, p.FullscreenColorDepth3D, p.FullscreenFreq3D);
        else
            engine->EnterFullScreen(p.FullscreenX, p.FullscreenY, p.FullscreenColorDepth, p.FullscreenFreq);
    }
    // Asked of the engine after the change, so the result is the state it reports and not the mode
    // requested.
    return engine->FullScreen() ? 1 : 0;
}

// --- Background ---

template <bool Show> long double ShowBackground(int, TScriptNode*, std::string&) {
    // Set apart from the loop, so the choice is recorded even while no 2D view is open.
    Views().Globals().Background2DVisible = Show;
    for (IDrawEngine* engine : OpenViews<false>())
        As2D(engine)->BackgroundVisible() = Show;
    return 0;
}

long double StaticBackground(int, TScriptNode* node, std::string& text) {
    T2DEngine* view = As2D(Engines().Current2D);
    // Works on the current 2D view, not the active one; without it no parameter is evaluated.
    if (view == nullptr) return 0;
    const int count = Params(node);
    TBackground2D background;
    background.X = static_cast<double>(Num(node, 1, text));
    background.Y = static_cast<double>(Num(node, 2, text));
    background.IconId = Int(node, 3, text);
    const double size = static_cast<double>(Num(node, 4, text));
    background.InPixels = static_cast<std::uint8_t>(std::clamp(Int(node, 5, text), 0, 1));
    // Parameters 6 and 7 are factors on the size: size 2 with factor 0.5 gives scale 1, and an
    // omitted factor gives scale 2.
    background.ScaleX = count >= 6 ? static_cast<double>(Num(node, 6, text)) * size : size;
    background.ScaleY = count >= 7 ? static_cast<double>(Num(node, 7, text)) * size : size;
    background.Mode = static_cast<std::uint8_t>(count >= 8 ? std::clamp(Int(node, 8, text), 0, 3) : 0);
    text.clear();
    view->SetBackground(background);
    view->SetStaticBackground(true);
    return 0;
}

template <bool ThreeD> long double SetBackgroundColor(int, TScriptNode* node, std::string& text) {
    const std::int32_t colour = Int(node, 1, text);
    text.clear();
    for (IDrawEngine* engine : OpenViews<ThreeD>())
        engine->SetBackgroundColor(ColorToVector3f(colour));
    // Runs even with no view open. The GUI builder receives the plain integer, while the views get
    // the colour converted to a vector.
    if (ThreeD)
        GuiBuilder().SetVisualization3DBackgroundColor(colour);
    else
        GuiBuilder().SetVisualization2DBackgroundColor(colour);
    return 0;
}

// --- Display2D ---

long double Display2D(int, TScriptNode* node, std::string& text) {
    // Writes a CreateModelLayout or CreateModelView call as script text and runs it. Numbers stand
    // in the script itself; the texts travel beside it as slot values, so they are not pasted in
    // as script source.
    const int count = Params(node);
    // Without parameters the atom is a; no atom at all is reported and the model is shown.
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom) && gInterpreter->Atoms != nullptr) atom = gInterpreter->Atoms->ModelAtom;
    // Gives an empty string for an omitted parameter, and a copy otherwise, because the next
    // evaluation reuses the buffer.
    auto textAt = [&](int index) { return count >= index ? std::string(Text(node, index, text)) : std::string(); };
    const std::string p2 = textAt(2), p3 = textAt(3), p4 = textAt(4);
    const std::string title = count >= 5 ? textAt(5) : std::string("Model Layout");
    // Rounded to a whole number, halves away from zero, so 2.5 is written as 3; omitted gives 0.
    const long long p6 = count >= 6 ? std::llround(Num(node, 6, text)) : 0;
    const long long p7 = count >= 7 ? std::llround(Num(node, 7, text)) : 0;
    const std::string p8 = textAt(8);
    text.clear();
    const std::string atomNumber = std::to_string(static_cast<long long>(AtomValue(atom)));
    const std::string numbers = ", " + std::to_string(p6) + ", " + std::to_string(p7) + ", ";
    std::string script;
    std::vector<std::string> values;
    // 48 is the length of the literal, so this compares only the beginning of p4 and must change
    // together with it. An empty p4, or one that begins with this message, selects the plain view
    // and is not passed on.
    if (!p4.empty() && p4.substr(0, 48) != "msg([You cannot create atoms in the 'Model View'") {
        // The order must match the slot numbers: p2 fills slot 0 and p8 slot 4. For atom 12 with
        // no sixth or seventh parameter the call is CreateModelLayout with 12, slots 0 to 3, 0, 0
        // and slot 4.
        values = {p2, p3, p4, title, p8};
        script = "CreateModelLayout(" + atomNumber + ", " + TextSlot(0) + ", " + TextSlot(1) + ", " + TextSlot(2) + ", " +
                 TextSlot(3) + numbers + TextSlot(4) + ")";
    } else {
        values = {p2, p3, textAt(5), p8};
        script = "CreateModelView(" + atomNumber + ", " + TextSlot(0) + ", " + TextSlot(1) + ", " + TextSlot(2) + numbers +
                 TextSlot(3) + ")";
    }
    return ExecuteWithTextSlots(script, text, values);
}

// Rows are grouped by subject, not sorted by number, and each number occurs once.
const TFunctionTableRow kView2DRoutines[] = {
    {38, Display2D},
    {1064, SetActive<false>},
    {1260, SetActive<true>},
    {1230, EngineKey<&TEngineGlobals::Active2D>},
    {1231, EngineKey<&TEngineGlobals::Active3D>},
    {1232, EngineKey<&TEngineGlobals::Current2D>},
    {1233, EngineKey<&TEngineGlobals::Current3D>},
    {1234, CountViews<false>},
    {1236, CountViews<true>},
    {1235, GetView<false>},
    {1237, GetView<true>},
    {1228, ViewExtent<false>},
    {1229, ViewExtent<true>},
    {1067, ChangeSelection<true>},
    {1068, ChangeSelection<false>},
    {1065, NoSelectedAtoms},
    {1066, SelectedAtoms},
    {1051, SelectionMode},
    {1070, SelectionToClipboard},
    {1071, ClipboardToSelection},
    {1053, ViewFlag<&T2DEngine::GridVisible>},
    {1054, GridSize},
    {1058, SnapToGridFlag},
    {836, GlobalGridSnap},
    {837, GlobalGridSize},
    {839, GlobalExtraClip},
    {1050, ViewFlag<&T2DEngine::ChannelsVisible>},
    {1126, OverrideAtomsDisplay},
    {1127, SetOverrideSettings},
    {942, SetInvisibleLayers},
    {1280, FreezeScreen},
    {1281, UnFreezeScreen},
    {1072, FullScreen},
    {1221, ShowBackground<true>},
    {1222, ShowBackground<false>},
    {520, StaticBackground},
    {897, SetBackgroundColor<false>},
    {161, SetBackgroundColor<true>},
};

} // namespace

void Register2DViewBuiltins(TFunctionTable& table) { ApplyRoutineRows(table, kView2DRoutines); }

} // namespace kq
