#pragma once
// The OpenGL class factory: Initialize starts OpenGL, and each creation routine makes an object of
// the class entered for its kind. The modules that implement the classes (screens, cameras,
// lights, materials, textures, sprites, texture fonts, metafiles) and the importers (drawings and
// 3D models) enter them with RegisterAnimClass; asking for a kind nobody entered raises.

#include <any>
#include <functional>
#include <map>

#include "kernel/documents/resource_lists.h"
#include "kernel/services/view_services.h"

namespace kq {

enum class TAnimClass {
    Screen2D,
    Screen3D,
    Sprite,
    MetaFile,
    DxfVectorImage,
    Texture,
    Material,
    Camera,
    TargetCamera,
    DirectionalLight,
    OmniLight,
    SpotLight,
    DrawText,
    Vrml,
    ThreeDS,
    DxfModel3D,
};

// The class name of a kind, as messages show it ("glScreen3D").
const char* AnimClassName(TAnimClass kind);

template <class I>
using TAnimConstructor = std::function<I*()>;

class glAnimClassFactory : public IAnimClassFactory {
public:
    // Enters (or replaces) the class of a kind; I is the abstract class the kind's routine returns.
    template <class I>
    void RegisterAnimClass(TAnimClass kind, TAnimConstructor<I> constructor) {
        Classes_[kind] = std::move(constructor);
    }

    void Initialize() override;
    IScreen2D* CreateScreen2D() override { return Make<IScreen2D>(TAnimClass::Screen2D); }
    IScreen3D* CreateScreen3D() override { return Make<IScreen3D>(TAnimClass::Screen3D); }
    ISprite* CreateSprite(const std::string&) override { return Make<ISprite>(TAnimClass::Sprite); }
    IVectorImage* CreateVectorImage(const std::string& extension) override;
    ITexture* CreateTexture(const std::string&) override { return Make<ITexture>(TAnimClass::Texture); }
    IMaterial* CreateMaterial() override { return Make<IMaterial>(TAnimClass::Material); }
    ICamera* CreateCamera() override { return Make<ICamera>(TAnimClass::Camera); }
    ITargetCamera* CreateTargetCamera() override { return Make<ITargetCamera>(TAnimClass::TargetCamera); }
    IDirectionalLight* CreateDirectionalLight() override {
        return Make<IDirectionalLight>(TAnimClass::DirectionalLight);
    }
    IOmniLight* CreateOmniLight() override { return Make<IOmniLight>(TAnimClass::OmniLight); }
    ISpotLight* CreateSpotLight() override { return Make<ISpotLight>(TAnimClass::SpotLight); }
    IDrawText* CreateDrawText() override { return Make<IDrawText>(TAnimClass::DrawText); }
    IModel3D* CreateModel3D(const std::string& extension) override;
    // Pictures are read by the preview reader the program installed.
    TBitmap CreatePreviewBitmap(const std::string& fileName) override { return ReadPreview(fileName); }

private:
    template <class I>
    I* Make(TAnimClass kind) {
        auto found = Classes_.find(kind);
        if (found == Classes_.end())
            ClassMissing(kind);
        return std::any_cast<const TAnimConstructor<I>&>(found->second)();
    }
    [[noreturn]] static void ClassMissing(TAnimClass kind);

    std::map<TAnimClass, std::any> Classes_;
};

} // namespace kq
