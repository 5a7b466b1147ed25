#include "kernel/services/headless_view_services.h"

#include <algorithm>

#include "kernel/base/text_routines.h"
#include "kernel/files/picture_conversion.h"

namespace kq {

int THeadlessDrawText::FindFont(const std::string& face, int height, std::uint8_t style) {
    auto it = std::find(Fonts_.begin(), Fonts_.end(), std::make_tuple(face, height, style));
    return it == Fonts_.end() ? 0 : static_cast<int>(it - Fonts_.begin()) + 1;
}

bool THeadlessDrawText::FontExists(int id) const {
    return id >= 1 && id <= static_cast<int>(Fonts_.size()) && std::get<1>(Fonts_[static_cast<std::size_t>(id) - 1]) != 0;
}

void THeadlessDrawText::DeleteFont(int id) {
    if (FontExists(id))
        Fonts_[static_cast<std::size_t>(id) - 1] = {};
}

int THeadlessDrawText::AddFont(const std::string& face, int height, std::uint8_t style) {
    if (face.empty())
        throw EAnimEngine("No fontname specified.");
    if (height == 0)
        throw EAnimEngine("Cannot create font with height 0.");
    if (int existing = FindFont(face, height, style))
        return existing;
    Fonts_.emplace_back(face, height, style);
    return static_cast<int>(Fonts_.size());
}

// Pictures are read by the outer libraries, where the program has installed them.
TBitmap THeadlessAnimClassFactory::CreatePreviewBitmap(const std::string& fileName) {
    return ReadPreview(fileName);
}

void HeadlessViewServices::CreateResourceLists() {
    Models_.reset();
    Materials_.reset();
    Icons_ = std::make_unique<TIconList>(*Factory_);
    Textures_ = std::make_unique<TTextureList>(*Factory_);
    Materials_ = std::make_unique<TMaterialList>(*Factory_, *Textures_);
    Models_ = std::make_unique<TModelList>(*Factory_);
    Sounds_ = std::make_unique<TSoundList>(SoundSystem_);
}

// What uses a resource goes before it: the views first (they hold the script cameras and lights and
// draw with everything else), then the script cameras and lights, the 3D models and drawings (which
// write with the texture fonts and hold materials and textures), the materials (which hold
// textures), the icons, the textures, the sounds, and the texture fonts last.
void HeadlessViewServices::ReleaseViews() {
    Registry_.DestroyAll();
    ReleaseScriptCamerasAndLights();
    Models_->Clear();
    Materials_->Clear();
    Icons_->Clear();
    Textures_->Clear();
    Sounds_->Clear();
    TextureFonts_.reset();
}

void HeadlessViewServices::ReleaseScriptCamerasAndLights() {
    for (ICamera* camera : Globals_.Cameras)
        if (camera) camera->Release();
    for (ILight* light : Globals_.Lights)
        if (light) light->Release();
    Globals_.Cameras.clear();
    Globals_.Lights.clear();
    Globals_.LightCount = 0;
}

std::int32_t HeadlessViewServices::GetIconTexture(std::int32_t iconId) {
    return kq::GetIconTexture(*Icons_, *Textures_, iconId);
}

ITexture* HeadlessViewServices::GetTextureObject(std::int32_t textureId) {
    const RTexture* texture = Textures_->Get(textureId);
    return texture != nullptr ? texture->Texture : nullptr;
}

bool HeadlessViewServices::InitSoundSystem(TWindowHandle window) {
    SoundSystem_ = std::make_unique<TLibrarySoundSystem>(InstalledSoundLibrary(), window);
    return SoundSystem_->IsAvailable();
}

void HeadlessViewServices::DoneSoundSystem() { SoundSystem_.reset(); }

// The source's extension decides the direction: a JPEG becomes a bitmap, anything else is read as a
// bitmap and becomes a JPEG.
bool HeadlessViewServices::ConvertImageFile(const std::string& source, const std::string& target, int quality) {
    std::string extension = source.size() >= 4 ? source.substr(source.size() - 4) : "";
    LowerCaseAsciiInPlace(extension);
    if (extension == ".jpg") return ConvertJpegToBitmap(source, target, quality) == 1;
    return ConvertBitmapToJpeg(source, target) == 1;
}

void HeadlessViewServices::DisplayResourceManager(bool show) {
    if (show)
        Reporter_.Report("The Resource Manager is");
}

void HeadlessViewServices::RunAtomChangeTrigger(TAtom* atom, TAtom* involved, int trigger, int eventCode) {
    if (TriggerRunner_)
        TriggerRunner_(atom, involved, trigger, eventCode);
}

std::int32_t HeadlessViewServices::Dialog(const std::string& name) {
    Reporter_.Report(name);
    return 0;
}

} // namespace kq
