/*
 * Answers script questions about icons, textures, materials, 3D models and sounds, and opens the
 * dialogs that make new resources. The lists with the usual lookup interface share three
 * templates, which take the list's getter as a template argument. Sounds are looked up through the
 * sound system instead, which can be absent, so their routines go through two helpers that turn
 * "no system" and "no such sound" into the same null pointer. The view services are asked afresh
 * on each call and nothing is cached here.
 */
#include "builtins/resource_lookups.h"

#include <cstdint>
#include <string>

#include "kernel/script/builtin_support.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"

namespace kq {

namespace {

// A pointer to the ViewServices getter of a list. As it is a template argument, each instantiation
// is a separate function with the plain signature the routine table needs.
template <class List> using TListOf = List& (ViewServices::*)();

// ByName(name): the id of the resource named Name, 0 when none.
template <class List, TListOf<List> Resources>
long double ByName(int, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    result.clear();
    // As 0 stands for "not found", a script can use the result directly as a condition.
    return (Views().*Resources)().IndexOfName(name);
}

// Exists(id): 1 when the id is in use.
template <class List, TListOf<List> Resources>
long double ExistsById(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    result.clear();
    return (Views().*Resources)().Exists(id) ? 1 : 0;
}

// Name(id): the text result is the resource's name, empty for an unknown id.
template <class List, TListOf<List> Resources>
long double NameOfId(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    // The assignment replaces the parameter text that reading the id may have left in the result.
    // The name travels as text; the numeric result is 0 whether or not the id is known.
    result = (Views().*Resources)().GetName(id);
    return 0;
}

// IconExists(name): icons are asked by name.
long double IconExists(int, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    result.clear();
    return Views().Icons2D().IndexOfName(name) != 0 ? 1 : 0;
}

// IconName(id): the text result is the icon's name; an unknown id leaves the text as it is.
long double IconName(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    if (Views().Icons2D().Exists(id)) result = Views().Icons2D().GetName(id);
    return 0;
}

// The icon id is passed on unchecked; the view services decide what an unknown one gives.
long double IconToTexture(int, TScriptNode* node, std::string& result) {
    const std::int32_t icon = Int(node, 1, result);
    result.clear();
    return Views().GetIconTexture(icon);
}

// The modal resource dialogs: the id they made, 0 when cancelled.
template <std::int32_t (*Show)()> long double ResourceDialog(int, TScriptNode*, std::string& result) {
    result.clear();
    return Show();
}
// The table needs functions without arguments, so these wrappers fix the flag: false opens the
// form for an icon, true the same form for a texture.
std::int32_t ShowIconForm() {
    return Views().ShowAddIconForm(false);
}
std::int32_t ShowTextureForm() {
    return Views().ShowAddIconForm(true);
}
std::int32_t ShowMaterialEditor() {
    return Views().ShowMaterialEditor();
}
std::int32_t ShowModel3DEditor() {
    return Views().ShowModel3DEditor();
}

// --- Sounds ---

TSound* SoundNamed(const std::string& name) {
    // The system is fetched on each lookup and tested for null before use, so callers need to test
    // only the sound they get back.
    TSoundSystem* sounds = Views().SoundSystem();
    return sounds != nullptr ? sounds->FindSoundByName(name, true) : nullptr;
}

TSound* SoundWithId(std::int32_t id) {
    TSoundSystem* sounds = Views().SoundSystem();
    return sounds != nullptr ? sounds->FindSoundById(id) : nullptr;
}

long double VrSoundExists(int, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    result.clear();
    return SoundNamed(name) != nullptr ? 1 : 0;
}

// An unknown sound gives -1, not the 0 that ByName gives for the other resources, so a script must
// not use this result as a plain condition.
long double VrSoundByName(int, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    result.clear();
    const TSound* sound = SoundNamed(name);
    return sound != nullptr ? sound->Id() : -1;
}

// vrSoundStart(id [, loop]): 1 whenever sound is available, also for an unknown id.
long double VrSoundStart(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    // Only 1 asks for a loop; any other number plays the sound once.
    const bool loop = Int(node, 2, result) == 1;
    result.clear();
    const TSoundSystem* sounds = Views().SoundSystem();
    if (sounds == nullptr || !sounds->IsAvailable()) return 0;
    if (TSound* sound = SoundWithId(id)) sound->Play(loop);
    return 1;
}

long double VrSoundStop(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    result.clear();
    // An unknown id or an absent sound system is passed over silently.
    if (TSound* sound = SoundWithId(id)) sound->Stop();
    return 0;
}

// vrSoundChange(sound, volume, pan, frequency): Sound is a name, or else an id.
long double VrSoundChange(int, TScriptNode* node, std::string& result) {
    // Num also leaves the parameter's text in the result string, and the next line uses that text
    // as the name. Nothing may write to the string between the two.
    const long double number = Num(node, 1, result);
    TSound* sound = SoundNamed(result);
    // A name wins over an id: a sound named "12" is taken before the sound with id 12. The range
    // test must come before the cast, since converting a number outside the integer range is
    // undefined; it also turns away NaN. A value of 3.7 is cut to id 3.
    if (sound == nullptr && number >= INT32_MIN && number <= INT32_MAX)
        sound = SoundWithId(static_cast<std::int32_t>(number));
    // The three settings are evaluated before the sound is tested, so their side effects happen
    // for an unknown sound as well.
    const long double volume = Num(node, 2, result);
    const long double pan = Num(node, 3, result);
    const long double frequency = Num(node, 4, result);
    result.clear();
    if (sound == nullptr) return 0;
    sound->SetVolume(static_cast<float>(volume));
    sound->SetPan(static_cast<float>(pan));
    sound->SetFrequency(static_cast<float>(frequency));
    return 1;
}

// Some routines are entered under two numbers: 684 and 1173 both find a 3D model by name, 682 and
// 1176 both test a model id.
const TFunctionTableRow kResourceLookupRoutines[] = {
    {143, ByName<T2DIcons, &ViewServices::Icons2D>},
    {538, IconExists},
    {539, IconName},
    {681, VrSoundExists},
    {682, ExistsById<T3DModels, &ViewServices::Models3D>},
    {683, VrSoundByName},
    {684, ByName<T3DModels, &ViewServices::Models3D>},
    {694, VrSoundStart},
    {695, VrSoundStop},
    {696, VrSoundChange},
    {1052, ResourceDialog<ShowIconForm>},
    {1132, ResourceDialog<ShowTextureForm>},
    {1163, ByName<TMaterials, &ViewServices::Materials>},
    {1164, ExistsById<TMaterials, &ViewServices::Materials>},
    {1165, NameOfId<TMaterials, &ViewServices::Materials>},
    {1167, ByName<TTextures, &ViewServices::Textures>},
    {1168, ExistsById<TTextures, &ViewServices::Textures>},
    {1169, NameOfId<TTextures, &ViewServices::Textures>},
    {1173, ByName<T3DModels, &ViewServices::Models3D>},
    {1175, NameOfId<T3DModels, &ViewServices::Models3D>},
    {1176, ExistsById<T3DModels, &ViewServices::Models3D>},
    {1223, ResourceDialog<ShowModel3DEditor>},
    {1224, ResourceDialog<ShowMaterialEditor>},
    {1268, IconToTexture},
};

} // namespace

void RegisterResourceLookupBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kResourceLookupRoutines);
}

} // namespace kq
