#include "environment/resources/model3d_editor.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "environment/main/dialog_buttons.h"
#include "environment/main/window_fit.h"
#include "kernel/documents/resource_editing.h"
#include "kernel/documents/resource_lists.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "platform/window_translation.h"

namespace kq {
namespace {

std::string NameWithoutFolder(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Shows the status window around a load and hides it again on every path out.
class TStatusScope {
public:
    explicit TStatusScope(const std::string& line) {
        Environment().ShowStatusForm(false);
        Environment().SetStatusLine(line);
        Environment().SetStatusProgressMax(1000);
        Environment().SetStatusProgress(0);
    }
    ~TStatusScope() { Environment().HideStatusForm(false); }
    TStatusScope(const TStatusScope&) = delete;
    TStatusScope& operator=(const TStatusScope&) = delete;
};

} // namespace

TModel3DEditor::TModel3DEditor(QWidget* owner, std::int32_t id)
    : QDialog(owner), Name(new QLineEdit), FileName(new QLineEdit), BrowseButton(new QPushButton("&Browse..")),
      TransformGroup(TransformationGroup()) {
    setWindowTitle("3D Model editor");
    if (Views().Models3D().Get(id) != nullptr) EntryId_ = id;
    auto* file = new QHBoxLayout;
    file->addWidget(FileName, 1);
    file->addWidget(BrowseButton);
    auto* form = new QFormLayout;
    form->addRow(LabelWithTag("Name", 11004), Name);
    form->addRow(LabelWithTag("File name", 11006), file);
    connect(BrowseButton, &QPushButton::clicked, this, &TModel3DEditor::Browse);
    connect(FileName, &QLineEdit::editingFinished, this, &TModel3DEditor::LoadTypedFile);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(TransformGroup);
    layout->addStretch(1);
    layout->addWidget(OkCancelButtons(*this));
    NumberTexts({{this, 11002}, {BrowseButton, 11008}});
    SetRowBuddies(*this);
    TranslateForm(this);
    resize(420, 260);
}

TModel3DEditor::~TModel3DEditor() {
    Preview_.reset();
    ReleaseModel();
}

QGroupBox* TModel3DEditor::TransformationGroup() {
    auto* grid = new QGridLayout;
    const char* rows[3][2] = {{"Translation", "Meter"}, {"Scale", "Factor"}, {"Rotation", "Degrees"}};
    for (int row = 0; row < 3; ++row) {
        // Each row's caption and unit, numbered from 11012 on.
        grid->addWidget(LabelWithTag(rows[row][0], 11012 + 4 * row), row, 0);
        for (int axis = 0; axis < 3; ++axis) {
            QLineEdit*& edit = Values[static_cast<std::size_t>(row * 3 + axis)];
            edit = new QLineEdit("0");
            grid->addWidget(edit, row, axis + 1);
        }
        grid->addWidget(LabelWithTag(rows[row][1], 11014 + 4 * row), row, 4);
    }
    auto* group = new QGroupBox("Standard transform");
    SetHelpContext(*group, 11010);
    group->setLayout(grid);
    return group;
}

std::string TModel3DEditor::Filter() const {
    return FileTypeFilter("All 3D models", k3DFileTypes);
}

// The entry loads once the editor has come up, so that its preview window comes up after it, above
// it and active.
void TModel3DEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Shown_) return;
    Shown_ = true;
    QTimer::singleShot(0, this, &TModel3DEditor::ShowEntry);
}

void TModel3DEditor::ShowEntry() {
    const R3DModel* entry = Views().Models3D().Get(EntryId_);
    if (entry == nullptr) {
        TransformGroup->hide();
        return;
    }
    Name->setText(QString::fromStdString(entry->Name));
    FileName->setText(QString::fromStdString(entry->FileName));
    BrowseButton->setEnabled(false);
    FileName->setEnabled(false);
    LoadModel(entry->FileName, entry->Transformation);
}

void TModel3DEditor::ReleaseModel() {
    if (Model_ != nullptr) Model_->Release();
    Model_ = nullptr;
}

