#pragma once
// gDrawEngines: the open views by window key, the routines that create, find and destroy them, and
// TWindowObjects, the table from windows to engines that the engines' window procedures consult.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "kernel/services/draw_engine_base.h"

namespace kq {

class TDrawEngineRegistry {
public:
    // Makes an engine of one kind (the virtual constructor of that engine class).
    using TEngineConstructor = std::function<TDrawEngineBase*(std::int32_t windowKey, TAtom* displayAtom)>;

    // The registry clears the engine globals and releases the fonts of Views when engines go.
    explicit TDrawEngineRegistry(ViewServices& views) : Views_(views) {}
    ~TDrawEngineRegistry();
    TDrawEngineRegistry(const TDrawEngineRegistry&) = delete;
    TDrawEngineRegistry& operator=(const TDrawEngineRegistry&) = delete;

    // Enters the class of 2D or 3D engines; the views library does this when it starts.
    void RegisterEngineClass(TEngineKind kind, TEngineConstructor constructor);

    // Creates an engine (not opened) under the next key. Raises EAnimEngine when no class of that
    // kind was entered.
    TDrawEngineBase* CreateDrawEngine(TEngineKind kind, TAtom* displayAtom);
    // The first engine with the key and exactly that kind (Any matches every kind); nil when none.
    TDrawEngineBase* FindDrawEngine(std::int32_t windowKey, TEngineKind kind) const;
    // Destroys the engine with the key (an open one closes first); an unknown key does nothing.
    void DestroyDrawEngine(std::int32_t windowKey);
    // Destroys every engine, as the program ends.
    void DestroyAll();
    // Frees every texture font made for the window.
    void ReleaseWindowFonts(std::int32_t windowKey);

    void SelectActive2DEngine(std::int32_t windowKey);
    void SelectActive3DEngine(std::int32_t windowKey);

    // The slots; a nil entry is free.
    const std::vector<IDrawEngine*>& Engines() const { return Slots_; }

private:
    // The close notification registered on every engine: takes it out without freeing it.
    static void DrawEngineClosed(void* registry, std::int32_t windowKey);
    int SlotOf(std::int32_t windowKey) const;
    void Unregister(int slot);

    ViewServices& Views_;
    std::map<TEngineKind, TEngineConstructor> Classes_;
    std::vector<IDrawEngine*> Slots_;
    std::vector<TDrawEngineBase*> Bases_; // the same engines, with their base
    std::int32_t LastKey_ = 0;
};

// Pairs of engine and window; a pair with a nil engine is free.
class TWindowObjects {
public:
    void Add(IDrawEngine* engine, TWindowHandle window);
    // Frees the first pair whose engine and window both match.
    void Remove(IDrawEngine* engine, TWindowHandle window);
    IDrawEngine* FindEngine(TWindowHandle window) const;

private:
    struct Pair {
        IDrawEngine* Engine = nullptr;
        TWindowHandle Window = 0;
    };
    std::vector<Pair> Pairs_;
};

// Follows Parent from Window until a window has no parent; 0 gives 0.
TWindowHandle GetTopLevelWindow(TWindowHandle window,
                                const std::function<TWindowHandle(TWindowHandle)>& parent);

} // namespace kq
