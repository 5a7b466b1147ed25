#include "builtins/resource_registration.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "kernel/base/lang_texts.h"
#include "kernel/documents/resource_lists.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/services/view_services.h"

namespace kq {

namespace {

// A file text given as a script expression (ending with "]" or ")") is run until it names a file.
std::string ResolvedFileName(std::string file) {
    while (!file.empty() && (file.back() == ']' || file.back() == ')')) {
        std::string resolved;
        gInterpreter->ExecuteText(file, resolved);
        file = std::move(resolved);
    }
    return file;
}

// The extra information of an icon of Kind from parameters 4 to 8.
TResourceExtraInfo IconExtraInfo(int kind, int paramCount, TScriptNode* node, std::string& text) {
    TResourceExtraInfo info = NewResourceExtraInfo(kind);
    if (auto* sprite = std::get_if<TSpriteInfo>(&info)) {
        sprite->Mode = static_cast<std::uint8_t>(Int(node, 4, text));
        if (sprite->Mode == 1) sprite->Value = Int(node, 5, text);
        if (sprite->Mode == 2) sprite->FileName = Text(node, 5, text);
        sprite->Setting1 = static_cast<std::uint8_t>(paramCount >= 6 ? Int(node, 6, text) : 255);
        sprite->Setting2 = static_cast<std::uint8_t>(paramCount >= 7 ? Int(node, 7, text) : 255);
    } else if (auto* vector = std::get_if<TVectorInfo>(&info)) {
        vector->I1 = Int(node, 4, text);
        vector->I2 = Int(node, 5, text);
        vector->F1 = static_cast<float>(Num(node, 6, text));
        vector->F2 = static_cast<float>(Num(node, 7, text));
        vector->Flag = Num(node, 8, text) > 0 ? 1 : 0;
    }
    return info;
}

// False, with the missing file reported, when File does not exist.
bool IconFileExists(const std::string& file) {
    std::error_code error;
    if (std::filesystem::exists(file, error)) return true;
    gInterpreter->ReportError(GetLangText(4901) + " " + file + " " + GetLangText(4902));
    return false;
}

// RegisterIcon(file, name [, kind [, k1 ... k5]]): the icon's id; 0 when the file does not exist.
long double RegisterIcon(int paramCount, TScriptNode* node, std::string& result) {
    const std::string file = ResolvedFileName(Text(node, 1, result));
    if (!IconFileExists(file)) {
        result.clear();
        return 0;
    }
    const std::string name = Text(node, 2, result);
    T2DIcons& icons = Views().Icons2D();
    if (const std::int32_t existing = icons.IndexOfName(name)) {
        result.clear();
        return existing;
    }
    const int kind = Int(node, 3, result);
    TResourceExtraInfo info = IconExtraInfo(kind, paramCount, node, result);
    result.clear();
    return icons.AddIcon(file, name, std::move(info));
}

// RegisterDxfIcon(name, drawing file, size [, ignored [, flag]]): a CAD drawing as a 2D icon whose
// larger side is Size; its id, 0 when the file does not exist.
long double RegisterDxfIcon(int paramCount, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    const std::string file = Text(node, 2, result);
    const auto size = static_cast<float>(Num(node, 3, result));
    const std::uint8_t flag = paramCount >= 5 && Num(node, 5, result) > 0 ? 1 : 0;
    result.clear();
    if (!IconFileExists(file)) return 0;
    return AddDrawingIcon(Views().Icons2D(), file, name, size, flag);
}

// RegisterVRSound(file, name): the sound's id; 0 without a sound system or when the sound does not load.
long double RegisterVRSound(int, TScriptNode* node, std::string& result) {
    result.clear();
    if (Views().SoundSystem() == nullptr) return 0;
    const std::string file = Text(node, 1, result);
    const std::string name = Text(node, 2, result);
    result.clear();
    try {
        return Views().Sounds().AddSound(file, name, false);
    } catch (const std::exception&) {
        AddTraceLine("Could not load sound: " + file, true);
        return 0;
    }
}

// A filter parameter; 255 (the preferences' filter) when the call does not have it.
int FilterParameter(int paramCount, TScriptNode* node, int index, std::string& text) {
    return paramCount >= index ? Int(node, index, text) : 255;
}

// RegisterTexture(file, name [, width, height [, mag filter [, min filter]]]): the texture's id.
long double RegisterTexture(int paramCount, TScriptNode* node, std::string& result) {
    const std::string file = Text(node, 1, result);
    const std::string name = Text(node, 2, result);
    const int width = Int(node, 3, result);
    const int height = Int(node, 4, result);
    const int magFilter = FilterParameter(paramCount, node, 5, result);
    const int minFilter = FilterParameter(paramCount, node, 6, result);
    result.clear();
    return Views().Textures().AddTexture(file, name, width, height, magFilter, minFilter);
}

Vector3f ColorParameter(TScriptNode* node, int index, std::string& text) {
    return ColorToVector3f(Int(node, index, text));
}

// RegisterMaterial(name, diffuse, ambient, specular, emission, shininess, transparency, two-sided,
// wire frame [, smooth [, texture]]): the material's id.
long double RegisterMaterial(int paramCount, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    TMaterialSettings settings;
    settings.Diffuse = ColorParameter(node, 2, result);
    settings.Ambient = ColorParameter(node, 3, result);
    settings.Specular = ColorParameter(node, 4, result);
    settings.Emission = ColorParameter(node, 5, result);
    settings.Shininess = static_cast<float>(Num(node, 6, result));
    settings.Transparency = static_cast<float>(Num(node, 7, result));
    settings.TwoSided = Num(node, 8, result) > 0;
    settings.WireFrame = Num(node, 9, result) > 0;
    settings.Smooth = paramCount < 10 || std::min(Int(node, 10, result), 1) != 0;
    const std::int32_t texture = Int(node, 11, result);
    settings.TextureId = Views().Textures().Exists(texture) ? texture : 0;
    result.clear();
    return Views().Materials().AddMaterial(name, settings);
}

// Parameters First to First + 2 as a vector; a parameter the call does not give is Absent.
Vector3f VectorParameter(int paramCount, TScriptNode* node, int first, float absent, std::string& text) {
    float values[3];
    for (int i = 0; i < 3; ++i)
        values[i] = paramCount >= first + i ? static_cast<float>(Num(node, first + i, text)) : absent;
    return {values[0], values[1], values[2]};
}

// A model's file must be there to read, with or without a display (whose drawing object reads it
// at once, while a windowless run has the importers' readers read it): a wrong path gives the same
// error in both. What a file holds is the readers' to refuse (InstallModelFileCheck). An
// unknown extension and a name already in the list are the list's to answer, as they come first.
void CheckNewModelFile(const std::string& file, const std::string& name) {
    if (Find3DFileType(file) < 0 || Views().Models3D().IndexOfName(name) != 0) return;
    std::error_code error;
    const std::ifstream in(file, std::ios::binary);
    if (!in || !std::filesystem::is_regular_file(file, error)) throw MMException("Cannot open file \"" + file + "\".");
}

// RegisterModel3D(file, name [, translation, scale, rotation as nine numbers]): the model's id; with
// two parameters the model takes the standard transformation of its file type, with more a number
// not given is 0, a scale 1.
long double RegisterModel3D(int paramCount, TScriptNode* node, std::string& result) {
    const std::string file = Text(node, 1, result);
    const std::string name = Text(node, 2, result);
    CheckNewModelFile(file, name);
    std::optional<TModelTransformation> transformation;
    if (paramCount >= 3) {
        transformation.emplace();
        // A scale not given is 1: scaled by 0 the model would vanish.
        transformation->Translation = VectorParameter(paramCount, node, 3, 0, result);
        transformation->Scale = VectorParameter(paramCount, node, 6, 1, result);
        transformation->Rotation = VectorParameter(paramCount, node, 9, 0, result);
    }
    result.clear();
    return Views().Models3D().AddModel(file, name, transformation);
}

// RegisterVRIcon(file, name): a 3D model with the standard transformation of its file type.
long double RegisterVRIcon(int, TScriptNode* node, std::string& result) {
    const std::string file = Text(node, 1, result);
    const std::string name = Text(node, 2, result);
    CheckNewModelFile(file, name);
    result.clear();
    return Views().Models3D().AddModel(file, name, std::nullopt);
}

long double UnregisterIcons(int, TScriptNode*, std::string& result) {
    result.clear();
    Views().Icons2D().Clear();
    return 0;
}

const TFunctionTableRow kResourceRegistrationRoutines[] = {
    {47, RegisterIcon},      {955, RegisterDxfIcon},  {685, RegisterVRSound},  {686, RegisterVRIcon},    {1214, RegisterMaterial},
    {1215, RegisterModel3D}, {1216, RegisterTexture}, {122, UnregisterIcons},
};

} // namespace

void RegisterResourceRegistrationBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kResourceRegistrationRoutines);
}

} // namespace kq
