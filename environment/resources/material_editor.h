#pragma once
// The material editor: a modal dialog that edits one entry of the material list, or makes a new one,
// on its own copy of the material, with a sphere that shows the material as it is being edited.
// OK stores the copy in the list and gives the entry a new preview.

#include <QDialog>

#include <cstdint>
#include <functional>

#include "environment/resources/resource_previews.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;

namespace kq {

class TColorBox;

// The edited material on a whole unit sphere, seen from (0, -2, 0).
class T3DMaterialPanel : public T3DScreenPanel {
public:
    explicit T3DMaterialPanel(QWidget* parent = nullptr) : T3DScreenPanel(parent) {}
    void CreateScreen();
    void ShowMaterial(IMaterial* material);
    TBitmap GetSnapshot() { return Snapshot(); }

protected:
    void DrawScene() override;
};

class TMaterialEditor : public QDialog {
public:
    // Id 0 (or below) makes a new material; an id that names no material raises EMaterialEditor.
    TMaterialEditor(QWidget* owner, std::int32_t id);
    ~TMaterialEditor() override;

    // OK: stores the material; an error is shown and keeps the dialog open.
    void accept() override;

    // The resource manager's choice of one texture (its textures page only); the id chosen, 0 when
    // cancelled. Without one, "Change..." does nothing.
    static std::function<std::int32_t(QWidget* parent)> ChooseTexture;

    std::int32_t EntryId() const { return EntryId_; }
    IMaterial& Material() const { return *Material_; }
    std::int32_t TextureId() const { return TextureId_; }
    bool Linked() const { return Linked_; }
    void SetLinked(bool linked);
    // Takes the texture entry's texture; raises EMaterialEditor "Invalid texture specified." for an
    // entry that is gone or has no texture object.
    void SetTexture(std::int32_t textureId);
    void ClearTexture();

    TColorBox *Diffuse, *Ambient, *Specular, *Emissive;
    QToolButton *LinkedPicture, *UnlinkedPanel;
    QSlider *Transparency, *Shininess;
    QComboBox* ShadeType;
    QCheckBox *TwoSided, *Wireframe;
    QLineEdit* Name;
    QLabel* TexturePicture;
    T3DMaterialPanel* Panel;

private:
    QWidget* ColorsGroup();
    QWidget* MiscellaneousGroup();
    QWidget* TextureGroup();
    void ShowValues();
    void Changed();
    void DiffuseChanged(std::int32_t color);
    void ChangeTexture();
    void ShowNoTexture(const char* text);

    std::int32_t EntryId_ = 0;
    IMaterial* Material_ = nullptr;
    std::int32_t TextureId_ = 0;
    bool Linked_ = true;
};

// Opens the material editor on the material Id (0: a new one); the id of the entry that OK stored,
// 0 when cancelled. An id that names no material is reported and gives 0.
std::int32_t EditMaterial(QWidget* parent, std::int32_t id);

} // namespace kq
