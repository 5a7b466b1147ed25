#pragma once
// The views in a run without a display: no view opens, so no engine, screen, camera or light
// exists and the engine globals stay nil. The layer table, the view globals and the resource
// lists are kept in memory (records without engine objects), so that models load, save and
// answer their queries; texture fonts keep their font table.

#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "kernel/services/draw_engine_registry.h"
#include "kernel/services/headless_support.h"
#include "kernel/services/view_services.h"

namespace kq {

template <class Base, class Record>
class THeadlessResourceList : public Base {
public:
    bool Exists(std::int32_t id) const override { return Get(id) != nullptr; }
    const Record* Get(std::int32_t id) const override {
        return id >= 1 && id <= Count() ? &Items_[static_cast<std::size_t>(id) - 1] : nullptr;
    }
    std::string GetName(std::int32_t id) const override { return Get(id) ? Get(id)->Name : ""; }
    std::string GetFileName(std::int32_t id) const override {
        const Record* record = Get(id);
        if constexpr (requires { record->FileName; })
            return record ? record->FileName : "";
        else
            return "";
    }
    std::int32_t IndexOfName(const std::string& name) const override {
        for (std::int32_t id = 1; id <= Count(); ++id)
            if (Items_[static_cast<std::size_t>(id) - 1].Name == name)
                return id;
        return 0;
    }
    // Headless records hold no engine objects, so no object is found.
    std::int32_t IndexOfObject(const void*) const override { return 0; }
    std::int32_t Count() const override { return static_cast<std::int32_t>(Items_.size()); }

protected:
    std::int32_t Append(Record record) {
        Items_.push_back(std::move(record));
        return Count();
    }

private:
    std::vector<Record> Items_;
};

class THeadlessIcons : public THeadlessResourceList<T2DIcons, R2DIcon> {
public:
    std::int32_t AddIcon(const std::string& fileName, const std::string& name,
                         TResourceExtraInfo extraInfo) override;
};

class THeadlessTextures : public THeadlessResourceList<TTextures, RTexture> {
public:
    std::int32_t AddTexture(const std::string& fileName, const std::string& name, int width, int height,
                            int magFilter, int minFilter) override;
};

class THeadlessMaterials : public THeadlessResourceList<TMaterials, RMaterial> {
public:
    std::int32_t AddMaterial(const std::string& name, const TMaterialSettings& settings) override;
};

class THeadlessModels3D : public THeadlessResourceList<T3DModels, R3DModel> {
public:
    std::int32_t AddModel(const std::string& fileName, const std::string& name,
                          const std::optional<TModelTransformation>& transformation) override;
};

// Without a sound system no sound loads.
class THeadlessSounds : public THeadlessResourceList<TSounds, RSound> {
public:
    std::int32_t AddSound(const std::string& fileName, const std::string& name, bool flag) override;
};

// The font table of the texture fonts; nothing is drawn, as no view ever draws.
class THeadlessDrawText : public IDrawText {
public:
    void SetMemoryLimit(std::int64_t bytes) override { MemoryLimit = bytes; }
    int FindFont(const std::string& face, int height, bool bold) override;
    int AddFont(const std::string& face, int height, bool bold) override;
    bool FontExists(int id) const override;
    void DeleteFont(int id) override; // the id stays taken
    void PrepareFont(int, int) override {}
    void SetPosition(float, float) override {}
    void SetPosition3f(float, float, float) override {}
    void SetPlacement(float, float, float, float) override {}
    void SetAlignment(int) override {}
    void DrawText(int, const std::string&, const Vector3f&, float, float, float, float,
                  const std::optional<TSize>&, const std::optional<Vector3f>&, float, bool) override {}

