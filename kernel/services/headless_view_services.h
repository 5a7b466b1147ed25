#pragma once
// The views in a run without a display: no view opens, so no engine or screen exists and the
// engine globals stay nil; script cameras and lights exist as data. The layer table, the view
// globals and the resource lists are kept in memory (records without engine objects), so that
// models load, save and answer their queries; texture fonts keep their font table. Sounds load into the sound library
// installed for the program (the silent one where there is no device).

#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "kernel/documents/resource_lists.h"
#include "kernel/documents/sound_system.h"
#include "kernel/services/camera.h"
#include "kernel/services/draw_engine_registry.h"
#include "kernel/services/headless_support.h"
#include "kernel/services/light.h"
#include "kernel/services/view_services.h"

namespace kq {

// The font table of the texture fonts; nothing is drawn, as no view ever draws.
class THeadlessDrawText : public IDrawText {
public:
    void SetMemoryBudget(std::int64_t bytes) override { MemoryLimit = bytes; }
    int FindFont(const std::string& face, int height, std::uint8_t style) override;
    int AddFont(const std::string& face, int height, std::uint8_t style) override;
    bool FontExists(int id) const override;
    void DeleteFont(int id) override; // the id stays taken
    void PrepareFont(int, int) override {}
    void SetPosition(float, float) override {}
    void SetPosition3f(float, float, float) override {}
    bool SetPlacement(float, float, float width, float height) override { return width != 0 || height != 0; }
    void SetAlignment(int) override {}
    void DrawText(int, const std::string&, const Vector3f&, float, float, float, float,
                  const std::optional<TSize>&, const std::optional<Vector3f>&, float, bool) override {}

