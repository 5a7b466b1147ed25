/*
 * Resolves a font request to an id, and on a miss changes shared state: the list in
 * Views().Globals() takes the new font, so a later request from the same window can find it there.
 */
#include "builtins/font_cache.h"

#include <algorithm>

#include "kernel/base/text_routines.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"

namespace kq {

int CachedTextureFont(const TFontRequest& request) {
    IDrawText* fonts = Views().TextureFonts();
    if (!fonts) return 0;
    if (const int id = fonts->FindFont(request.Face, request.Height, request.Bold); id != 0) return id;
    std::vector<TWindowFont>& recorded = Views().Globals().WindowFonts;
    const auto same = [&](const TWindowFont& font) {
        // Size, not Height, is compared, so a recorded font may match at another pixel height;
        // PrepareFont is therefore given the requested one.
        return font.FontId != 0 && font.WindowKey == request.WindowKey && font.Size == request.Size &&
               (!request.CompareBold || font.Bold == request.Bold) &&
               SameTextAscii(font.FaceName, request.Face);
    };
    if (const auto found = std::find_if(recorded.begin(), recorded.end(), same); found != recorded.end()) {
        fonts->PrepareFont(found->FontId, request.Height);
        return found->FontId;
    }
    const int id = fonts->AddFont(request.Face, request.Height, request.Bold);
    const TWindowFont entry{id, request.WindowKey, request.Face, request.Size, request.Bold};
    // An entry with FontId 0 is a free slot and is refilled before the list grows.
    const auto free =
        std::find_if(recorded.begin(), recorded.end(), [](const TWindowFont& f) { return f.FontId == 0; });
    if (free != recorded.end())
        *free = entry;
    else
        recorded.push_back(entry);
    return id;
}

} // namespace kq