    std::int64_t MemoryLimit = 0;

private:
    std::vector<std::tuple<std::string, int, bool>> Fonts_;
};

// Starts without OpenGL: no drawing object is made (nil), but unknown extensions of vector images
// and 3D models raise as with OpenGL, so a windowless run reports the same errors.
class THeadlessAnimClassFactory : public IAnimClassFactory {
public:
    explicit THeadlessAnimClassFactory(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    void Initialize() override {}
    IScreen2D* CreateScreen2D() override { return Absent<IScreen2D>("Views are"); }
    IScreen3D* CreateScreen3D() override { return Absent<IScreen3D>("Views are"); }
    ISprite* CreateSprite(const std::string&) override { return Absent<ISprite>("Drawing objects are"); }
    IVectorImage* CreateVectorImage(const std::string& extension) override {
        VectorImageClassOf(extension);
        return Absent<IVectorImage>("Drawing objects are");
    }
    ITexture* CreateTexture(const std::string&) override { return Absent<ITexture>("Drawing objects are"); }
    IMaterial* CreateMaterial() override { return Absent<IMaterial>("Drawing objects are"); }
    ICamera* CreateCamera() override { return Absent<ICamera>("Cameras and lights are"); }
    ITargetCamera* CreateTargetCamera() override { return Absent<ITargetCamera>("Cameras and lights are"); }
    IDirectionalLight* CreateDirectionalLight() override {
        return Absent<IDirectionalLight>("Cameras and lights are");
    }
    IOmniLight* CreateOmniLight() override { return Absent<IOmniLight>("Cameras and lights are"); }
    ISpotLight* CreateSpotLight() override { return Absent<ISpotLight>("Cameras and lights are"); }
    IDrawText* CreateDrawText() override { return new THeadlessDrawText; }
    IModel3D* CreateModel3D(const std::string& extension) override {
        Model3DClassOf(extension);
        return Absent<IModel3D>("Drawing objects are");
    }

private:
    template <class T>
    T* Absent(const std::string& facility) {
        Reporter_.Report(facility);
        return nullptr;
    }
    TUnavailableReporter& Reporter_;
};

class HeadlessViewServices : public ViewServices {
public:
    // Runs the trigger of an event binding; the simulator installs it (FireImmediateEvent).
    using TTriggerRunner = std::function<void(TAtom* atom, TAtom* involved, int trigger, int eventCode)>;
    void SetTriggerRunner(TTriggerRunner runner) { TriggerRunner_ = std::move(runner); }

    TLayerTable& Layers() override { return Layers_; }
    TEngineGlobals& Engines() override { return Engines_; }
    TViewGlobals& Globals() override { return Globals_; }

    void CreateResourceLists() override;
    T2DIcons& Icons2D() override { return *Icons_; }
    TTextures& Textures() override { return *Textures_; }
    TMaterials& Materials() override { return *Materials_; }
    T3DModels& Models3D() override { return *Models_; }
    TSounds& Sounds() override { return *Sounds_; }
    std::int32_t GetIconTexture(std::int32_t) override { return 0; }
    ITexture* GetTextureObject(std::int32_t) override { return nullptr; }

    const std::vector<IDrawEngine*>& DrawEngines() const override { return Registry_.Engines(); }
    IDrawEngine* FindDrawEngine(std::int32_t windowKey, TEngineKind kind) override {
        return Registry_.FindDrawEngine(windowKey, kind);
    }
    // No engine class is entered without a display, so creating a view raises.
    TDrawEngineRegistry& Registry() { return Registry_; }
    int GetScreenBitsPerPixel() override { return 32; }
    TWindowHandle GetTopLevelWindow(TWindowHandle window) override { return window; }
    int PointsToPixels(int points) override { return kq::PointsToPixels(points, 96); }

    IAnimClassFactory& AnimClassFactory() override { return Factory_; }
    IDrawText* TextureFonts() override { return TextureFonts_.get(); }
    void SetTextureFonts(IDrawText* fonts) override { TextureFonts_.reset(fonts); }

    bool InitSoundSystem(TWindowHandle) override;
    void DoneSoundSystem() override {}
    TSoundSystem* SoundSystem() override { return nullptr; }

    std::int32_t ShowAddIconForm(bool) override { return Dialog("The Load Icon dialog is"); }
    std::int32_t ShowMaterialEditor() override { return Dialog("The Material Editor is"); }
    std::int32_t ShowModel3DEditor() override { return Dialog("The 3D Model editor is"); }
    std::int32_t DisplayIconBrowser() override { return Dialog("The Resource Manager is"); }
    void DisplayResourceManager(bool show) override;
    void CreateResourceWindows() override {}
    bool ConvertImageFile(const std::string&, const std::string&, int) override {
        Reporter_.Report("Image conversion is");
        return false;
    }

    void RunAtomChangeTrigger(TAtom* atom, TAtom* involved, int trigger, int eventCode) override;

private:
    std::int32_t Dialog(const std::string& name);

    TUnavailableReporter Reporter_;
    TLayerTable Layers_;
    TEngineGlobals Engines_;
    TViewGlobals Globals_;
    std::unique_ptr<THeadlessIcons> Icons_ = std::make_unique<THeadlessIcons>();
    std::unique_ptr<THeadlessTextures> Textures_ = std::make_unique<THeadlessTextures>();
    std::unique_ptr<THeadlessMaterials> Materials_ = std::make_unique<THeadlessMaterials>();
    std::unique_ptr<THeadlessModels3D> Models_ = std::make_unique<THeadlessModels3D>();
    std::unique_ptr<THeadlessSounds> Sounds_ = std::make_unique<THeadlessSounds>();
    THeadlessAnimClassFactory Factory_{Reporter_};
    std::unique_ptr<IDrawText> TextureFonts_;
    TDrawEngineRegistry Registry_{*this}; // last: its engines close while the fonts still exist
    TTriggerRunner TriggerRunner_;
};

} // namespace kq
