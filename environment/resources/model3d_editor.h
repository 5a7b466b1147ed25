#pragma once
// The 3D model editor: a modal dialog that loads a 3D model file as a new entry of the model list,
// or changes the name and standard transformation of an entry, with the model shown in the 3D
// preview window beside it. A changed transformation loads the file again with the new one.

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "environment/resources/resource_previews.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace kq {

class TModel3DEditor : public QDialog {
public:
    // An id that names no model makes a new one.
    TModel3DEditor(QWidget* owner, std::int32_t id);
    ~TModel3DEditor() override;

    // OK: stores the model; an error is shown and keeps the dialog open.
    void accept() override;
    // The open dialog, then the chosen file loaded with its file type's transformation.
    void Browse();
    // The file name typed into the field, loaded once when the field is left.
    void LoadTypedFile();
    // Loads File with Transformation, or with the file type's own without one; false after an error
    // (shown), which leaves the editor without a model.
    bool LoadModel(const std::string& file, const std::optional<TModelTransformation>& transformation);

    std::int32_t EntryId() const { return EntryId_; }
    IModel3D* Model() const { return Model_; }
    const TModelTransformation& Transformation() const { return Transformation_; }
    TPreviewForm3D* Preview() const { return Preview_.get(); }
    std::string Filter() const;

    // Translation x, y, z, scale x, y, z, rotation x, y, z; made with the group that holds them.
    std::array<QLineEdit*, 9> Values{};
    QLineEdit *Name, *FileName;
    QPushButton* BrowseButton;
    QGroupBox* TransformGroup;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* TransformationGroup();
    void ShowEntry();
    void ShowPreview();
    void ReleaseModel();
    void Store();
    void OpenFile(const std::string& file);

    std::string LoadedFile_; // the file loaded last by Browse or by name
    std::int32_t EntryId_ = 0;
    IModel3D* Model_ = nullptr;
    TModelTransformation Transformation_;
    std::unique_ptr<TPreviewForm3D> Preview_;
    bool Shown_ = false;
};

// Opens the 3D model editor on the model Id (0: a new one); the id of the entry that OK stored, 0
// when cancelled.
std::int32_t EditModel3D(QWidget* parent, std::int32_t id);

} // namespace kq
