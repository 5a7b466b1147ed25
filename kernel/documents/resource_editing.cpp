/*
 * Carries values between the editors' texts, the live material and model objects and the entries
 * of the resource lists. Both store functions check the name first, so a refusal leaves the list
 * as it was; then they either hand everything to the list as a new entry or rewrite the entry in
 * place. When an entry is rewritten, the list's reference moves from the old object to the new
 * one.
 */
#include "kernel/documents/resource_editing.h"

#include <algorithm>

#include "kernel/base/number_text.h"

namespace kq {

void SetNewMaterialValues(IMaterial& material) {
    material.SetDiffuse({0.8f, 0.8f, 0.8f});
    material.SetAmbient({0.8f, 0.8f, 0.8f});
    material.SetEmission({0, 0, 0});
    material.SetSpecular({1, 1, 1});
    material.SetShininess(0.2f);
    material.SetShadeModel(1);
    material.SetTexture(nullptr);
    material.SetCullingEnabled(true);
    material.SetCullFaces(true);
    material.SetCullBack(true);
}

// Compares exactly, without tolerance: 0.8f against 0.8001f already counts as not linked.
// SetNewMaterialValues gives both colours the same grey, so a new material starts linked.
bool AmbientLinked(const IMaterial& material) {
    const Vector3f d = material.Diffuse(), a = material.Ambient();
    return d.X == a.X && d.Y == a.Y && d.Z == a.Z;
}

// The texture comes in as a list id, which is what the settings keep. TwoSided and WireFrame are
// the opposites of CullFaces and Solid; TMaterialList::AddMaterial negates them again when it
// builds an object from these settings.
TMaterialSettings MaterialSettingsOf(const IMaterial& material, std::int32_t textureId) {
    TMaterialSettings settings;
    settings.Diffuse = material.Diffuse();
    settings.Emission = material.Emission();
    settings.Ambient = material.Ambient();
    settings.Specular = material.Specular();
    settings.TextureId = textureId;
    settings.Smooth = material.ShadeModel() != 0;
    settings.Transparency = material.Transparency();
    settings.Shininess = material.Shininess();
    settings.TwoSided = !material.CullFaces();
    settings.WireFrame = !material.Solid();
    return settings;
}

std::int32_t StoreMaterial(TMaterials& list, std::int32_t id, const std::string& name, IMaterial& material,
                           std::int32_t textureId) {
    if (name.empty()) throw EMaterialEditor("You must enter a name for this material.");
    RMaterial* entry = list.Modify(id);
    // A rename is checked as an addition is: a saved model registers each atom's material by name,
    // and registering a name the list holds gives that entry, so two materials of one name would come
    // back from the file as one, the atoms of the other drawn in its colours.
    if (const std::int32_t same = list.IndexOfName(name); same != 0 && (entry == nullptr || same != id))
        throw EMaterialEditor("A material with that name already exists.");
    // The list takes its own reference and locks the object here, so this path needs neither
    // AddRef nor Lock.
    if (entry == nullptr) return list.AddMaterial(name, MaterialSettingsOf(material, textureId), &material);
    entry->Name = name;
    entry->Settings = MaterialSettingsOf(material, textureId);
    // The new reference is taken before the old one is released: when the edited object is the
    // entry's own, releasing first could destroy it.
    material.AddRef();
    if (entry->Material != nullptr) entry->Material->Release();
    entry->Material = &material;
    material.Lock();
    return id;
}

std::optional<TModelTransformation> ReadStandardTransformation(const TTransformationTexts& texts) {
    float values[9];
    for (std::size_t i = 0; i < texts.size(); ++i) {
        long double value = 0;
        // One bad text gives up the whole transformation, so the caller gets nine values or none.
        if (!ReadNumber(texts[i], value)) return std::nullopt;
        values[i] = static_cast<float>(value);
    }
    return TModelTransformation{{values[0], values[1], values[2]},
                                {values[3], values[4], values[5]},
                                {values[6], values[7], values[8]}};
}

TTransformationTexts StandardTransformationTexts(const TModelTransformation& t) {
    // The order has to match the one ReadStandardTransformation reads: 0 to 2 translation, 3 to 5
    // scale, 6 to 8 rotation.
    const float values[9] = {t.Translation.X, t.Translation.Y, t.Translation.Z, t.Scale.X, t.Scale.Y,
                             t.Scale.Z,       t.Rotation.X,    t.Rotation.Y,    t.Rotation.Z};
    TTransformationTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = FormatFixed(values[i], 5);
    return texts;
}

std::string SemicolonPatterns(const char* patterns) {
    // Works on a copy, as the table's text is constant: "*.emf,*.wmf" gives "*.emf;*.wmf".
    std::string text = patterns;
    std::replace(text.begin(), text.end(), ',', ';');
    return text;
}

std::int32_t StoreModel(T3DModels& list, std::int32_t id, const std::string& name, const std::string& fileName,
                        IModel3D& model, const TModelTransformation& transformation) {
    if (name.empty()) throw E3DModelEditor("You must enter a name for this 3D model.");
    R3DModel* entry = list.Modify(id);
    if (entry == nullptr) {
        // AddModel answers a known name with the id of the entry that has it and ignores the new
        // model, so the clash must be raised before the call.
        if (list.IndexOfName(name) != 0) throw E3DModelEditor("A 3D model with that name already exists.");
        return list.AddModel(fileName, name, transformation, &model);
    }
    entry->Name = name;
    // AddRef comes before Release because the model may be the one the entry already holds.
    model.AddRef();
    if (entry->Model != nullptr) entry->Model->Release();
    entry->Model = &model;
    entry->Transformation = transformation;
    return id;
}

} // namespace kq
