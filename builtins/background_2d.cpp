#include "builtins/background_2d.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "kernel/script/builtin_support.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"

namespace kq {

namespace {

// Runs Apply on every open 2D view.
template <class Apply> void ForEach2DView(Apply apply) {
    for (IDrawEngine* engine : Views().DrawEngines())
        if (auto* view = dynamic_cast<T2DEngine*>(engine)) apply(*view);
}

std::uint8_t ClampedByte(std::int32_t value, std::int32_t highest) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, highest));
}

// Set2DBackground(icon [, mode, scale x, scale y, in pixels, x, y, width, height]): icon 0 hides the
// background; an icon of the icon list becomes the background of every 2D view and is shown.
long double Set2DBackground(int, TScriptNode* node, std::string& result) {
    const std::int32_t icon = Int(node, 1, result);
    result.clear();
    TViewGlobals& globals = Views().Globals();
    if (icon == 0) {
        ForEach2DView([](T2DEngine& view) { view.BackgroundVisible() = false; });
        globals.Background2DVisible = false;
        return 0;
    }
    if (!Views().Icons2D().Exists(icon)) return 0;
    TBackground2D background;
    background.IconId = icon;
    background.Mode = ClampedByte(Int(node, 2, result), 3);
    background.ScaleX = static_cast<double>(Num(node, 3, result));
    background.ScaleY = static_cast<double>(Num(node, 4, result));
    background.InPixels = ClampedByte(Int(node, 5, result), 1);
    background.X = static_cast<double>(Num(node, 6, result));
    background.Y = static_cast<double>(Num(node, 7, result));
    background.Width = static_cast<double>(Num(node, 8, result));
    background.Height = static_cast<double>(Num(node, 9, result));
    result.clear();
    globals.Background2D = background;
    globals.Background2DVisible = true;
    ForEach2DView([&](T2DEngine& view) {
        view.SetBackground(background);
        view.BackgroundVisible() = true;
    });
    return 0;
}

const TFunctionTableRow kBackground2DRoutines[] = {
    {1220, Set2DBackground},
};

} // namespace

void RegisterBackground2DBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kBackground2DRoutines);
}

} // namespace kq