bool TModel3DEditor::LoadModel(const std::string& file, const std::optional<TModelTransformation>& transformation) {
    ReleaseModel();
    TStatusScope status("Loading " + NameWithoutFolder(file));
    try {
        const int row = Find3DFileType(file);
        Model_ = Views().AnimClassFactory().CreateModel3D(row > 0 ? Model3DExtension(row) : FileExtension(file));
        if (Model_ == nullptr) throw E3DModelEditor("3D models can only be loaded where 3D views can be shown.");
        Model_->OnProgress = [](float fraction) { Environment().SetStatusProgress(static_cast<int>(fraction * 1000)); };
        Transformation_ = transformation.value_or(
            row > 0 ? k3DFileTypes[static_cast<std::size_t>(row) - 1].DefaultTransformation : TModelTransformation{});
        Model_->LoadFromFile(file, BuildStandardTransformation(Transformation_));
        Model_->OnProgress = nullptr;
        const TTransformationTexts texts = StandardTransformationTexts(Transformation_);
        for (std::size_t i = 0; i < texts.size(); ++i) Values[i]->setText(QString::fromStdString(texts[i]));
        TransformGroup->show();
        ShowPreview();
        return true;
    } catch (const std::exception& error) {
        Environment().ShowError(std::string("Error loading 3D model. ") + error.what());
        ReleaseModel();
        TransformGroup->hide();
        Preview_.reset();
        return false;
    }
}

// The preview window stands at the editor's right edge and comes up active, above the windows shown
// before it (the Resource Manager that opened the editor among them). It is the editor's tool window,
// so that the modal editor leaves it the mouse for turning the model.
void TModel3DEditor::ShowPreview() {
    if (!Preview_) {
        Preview_ = std::make_unique<TPreviewForm3D>(this);
        // The frames line up at the top, side by side; the preview's client area is sized so that
        // its frame, like the editor's, is as wide as the editor's and at most as high.
        const QRect frame = frameGeometry(), client = geometry();
        const int titleAndBorders = frame.height() - client.height();
        Preview_->move(frame.x() + frame.width(), frame.y());
        Preview_->resize(client.width(), std::min(400, frame.height()) - titleAndBorders);
        Preview_->SetupPanel();
        QApplication::processEvents();
        Preview_->setEnabled(true);
        BringToFront(*Preview_);
    }
    Preview_->SetModel(Model_);
    Preview_->update();
}

void TModel3DEditor::Browse() {
    OpenFile(Environment().ExecuteOpenDialog("", Filter(), false, false));
}

// A file name typed into the field loads when the modeller leaves the field, as a chosen one does.
void TModel3DEditor::LoadTypedFile() {
    const std::string typed = FileName->text().trimmed().toStdString();
    if (FileName->isEnabled() && typed != LoadedFile_) OpenFile(typed);
}

void TModel3DEditor::OpenFile(const std::string& file) {
    if (file.empty()) return;
    LoadedFile_ = LoadModel(file, std::nullopt) ? file : std::string();
    FileName->setText(QString::fromStdString(file));
    if (Name->text().isEmpty()) Name->setText(QString::fromStdString(NameWithoutFolder(file)));
}

void TModel3DEditor::Store() {
    if (Model_ == nullptr) throw E3DModelEditor("No 3D model was loaded.");
    if (Name->text().isEmpty()) throw E3DModelEditor("You must enter a name for this 3D model.");
    TTransformationTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = Values[i]->text().trimmed().toStdString();
    const std::optional<TModelTransformation> values = ReadStandardTransformation(texts);
    if (!values) throw E3DModelEditor("Standard transformation values are not valid numeric values.");
    const std::string file = FileName->text().toStdString();
    // Changed values read the file again with them, as opening a saved model does. Laying only their
    // difference over the loaded meshes cannot undo a scale of 0, and it scales and turns a translated
    // model about the origin, so that the model stood elsewhere than its values (and the saved model)
    // put it.
    if (!SameStandardTransformation(*values, Transformation_) && !LoadModel(file, *values)) return;
    EntryId_ = StoreModel(Views().Models3D(), EntryId_, Name->text().toStdString(), file, *Model_, *values);
    R3DModel* entry = Views().Models3D().Modify(EntryId_);
    entry->Preview = {};
    if (Preview_) entry->Preview = Preview_->GetSnapshot().value_or(TBitmap{});
    QDialog::accept();
}

void TModel3DEditor::accept() {
    try {
        Store();
    } catch (const std::exception& error) {
        Environment().ShowError(error.what());
    }
}

std::int32_t EditModel3D(QWidget* parent, std::int32_t id) {
    TModel3DEditor editor(parent, id);
    return editor.exec() == QDialog::Accepted ? editor.EntryId() : 0;
}

} // namespace kq
