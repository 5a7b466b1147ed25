#include "kernel/services/headless_view_services.h"

#include <algorithm>

namespace kq {

namespace {

bool IsOneOf(const std::string& ext, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return ext == e; });
}

bool IsImageExtension(const std::string& ext) {
    return IsOneOf(ext, {"bmp", "jpg", "jpeg", "png", "gif", "ico", "tga", "tif", "tiff"});
}

bool IsVectorExtension(const std::string& ext) { return IsOneOf(ext, {"wmf", "emf"}); }

} // namespace

std::int32_t THeadlessIcons::AddIcon(const std::string& fileName, const std::string& name,
                                     TResourceExtraInfo extraInfo) {
    if (std::int32_t existing = IndexOfName(name))
        return existing;
    std::string ext = LowerExtension(fileName);
    if (!IsImageExtension(ext) && !IsVectorExtension(ext))
        throw MMException("Cannot add 2D icon with extension '" + ext + "'.");
    R2DIcon icon;
    icon.Name = name;
    icon.FileName = fileName;
    icon.VectorFlag = IsVectorExtension(ext) ? 1 : 0;
    icon.ExtraInfo = std::move(extraInfo);
    return Append(std::move(icon));
}

std::int32_t THeadlessTextures::AddTexture(const std::string& fileName, const std::string& name, int width,
                                           int height, int magFilter, int minFilter) {
    if (std::int32_t existing = IndexOfName(name))
        return existing;
    std::string ext = LowerExtension(fileName);
    if (IsVectorExtension(ext))
        throw MMException("Cannot create texture of vector based image with extension " + ext);
    if (!IsImageExtension(ext))
        throw MMException("Cannot add 2D icon with extension " + ext);
    return Append(RTexture{name, fileName, width, height, static_cast<std::uint8_t>(magFilter),
                           static_cast<std::uint8_t>(minFilter), nullptr});
}

std::int32_t THeadlessMaterials::AddMaterial(const std::string& name, const TMaterialSettings&) {
    if (std::int32_t existing = IndexOfName(name))
        return existing;
    return Append(RMaterial{name, nullptr});
}

std::int32_t THeadlessModels3D::AddModel(const std::string& fileName, const std::string& name,
                                         const std::optional<TModelTransformation>& transformation) {
    if (std::int32_t existing = IndexOfName(name))
        return existing;
    std::string ext = LowerExtension(fileName);
    if (!IsOneOf(ext, {"wrl", "3ds", "dxf"}))
        throw MMException("Cannot add 3D model with extension '" + ext + "'.");
    return Append(R3DModel{name, fileName, transformation.value_or(TModelTransformation{}), nullptr});
}

std::int32_t THeadlessSounds::AddSound(const std::string& fileName, const std::string&, bool) {
    throw MMException("Cannot load sound " + fileName);
}

int THeadlessDrawText::FindFont(const std::string& face, int height, bool bold) {
    auto it = std::find(Fonts_.begin(), Fonts_.end(), std::make_tuple(face, height, bold));
    return it == Fonts_.end() ? 0 : static_cast<int>(it - Fonts_.begin()) + 1;
}

bool THeadlessDrawText::FontExists(int id) const {
    return id >= 1 && id <= static_cast<int>(Fonts_.size()) && std::get<1>(Fonts_[static_cast<std::size_t>(id) - 1]) != 0;
}

void THeadlessDrawText::DeleteFont(int id) {
    if (FontExists(id))
        Fonts_[static_cast<std::size_t>(id) - 1] = {};
}

int THeadlessDrawText::AddFont(const std::string& face, int height, bool bold) {
    if (face.empty())
        throw EAnimEngine("No fontname specified.");
    if (height == 0)
        throw EAnimEngine("Cannot create font with height 0.");
    if (int existing = FindFont(face, height, bold))
        return existing;
    Fonts_.emplace_back(face, height, bold);
    return static_cast<int>(Fonts_.size());
}

void HeadlessViewServices::CreateResourceLists() {
    Icons_ = std::make_unique<THeadlessIcons>();
    Textures_ = std::make_unique<THeadlessTextures>();
    Materials_ = std::make_unique<THeadlessMaterials>();
    Models_ = std::make_unique<THeadlessModels3D>();
    Sounds_ = std::make_unique<THeadlessSounds>();
}

bool HeadlessViewServices::InitSoundSystem(TWindowHandle) {
    Reporter_.Report("Sound is");
    return false;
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
