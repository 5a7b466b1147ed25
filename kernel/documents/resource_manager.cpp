/*
 * Turns the resource lists behind Views() into captions, description lines and removal results
 * that can be shown as they are. Calls that treat the kinds alike go through WithList, which picks
 * the list and runs a generic lambda on it; ResourceDescription picks its list itself, because the
 * records differ and need their own describing functions. Nothing is cached here: a call reads the
 * lists, and for sounds the sound system, as they stand. The preview pointers in the items point
 * into those lists, so items have to be fetched again after a removal.
 */
#include "kernel/documents/resource_manager.h"

#include "kernel/base/number_text.h"
#include "kernel/documents/resource_lists.h"
#include "kernel/documents/sound_system.h"
#include "kernel/services/service_registry.h"

namespace kq {

// The first row doubles as the fallback of ResourcePageOf. HasDescription has to agree with
// ResourceDescription, which gives materials no lines.
const std::array<TResourcePage, 5> kResourcePages = {{
    {ResourceKind::Icons2D, kPageIcons2D, "2D Icons", "2D icon", "2D icons", true},
    {ResourceKind::Models3D, kPageModels3D, "3D Models", "3D model", "3D models", true},
    {ResourceKind::Sounds, kPageSounds, "Sounds", "sound", "sounds", true},
    {ResourceKind::Textures, kPageTextures, "Textures", "texture", "textures", true},
    {ResourceKind::Materials, kPageMaterials, "Materials", "material", "materials", false},
}};

namespace {

// Runs Fn on the resource list of Kind.
template <class Fn> decltype(auto) WithList(ResourceKind kind, Fn&& fn) {
    // The lists differ in type, so fn is compiled for each of them and must return the same type
    // every time, or the deduced return type conflicts. Sounds leaves the switch to share the
    // final return, so no path ends without a result.
    ViewServices& views = Views();
    switch (kind) {
    case ResourceKind::Icons2D: return fn(views.Icons2D());
    case ResourceKind::Materials: return fn(views.Materials());
    case ResourceKind::Models3D: return fn(views.Models3D());
    case ResourceKind::Textures: return fn(views.Textures());
    case ResourceKind::Sounds: break;
    }
    return fn(views.Sounds());
}

std::string Number(long double value) {
    return FormatShortest(value);
}

std::string TransparencyText(std::uint8_t mode) {
    switch (mode) {
    case 0: return "None";
    case 1: return "Color based";
    case 2: return "Alpha map";
    default: return "Unknown transparency type";
    }
}

std::string FilterText(std::uint8_t code) {
    return code == 0 ? "Linear" : code == 1 ? "Bilinear" : "Unknown zoom type";
}

// Rows count from 1: row 15 reads index 14, and 0, the answer of Find2DFileType for an unknown
// extension, gives an empty text.
const char* FileTypeText2D(std::int32_t row) {
    return row >= 1 && row <= static_cast<std::int32_t>(k2DFileTypes.size())
               ? k2DFileTypes[static_cast<std::size_t>(row) - 1].Description
               : "";
}

void DescribeIcon(const R2DIcon& icon, std::vector<std::string>& lines) {
    lines.push_back("Filename: " + icon.FileName);
    lines.push_back(std::string("FileType: ") + FileTypeText2D(icon.FileType));
    if (const ISprite* sprite = icon.Sprite) {
        lines.push_back("Width: " + Number(sprite->Width));
        lines.push_back("Height: " + Number(sprite->Height));
        lines.push_back("Transparency: " + TransparencyText(sprite->LoadMode));
        lines.push_back("Magnification: " + FilterText(sprite->MagFilter));
        lines.push_back("Minification: " + FilterText(sprite->MinFilter));
    }
    if (const IVectorImage* vector = icon.VectorImage) {
        lines.push_back("Width in meters: " + FormatFixed(vector->UnitWidth, 3));
        lines.push_back("Height in meters: " + FormatFixed(vector->UnitHeight, 3));
        lines.push_back("Width in pixels: " + Number(vector->PixelWidth));
        lines.push_back("Height in pixels: " + Number(vector->PixelHeight));
        // The cast gives null for a vector image that is no metafile, which then shows its sizes
        // without author and description.
        if (const auto* metafile = dynamic_cast<const IMetaFile*>(vector)) {
            lines.push_back("Author: " + metafile->Author);
            lines.push_back("Description: " + metafile->Description);
        }
    }
}

void DescribeTexture(const RTexture& texture, std::vector<std::string>& lines) {
    lines.push_back("Filename: " + texture.FileName);
    lines.push_back(std::string("FileType: ") + FileTypeText2D(Find2DFileType(texture.FileName)));
    lines.push_back("Width: " + Number(texture.Width));
    lines.push_back("Height: " + Number(texture.Height));
    lines.push_back("Magnification: " + FilterText(texture.MagFilter));
    lines.push_back("Minification: " + FilterText(texture.MinFilter));
}

void DescribeModel(const R3DModel& model, std::vector<std::string>& lines) {
    lines.push_back("Filename: " + model.FileName);
    const std::int32_t row = model.FileType;
    lines.push_back(std::string("FileType: ") +
                    (row >= 1 && row <= static_cast<std::int32_t>(k3DFileTypes.size())
                         ? k3DFileTypes[static_cast<std::size_t>(row) - 1].Description
                         : ""));
    if (const IModel3D* object = model.Model) {
        lines.push_back("No vertices: " + Number(object->VertexCount));
        lines.push_back("No faces: " + Number(object->FaceCount));
        lines.push_back("Width: " + FormatFixed(object->BoundsSize.X, 2));
        lines.push_back("Height: " + FormatFixed(object->BoundsSize.Y, 2));
        lines.push_back("Depth: " + FormatFixed(object->BoundsSize.Z, 2));
    }
}

void DescribeSound(std::int32_t id, const RSound& sound, std::vector<std::string>& lines) {
    lines.push_back("Filename: " + sound.FileName);
    TSoundSystem* system = Views().SoundSystem();
    // dynamic_cast on a null pointer gives null, so a missing sound system, an unknown id and a
    // sound of another class all end in a null loaded. The file type line is still written then,
    // with kind 0.
    const auto* loaded = system != nullptr ? dynamic_cast<const TLoadedSound*>(system->FindSoundById(id)) : nullptr;
    lines.push_back("Filetype: " + WaveFormatName(loaded != nullptr ? loaded->FileKind : 0));
    if (loaded == nullptr) return;
    lines.push_back("Number of channels: " + Number(loaded->Wave.Channels));
    lines.push_back("Number of samples: " + Number(loaded->Wave.Frames));
    lines.push_back("Bits per sample: " + Number(loaded->Wave.BitsPerSample));
    lines.push_back("Samples per second: " + Number(loaded->Wave.SampleRate));
}

} // namespace

const TResourcePage& ResourcePageOf(ResourceKind kind) {
    for (const TResourcePage& page : kResourcePages)
        if (page.Kind == kind) return page;
    return kResourcePages.front();
}

std::vector<TResourceItem> ResourceItems(ResourceKind kind) {
    return WithList(kind, [](auto& list) {
        std::vector<TResourceItem> items;
        // In the lists of resource_lists.h First and Next share one position kept in the list, so
        // the loop body must not start another walk of the same list.
        for (std::int32_t id = list.First(); id != 0; id = list.Next()) {
            TResourceItem item{id, "[" + std::to_string(id) + "]\r" + list.GetName(id), nullptr};
            // Decided when the lambda is compiled: a record type without a Preview member leaves
            // the pointer null. Otherwise it points into the record and holds until the entry is
            // deleted.
            if constexpr (requires { list.Get(id)->Preview; }) item.Preview = &list.Get(id)->Preview;
            items.push_back(std::move(item));
        }
        return items;
    });
}

bool ResourceExists(ResourceKind kind, std::int32_t id) {
    return WithList(kind, [id](auto& list) { return list.Exists(id); });
}

std::string ResourceName(ResourceKind kind, std::int32_t id) {
    return WithList(kind, [id](auto& list) { return list.GetName(id); });
}

std::vector<std::string> ResourceDescription(ResourceKind kind, std::int32_t id) {
    std::vector<std::string> lines;
    ViewServices& views = Views();
    switch (kind) {
    case ResourceKind::Icons2D:
        if (const R2DIcon* icon = views.Icons2D().Get(id)) DescribeIcon(*icon, lines);
        break;
    case ResourceKind::Textures:
        if (const RTexture* texture = views.Textures().Get(id)) DescribeTexture(*texture, lines);
        break;
    case ResourceKind::Models3D:
        if (const R3DModel* model = views.Models3D().Get(id)) DescribeModel(*model, lines);
        break;
    case ResourceKind::Sounds:
        if (const RSound* sound = views.Sounds().Get(id)) DescribeSound(id, *sound, lines);
        break;
    case ResourceKind::Materials: break;
    }
    return lines;
}

std::string RemoveQuestion(ResourceKind kind, bool several) {
    const TResourcePage& page = ResourcePageOf(kind);
    return std::string("Are you sure you want to delete ") + (several ? "these " : "this ") +
           (several ? page.Several : page.One) + "?";
}

TRemoval RemoveResources(ResourceKind kind, const std::vector<std::int32_t>& ids) {
    TRemoval removal;
    WithList(kind, [&](auto& list) {
        for (const std::int32_t id : ids) {
            // TResourceSlots::Delete throws for an id that names no entry, so such ids are passed
            // over. This also covers an id given twice: with {4, 4} the first pass deletes entry 4
            // and the second finds nothing.
            if (!list.Exists(id)) continue;
            // Must come before Delete, which in TResourceSlots also makes the atoms forget the id:
            // a used entry would vanish from the model without a message.
            if (ResourceInUse(kind, id)) {
                removal.Messages.push_back("Resource '" + list.GetName(id) + "' is still required by one or more atoms.");
                continue;
            }
            list.Delete(id);
            removal.AnyDeleted = true;
        }
    });
    return removal;
}

TThumbnailPlace ThumbnailPlace(int width, int height) {
    // One side that is too large is enough, so 100 x 40 is stretched, while 50 x 50 still fits at
    // 0, 0. A 30 x 20 picture goes to X = (50 - 30) / 2 = 10 and Y = (50 - 20) / 2 = 15; halves
    // round down, so a width of 25 gives 12.
    if (width > kThumbnailSize || height > kThumbnailSize) return {true, 0, 0};
    return {false, (kThumbnailSize - width) / 2, (kThumbnailSize - height) / 2};
}

} // namespace kq
