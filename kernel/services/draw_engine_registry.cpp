/*
 * Owns the open view engines in two parallel slot vectors and hands them out by window key.
 * CreateDrawEngine fills a slot and hooks DrawEngineClosed into the new engine, so an engine that
 * closes by itself also leaves the registry. DestroyDrawEngine and that hook share Unregister,
 * which clears the slot, the engine globals and the window's fonts. A separate table maps windows
 * to engines.
 */
#include "kernel/services/draw_engine_registry.h"

#include <algorithm>

namespace kq {

TDrawEngineRegistry::~TDrawEngineRegistry() {
    DestroyAll();
}

void TDrawEngineRegistry::DestroyAll() {
    // Walks a copy, since destroying an engine changes Bases_ and its close notifications may do
    // so too.
    for (TDrawEngineBase* engine : std::vector<TDrawEngineBase*>(Bases_))
        if (engine) DestroyDrawEngine(engine->WindowKey());
}

void TDrawEngineRegistry::RegisterEngineClass(TEngineKind kind, TEngineConstructor constructor) {
    Classes_[kind] = std::move(constructor);
}

TDrawEngineBase* TDrawEngineRegistry::CreateDrawEngine(TEngineKind kind, TAtom* displayAtom) {
    auto found = Classes_.find(kind);
    if (found == Classes_.end())
        throw EAnimEngine(kind == TEngineKind::ThreeD ? "3D views are not available."
                                                      : "2D views are not available.");
    auto free = std::find(Slots_.begin(), Slots_.end(), nullptr);
    // Kept as an index because push_back can invalidate the iterator; with no free slot it equals
    // the old size, which is where the new entry lands.
    const auto slot = static_cast<std::size_t>(free - Slots_.begin());
    if (free == Slots_.end()) {
        Slots_.push_back(nullptr);
        Bases_.push_back(nullptr);
    }
    // Keys start at 1 and go up with each creation, so a reused slot still gets a new key. The
    // slot is filled only afterwards and stays free if the constructor throws.
    TDrawEngineBase* engine = found->second(++LastKey_, displayAtom);
    engine->AddCloseNotify(&TDrawEngineRegistry::DrawEngineClosed, this);
    Slots_[slot] = engine;
    Bases_[slot] = engine;
    return engine;
}

int TDrawEngineRegistry::SlotOf(std::int32_t windowKey) const {
    for (std::size_t i = 0; i < Bases_.size(); ++i)
        if (Bases_[i] && Bases_[i]->WindowKey() == windowKey) return static_cast<int>(i);
    return -1;
}

// A key that exists under another kind gives null, just like an unknown key.
TDrawEngineBase* TDrawEngineRegistry::FindDrawEngine(std::int32_t windowKey, TEngineKind kind) const {
    const int slot = SlotOf(windowKey);
    if (slot < 0) return nullptr;
    TDrawEngineBase* engine = Bases_[static_cast<std::size_t>(slot)];
    return kind == TEngineKind::Any || engine->Kind() == kind ? engine : nullptr;
}

// The slot must hold an engine. It is emptied rather than erased, so the indexes of the other
// engines stay valid, and the key is read first because the fonts are released by it.
void TDrawEngineRegistry::Unregister(int slot) {
    const auto index = static_cast<std::size_t>(slot);
    const std::int32_t windowKey = Bases_[index]->WindowKey();
    Views_.Engines().Forget(Bases_[index]);
    Slots_[index] = nullptr;
    Bases_[index] = nullptr;
    ReleaseWindowFonts(windowKey);
}

void TDrawEngineRegistry::DestroyDrawEngine(std::int32_t windowKey) {
    const int slot = SlotOf(windowKey);
    if (slot < 0) return;
    // Takes ownership here, so the engine is freed on every way out of the function.
    std::unique_ptr<TDrawEngineBase> engine(Bases_[static_cast<std::size_t>(slot)]);
    Views_.Engines().Forget(engine.get());
    // An engine whose Open failed is freed without closing, so its notifications do not run.
    if (!engine->IsOpen()) engine->RemoveCloseNotify(&TDrawEngineRegistry::DrawEngineClosed);
    // Done before the engine is freed: when its closing then calls DrawEngineClosed, SlotOf finds
    // no such key and nothing is unregistered twice.
    Unregister(slot);
    // Destroying an open engine closes it and runs its close notifications.
    engine.reset();
}

// Once this has run, the key is unknown here, and DestroyDrawEngine with it does nothing.
void TDrawEngineRegistry::DrawEngineClosed(void* registry, std::int32_t windowKey) {
    auto* self = static_cast<TDrawEngineRegistry*>(registry);
    const int slot = self->SlotOf(windowKey);
    if (slot >= 0) self->Unregister(slot);
}

void TDrawEngineRegistry::ReleaseWindowFonts(std::int32_t windowKey) {
    IDrawText* fonts = Views_.TextureFonts();
    if (!fonts) return;
    for (TWindowFont& font : Views_.Globals().WindowFonts)
        if (font.WindowKey == windowKey && font.FontId != 0) {
            // The font is deleted before its entry is reset, as the reset loses the id; the
            // cleared entry keeps a second call from deleting it again.
            fonts->DeleteFont(font.FontId);
            font = TWindowFont{};
        }
}

// An unknown key or a 3D engine leaves the active 2D engine as it was.
void TDrawEngineRegistry::SelectActive2DEngine(std::int32_t windowKey) {
    if (TDrawEngineBase* engine = FindDrawEngine(windowKey, TEngineKind::TwoD))
        Views_.Engines().SetActive2DEngine(engine);
}

void TDrawEngineRegistry::SelectActive3DEngine(std::int32_t windowKey) {
    if (TDrawEngineBase* engine = FindDrawEngine(windowKey, TEngineKind::ThreeD))
        Views_.Engines().SetActive3DEngine(engine);
}

// Duplicates are not checked: a pair added twice needs two calls of Remove.
void TWindowObjects::Add(IDrawEngine* engine, TWindowHandle window) {
    auto free = std::find_if(Pairs_.begin(), Pairs_.end(), [](const Pair& p) { return !p.Engine; });
    if (free != Pairs_.end())
        *free = {engine, window};
    else
        Pairs_.push_back({engine, window});
}

void TWindowObjects::Remove(IDrawEngine* engine, TWindowHandle window) {
    auto found = std::find_if(Pairs_.begin(), Pairs_.end(),
                              [&](const Pair& p) { return p.Engine == engine && p.Window == window; });
    if (found != Pairs_.end()) *found = Pair{};
}

// When several engines share a window, the first in list order wins.
IDrawEngine* TWindowObjects::FindEngine(TWindowHandle window) const {
    auto found = std::find_if(Pairs_.begin(), Pairs_.end(),
                              [&](const Pair& p) { return p.Engine && p.Window == window; });
    return found == Pairs_.end() ? nullptr : found->Engine;
}

// If window 5 has parent 3 and 3 has none, the loop moves to 3, gets 0 and returns 3. The chain of
// parents must end in 0 for the loop to stop.
TWindowHandle GetTopLevelWindow(TWindowHandle window,
                                const std::function<TWindowHandle(TWindowHandle)>& parent) {
    if (!window) return 0;
    for (TWindowHandle up = parent(window); up; up = parent(window))
        window = up;
    return window;
}

} // namespace kq
