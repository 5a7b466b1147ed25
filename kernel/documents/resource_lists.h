#pragma once
// The program-wide resource lists (gIcons2D, gTextures, gMaterials, g3DModels): entries kept by a
// small integer id, with the file-type tables that say which files each list takes. The drawing
// objects and preview pictures come from the class factory of the views; a run without a display
// keeps the entries without objects, so models load, save and answer their queries all the same.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/services/view_services.h"

namespace kq {

struct R2DFileType {
    const char* Patterns; // comma-separated "*.ext"
    const char* Description;
    const char* ShortName;
    std::uint8_t IsVector;
    std::uint8_t ExtraInfoKind; // 1 sprite information, 2 vector information
};
extern const std::array<R2DFileType, 15> k2DFileTypes;

struct R3DFileType {
    const char* Patterns;
    const char* Description;
    const char* ShortName;
    TModelTransformation DefaultTransformation;
};
extern const std::array<R3DFileType, 3> k3DFileTypes;

// True when Extension (with its dot) is one of the patterns' extensions, ignoring case. Whole
// extensions only: ".p" names no row.
bool FileTypeMatches(const std::string& extension, const char* patterns);
// The 1-based row of the 2D table for the file's extension, 0 when none.
int Find2DFileType(const std::string& fileName);
// The 1-based row of the 3D table, -1 when none. The file's first bytes decide (VRML text, also
// compressed with gzip, or the main chunk of a 3DS file), whatever its name: "x.wrl.gz" and
// "x.wrz" are VRML. A file that cannot be read or shows neither goes by its extension.
int Find3DFileType(const std::string& fileName);
// The extension by which the class factory makes the models of a 3D row (".wrl" for row 1).
std::string Model3DExtension(int row);
// The extension with its dot, as the file name has it ("" when none).
std::string FileExtension(const std::string& fileName);

// The extra information of an icon of a file type that has none of its own: a sprite keyed on
// white with the preferences' filters (255), a vector picture at its natural size.
TResourceExtraInfo DefaultExtraInfo(int kind);
// What an icon loads with: its own extra information, or the file type's default where it has none
// or information of the other kind.
TResourceExtraInfo LoadingInfo(const TResourceExtraInfo& stored, const R2DFileType& type);

// Identity, then translation, scale and the rotations about X, Y and Z multiplied on the right.
Matrix4f BuildStandardTransformation(const TModelTransformation& t);
bool SameStandardTransformation(const TModelTransformation& a, const TModelTransformation& b);
Vector3f GetModelCentre(const IModel3D& model);
// A camera on the negative Y side, looking along +Y, that sees the whole model.
Vector3f FitCameraToModel(const IModel3D& model, float fieldOfView, float nearPlane, float aspect);

// The size of a preview picture: at most 100 x 100, the longer side 100 for a larger picture, the
// other rounded so that the aspect stays; a smaller picture keeps its size.
struct TPreviewSize {
    int Width = 0, Height = 0;
};
TPreviewSize PreviewSize(int width, int height);

// Reads a file's picture as a preview (PreviewSize); the libraries that decode pictures install
// one (platform/picture_previews.h). Without one, previews stay empty.
using TPreviewReader = TBitmap (*)(const std::string& fileName);
void InstallPreviewReader(TPreviewReader reader);
TBitmap ReadPreview(const std::string& fileName);

// A run without a display makes no drawing objects, yet reads the file of each new icon and texture
// as its object would, so that a file the views refuse is refused there too, with their message,
// and nothing of it stays in the list. The views install the checks (views/2d/picture_checks.h);
// without them the files are not read.
struct TPictureFileChecks {
    // As a sprite given the filters loads the file (and, in Info's mode 2, its alpha-map file).
    void (*Sprite)(const std::string& fileName, std::uint8_t magFilter, std::uint8_t minFilter,
                   const TSpriteInfo& info) = nullptr;
    // As the vector image of the file's extension loads it.
    void (*VectorImage)(const std::string& fileName) = nullptr;
    // As a texture given the filters loads the file at the requested size.
    void (*Texture)(const std::string& fileName, std::uint8_t magFilter, std::uint8_t minFilter, int width,
                    int height) = nullptr;
};
void InstallPictureFileChecks(const TPictureFileChecks& checks);

// Likewise a run without a display makes no 3D models, yet reads the file of each new one as its
// model would. The importers install the check (importers/model_gl/model_file_checks.h); without it
// the files are not read.
using TModelFileCheck = void (*)(const std::string& fileName);
void InstallModelFileCheck(TModelFileCheck check);

// Clears every reference of the atoms to a resource that is deleted, so that a later resource that
// takes over the id is not shown in its place.
void ForgetResourceReferences(ResourceKind kind, std::int32_t id);
// Whether the model's root atom or any atom below it refers to the entry.
bool ResourceInUse(ResourceKind kind, std::int32_t id);

// The slot array common to the four lists: a new list has 16 free entries, an add takes the lowest
// free one, a full list grows by 16. Records live on the heap, so a record handed out stays where
// it is when the list grows.
template <class Base, class Record> class TResourceSlots : public Base {
public:
    explicit TResourceSlots(ResourceKind kind) : Kind_(kind), Slots_(kGrowth) {}
    ~TResourceSlots() override = default;

    ResourceKind Kind() const override { return Kind_; }
    void Delete(std::int32_t id) override {
        if (Get(id) == nullptr) throw MMException("Invalid resource index.");
        FreeEntry(id);
        ForgetResourceReferences(Kind_, id);
    }
    void Clear() override {
        for (std::int32_t id = 1; id <= Capacity(); ++id)
            if (Get(id) != nullptr) FreeEntry(id);
        Position_ = -1;
    }
    std::int32_t First() override {
        Position_ = -1;
        return Next();
    }
    std::int32_t Next() override {
        for (std::int32_t index = Position_ + 1; index < Capacity(); ++index)
            if (Slots_[static_cast<std::size_t>(index)]) {
                Position_ = index;
                return index + 1;
            }
        Position_ = -1;
        return 0;
    }
    bool Exists(std::int32_t id) const override { return Get(id) != nullptr; }
    const Record* Get(std::int32_t id) const override {
        return id >= 1 && id <= Capacity() ? Slots_[static_cast<std::size_t>(id) - 1].get() : nullptr;
    }
    Record* Modify(std::int32_t id) override {
        return id >= 1 && id <= Capacity() ? Slots_[static_cast<std::size_t>(id) - 1].get() : nullptr;
    }
    std::string GetName(std::int32_t id) const override {
        const Record* record = Get(id);
        return record != nullptr ? record->Name : "";
    }
    std::string GetFileName(std::int32_t id) const override {
        const Record* record = Get(id);
        if constexpr (requires { record->FileName; })
            return record != nullptr ? record->FileName : "";
        else
            return "";
    }
    std::int32_t IndexOfName(const std::string& name) const override {
        for (std::int32_t id = 1; id <= Capacity(); ++id)
            if (const Record* record = Get(id); record != nullptr && record->Name == name) return id;
        return 0;
    }
    std::int32_t IndexOfObject(const void* object) const override {
        if (object == nullptr) return 0;
        for (std::int32_t id = 1; id <= Capacity(); ++id)
            if (const Record* record = Get(id); record != nullptr && HoldsObject(*record, object)) return id;
        return 0;
    }
    std::int32_t Count() const override {
        std::int32_t used = 0;
        for (const auto& slot : Slots_)
            used += slot ? 1 : 0;
        return used;
    }

protected:
    static constexpr std::size_t kGrowth = 16;

    // Takes the lowest free entry from LowestId on; its id.
    std::int32_t TakeEntry(Record record, std::int32_t lowestId = 1) {
        auto free = std::find_if(Slots_.begin() + (lowestId - 1), Slots_.end(), [](const auto& slot) { return !slot; });
        if (free == Slots_.end()) {
            Slots_.resize(Slots_.size() + kGrowth);
            free = Slots_.end() - kGrowth;
        }
        *free = std::make_unique<Record>(std::move(record));
        return static_cast<std::int32_t>(free - Slots_.begin()) + 1;
    }
    Record& Entry(std::int32_t id) { return *Slots_[static_cast<std::size_t>(id) - 1]; }
    // Releases the entry's drawing objects and frees the entry.
    void FreeEntry(std::int32_t id) {
        ReleaseObjects(Entry(id));
        Slots_[static_cast<std::size_t>(id) - 1].reset();
    }

private:
    std::int32_t Capacity() const { return static_cast<std::int32_t>(Slots_.size()); }
    virtual void ReleaseObjects(Record& record) = 0;
    virtual bool HoldsObject(const Record& record, const void* object) const = 0;

    ResourceKind Kind_;
    std::vector<std::unique_ptr<Record>> Slots_;
    std::int32_t Position_ = -1;
};

// A drawing (or any vector picture) as a 2D icon whose larger side is Size in model units, the other
// keeping its ratio; Flag inverts black and white. The picture's sizes are kept with the icon, so
// that a saved model loads it at that size again. A name in the list already gives its id.
std::int32_t AddDrawingIcon(T2DIcons& icons, const std::string& fileName, const std::string& name, float size,
                            std::uint8_t flag);

class TIconList : public TResourceSlots<T2DIcons, R2DIcon> {
public:
    explicit TIconList(IAnimClassFactory& factory)
        : TResourceSlots(ResourceKind::Icons2D), Factory_(factory) {}
    ~TIconList() override { Clear(); }
    // Raises MMException "Cannot add 2D icon with extension '%s'.".
    std::int32_t AddIcon(const std::string& fileName, const std::string& name, TResourceExtraInfo extraInfo,
                         TAnimObject* object = nullptr) override;
    void SetExtraInfo(std::int32_t id, TResourceExtraInfo extraInfo) override;
    void ChangeIcon(std::int32_t id, const std::string& name, TAnimObject* object,
                    TResourceExtraInfo extraInfo) override;
    // Stores the texture made from the icon (GetIconTexture).
    void SetTextureId(std::int32_t id, std::int32_t textureId) override { Entry(id).TextureId = textureId; }

private:
    void Load(R2DIcon& icon, const R2DFileType& row, TAnimObject* object);
    void ReleaseObjects(R2DIcon& icon) override;
    bool HoldsObject(const R2DIcon& icon, const void* object) const override;
    IAnimClassFactory& Factory_;
};

class TTextureList : public TResourceSlots<TTextures, RTexture> {
public:
    explicit TTextureList(IAnimClassFactory& factory)
        : TResourceSlots(ResourceKind::Textures), Factory_(factory) {}
    ~TTextureList() override { Clear(); }
    std::int32_t AddTexture(const std::string& fileName, const std::string& name, int width, int height,
                            int magFilter, int minFilter, ITexture* texture = nullptr) override;
    void ChangeTexture(std::int32_t id, int width, int height, std::uint8_t magFilter, std::uint8_t minFilter,
                       ITexture* texture) override;

private:
    void ReleaseObjects(RTexture& texture) override;
    bool HoldsObject(const RTexture& texture, const void* object) const override;
    IAnimClassFactory& Factory_;
};

class TMaterialList : public TResourceSlots<TMaterials, RMaterial> {
public:
    TMaterialList(IAnimClassFactory& factory, TTextures& textures)
        : TResourceSlots(ResourceKind::Materials), Factory_(factory), Textures_(textures) {}
    ~TMaterialList() override { Clear(); }
    std::int32_t AddMaterial(const std::string& name, const TMaterialSettings& settings,
                             IMaterial* material = nullptr) override;

private:
    void ReleaseObjects(RMaterial& material) override;
    bool HoldsObject(const RMaterial& material, const void* object) const override;
    IAnimClassFactory& Factory_;
    TTextures& Textures_;
};

class TModelList : public TResourceSlots<T3DModels, R3DModel> {
public:
    explicit TModelList(IAnimClassFactory& factory)
        : TResourceSlots(ResourceKind::Models3D), Factory_(factory) {}
    ~TModelList() override { Clear(); }
    // Raises MMException "Cannot add 3D model with extension '%s'.".
    std::int32_t AddModel(const std::string& fileName, const std::string& name,
                          const std::optional<TModelTransformation>& transformation,
                          IModel3D* model = nullptr) override;

private:
    void ReleaseObjects(R3DModel& model) override;
    bool HoldsObject(const R3DModel& model, const void* object) const override;
    IAnimClassFactory& Factory_;
};

// GetIconTexture: the texture made from an icon's file under the icon's name, made on first use
// with the preferences' 3D filters; 0 for an unknown icon.
std::int32_t GetIconTexture(TIconList& icons, TTextures& textures, std::int32_t iconId);

} // namespace kq
