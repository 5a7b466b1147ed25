#pragma once
// What the material and 3D model editors do apart from their windows: the values of a new material,
// the settings a material is stored with, checking and storing an edited entry, and the nine texts
// of a model's standard transformation.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kernel/services/view_services.h"

namespace kq {

class EMaterialEditor : public EAnimEngine {
public:
    using EAnimEngine::EAnimEngine;
};

class E3DModelEditor : public EAnimEngine {
public:
    using EAnimEngine::EAnimEngine;
};

// Diffuse and ambient 0.8 grey, no emission, white specular, shininess 0.2, smooth shading, no
// texture, back faces culled.
void SetNewMaterialValues(IMaterial& material);
// The ambient colour follows the diffuse one while both are exactly the same.
bool AmbientLinked(const IMaterial& material);
TMaterialSettings MaterialSettingsOf(const IMaterial& material, std::int32_t textureId);

// Stores Material under Name: into the entry Id (its settings, and a reference to Material in place of
// its old object), or as a new entry when Id names none. Raises EMaterialEditor for an empty name and
// for a name that another entry has. The entry's id.
std::int32_t StoreMaterial(TMaterials& list, std::int32_t id, const std::string& name, IMaterial& material,
                           std::int32_t textureId);

// Translation x, y, z, scale x, y, z, rotation x, y, z.
using TTransformationTexts = std::array<std::string, 9>;
// Nothing when one of the texts is not a number ("." as decimal separator).
std::optional<TModelTransformation> ReadStandardTransformation(const TTransformationTexts& texts);
// Each value with 5 decimals.
TTransformationTexts StandardTransformationTexts(const TModelTransformation& transformation);

// The patterns of a file-type row with ";" in place of ",".
std::string SemicolonPatterns(const char* patterns);
// The open dialog's filter of a file-type table: AllCaption, then every row's patterns, each list
// followed by ";"; then per row its short name with its patterns in brackets, and its patterns.
template <class Row, std::size_t N>
std::string FileTypeFilter(const std::string& allCaption, const std::array<Row, N>& rows) {
    std::string filter = allCaption + "|";
    for (const Row& row : rows) filter += SemicolonPatterns(row.Patterns) + ";";
    filter += "|";
    for (const Row& row : rows)
        filter += std::string(row.ShortName) + " (" + row.Patterns + ")|" + SemicolonPatterns(row.Patterns) + "|";
    return filter;
}

// Stores Model, loaded from FileName with Transformation, under Name: into the entry Id (name,
// model and transformation), or as a new entry when Id names none. Raises E3DModelEditor for an empty
// name, and for a new entry whose name the list has already. The entry's id.
std::int32_t StoreModel(T3DModels& list, std::int32_t id, const std::string& name, const std::string& fileName,
                        IModel3D& model, const TModelTransformation& transformation);

} // namespace kq
