#pragma once
// What the resource manager shows and does, apart from its window: its pages in tab order, the list
// items of a resource list, the description lines of an entry, removing the entries that no atom
// uses any more, and where a picture goes on its thumbnail.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/services/view_services.h"

namespace kq {

// The bits of the manager's page mask.
enum : std::int32_t {
    kPageIcons2D = 1,
    kPageMaterials = 2,
    kPageModels3D = 4,
    kPageTextures = 8,
    kPageSounds = 16,
    kAllResourcePages = 31,
};

struct TResourcePage {
    ResourceKind Kind;
    std::int32_t Bit;
    const char* Title;
    const char* One;     // what one entry is called: "this 2D icon?"
    const char* Several; // and several: "these 2D icons?"
    bool HasDescription;
};
// The pages in the order of their tabs, which is also the order of a choice.
extern const std::array<TResourcePage, 5> kResourcePages;
const TResourcePage& ResourcePageOf(ResourceKind kind);

// One chosen entry of a resource list.
struct TResourceSelection {
    ResourceKind Kind = ResourceKind::Icons2D;
    std::int32_t Id = 0;
};

struct TResourceItem {
    std::int32_t Id = 0;
    std::string Caption;              // "[" id "]", a line break, the name
    const TBitmap* Preview = nullptr; // the entry's preview; none for sounds
};
// One item per entry of the list, in the list's order.
std::vector<TResourceItem> ResourceItems(ResourceKind kind);
bool ResourceExists(ResourceKind kind, std::int32_t id);
std::string ResourceName(ResourceKind kind, std::int32_t id);
// The lines that describe an entry; none for materials and for an id that names no entry. Lines
// that need the entry's drawing object or loaded sound are left out where there is none.
std::vector<std::string> ResourceDescription(ResourceKind kind, std::int32_t id);

// "Are you sure you want to delete this 2D icon?", or "these 2D icons?" for several.
std::string RemoveQuestion(ResourceKind kind, bool several);
struct TRemoval {
    bool AnyDeleted = false;
    std::vector<std::string> Messages; // one for each entry that atoms still use, in order
};
// Deletes each entry that no atom of the model refers to; the others stay, with a message each.
TRemoval RemoveResources(ResourceKind kind, const std::vector<std::int32_t>& ids);


inline constexpr int kThumbnailSize = 50;
// A picture larger than the thumbnail either way is stretched over it; a smaller one is centred.
struct TThumbnailPlace {
    bool Stretched = false;
    int X = 0, Y = 0;
};
TThumbnailPlace ThumbnailPlace(int width, int height);

} // namespace kq