    std::int64_t MemoryLimit = 0;

private:
    std::vector<std::tuple<std::string, int, std::uint8_t>> Fonts_;
};

// Starts without OpenGL: no drawing object is made (nil), but unknown extensions of vector images
// and 3D models raise as with OpenGL, so a windowless run reports the same errors.
class THeadlessAnimClassFactory : public IAnimClassFactory {
public:
    explicit THeadlessAnimClassFactory(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    void Initialize() override {}
    IScreen2D* CreateScreen2D() override { return Absent<IScreen2D>("Views are"); }
    IScreen3D* CreateScreen3D() override { return Absent<IScreen3D>("Views are"); }
    // The resource lists keep their entries without drawing objects.
    ISprite* CreateSprite(const std::string&) override { return nullptr; }
    IVectorImage* CreateVectorImage(const std::string& extension) override {
        VectorImageClassOf(extension);
        return nullptr;
    }
    ITexture* CreateTexture(const std::string&) override { return nullptr; }
    IMaterial* CreateMaterial() override { return nullptr; }
    // Cameras and lights are data: scripts set and read them as with a display, nothing is drawn.
    ICamera* CreateCamera() override { return new TCamera; }
    ITargetCamera* CreateTargetCamera() override { return new TTargetCamera; }
    IDirectionalLight* CreateDirectionalLight() override { return new TDirectionalLight; }
    IOmniLight* CreateOmniLight() override { return new TOmniLight; }
    ISpotLight* CreateSpotLight() override { return new TSpotLight; }
    IDrawText* CreateDrawText() override { return new THeadlessDrawText; }
    IModel3D* CreateModel3D(const std::string& extension) override {
        Model3DClassOf(extension);
        return nullptr;
    }
    TBitmap CreatePreviewBitmap(const std::string& fileName) override;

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
    HeadlessViewServices() : Factory_(std::make_unique<THeadlessAnimClassFactory>(Reporter_)) {}
    // The script cameras and lights go first, then the members in the order that ReleaseViews keeps.
    ~HeadlessViewServices() override { ReleaseScriptCamerasAndLights(); }
    // Runs the trigger of an event binding; the simulator installs it (FireImmediateEvent).
    using TTriggerRunner = std::function<void(TAtom* atom, TAtom* involved, int trigger, int eventCode)>;
    void SetTriggerRunner(TTriggerRunner runner) { TriggerRunner_ = std::move(runner); }

    TLayerTable& Layers() override { return Layers_; }
    TEngineGlobals& Engines() override { return Engines_; }
    TViewGlobals& Globals() override { return Globals_; }

    void CreateResourceLists() override;
    void ReleaseViews() override;
    T2DIcons& Icons2D() override { return *Icons_; }
    TTextures& Textures() override { return *Textures_; }
    TMaterials& Materials() override { return *Materials_; }
    T3DModels& Models3D() override { return *Models_; }
    TSounds& Sounds() override { return *Sounds_; }
    std::int32_t GetIconTexture(std::int32_t iconId) override;
    ITexture* GetTextureObject(std::int32_t textureId) override;

    const std::vector<IDrawEngine*>& DrawEngines() const override { return Registry_.Engines(); }
    IDrawEngine* FindDrawEngine(std::int32_t windowKey, TEngineKind kind) override {
        return Registry_.FindDrawEngine(windowKey, kind);
    }
    // No engine class is entered without a display, so creating a view raises.
    TDrawEngineRegistry& Registry() { return Registry_; }
    int GetScreenBitsPerPixel() override { return 32; }
    TWindowHandle GetTopLevelWindow(TWindowHandle window) override { return window; }
    int PointsToPixels(int points) override { return kq::PointsToPixels(points, 96); }
    // No screen, no cursor: (0, 0).
    void GetCursorPos(std::int32_t& x, std::int32_t& y) override { x = y = 0; }

    IAnimClassFactory& AnimClassFactory() override { return *Factory_; }
    IDrawText* TextureFonts() override { return TextureFonts_.get(); }
    void SetTextureFonts(IDrawText* fonts) override { TextureFonts_.reset(fonts); }

    bool InitSoundSystem(TWindowHandle window) override;
    void DoneSoundSystem() override;
    TSoundSystem* SoundSystem() override { return SoundSystem_.get(); }

    std::int32_t ShowAddIconForm(bool) override { return Dialog("The Load Icon dialog is"); }
    std::int32_t ShowMaterialEditor() override { return Dialog("The Material Editor is"); }
    std::int32_t ShowModel3DEditor() override { return Dialog("The 3D Model editor is"); }
    std::int32_t DisplayIconBrowser(int, int) override { return Dialog("The Resource Manager is"); }
    void DisplayResourceManager(bool show) override;
    void ShowModalResourceManager() override { Dialog("The Resource Manager is"); }
    void CreateResourceWindows() override {}
    // JPEG and bitmap pictures convert without a display.
    bool ConvertImageFile(const std::string& source, const std::string& target, int quality) override;

    void RunAtomChangeTrigger(TAtom* atom, TAtom* involved, int trigger, int eventCode) override;

protected:
    // The views with a display keep this data and these answers and bring their own class factory.
    explicit HeadlessViewServices(std::unique_ptr<IAnimClassFactory> factory) : Factory_(std::move(factory)) {}

private:
    std::int32_t Dialog(const std::string& name);
    void ReleaseScriptCamerasAndLights();

    TUnavailableReporter Reporter_;
    TLayerTable Layers_;
    TEngineGlobals Engines_;
    TViewGlobals Globals_;
    std::unique_ptr<IAnimClassFactory> Factory_;
    std::unique_ptr<TLibrarySoundSystem> SoundSystem_;
    // Before the lists: drawings and 3D models write with the fonts until they are freed.
    std::unique_ptr<IDrawText> TextureFonts_;
    std::unique_ptr<TIconList> Icons_ = std::make_unique<TIconList>(*Factory_);
    std::unique_ptr<TTextureList> Textures_ = std::make_unique<TTextureList>(*Factory_);
    std::unique_ptr<TMaterialList> Materials_ = std::make_unique<TMaterialList>(*Factory_, *Textures_);
    std::unique_ptr<TModelList> Models_ = std::make_unique<TModelList>(*Factory_);
    std::unique_ptr<TSoundList> Sounds_ = std::make_unique<TSoundList>(SoundSystem_);
    TDrawEngineRegistry Registry_{*this}; // last: its engines close while the fonts still exist
    TTriggerRunner TriggerRunner_;
};

} // namespace kq
