/*
 * Lets the user edit a material through a private working copy and shows each change at once on a
 * lit preview. The constructor fills that copy from a list entry or with new-material values,
 * builds the controls, then has the controls filled from the copy. From then on each control
 * writes its value into the copy and has the preview redrawn. The list entry is touched only on
 * OK, when the copy is stored under its id and a new preview picture is taken. The linked flag,
 * which makes Ambient follow Diffuse, and the texture id are kept beside the copy.
 */
#include "environment/resources/material_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "environment/main/color_box.h"
#include "environment/main/dialog_buttons.h"
#include "environment/resources/resource_manager_window.h"
#include "kernel/documents/resource_editing.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "platform/window_translation.h"

namespace kq {

// Gives 0 when no texture was picked, which ChangeTexture takes as "keep the current one". It is a
// replaceable function, so another chooser can be put in its place.
std::function<std::int32_t(QWidget* parent)> TMaterialEditor::ChooseTexture = [](QWidget* parent) {
    return ChooseResource(parent, kPageTextures, 0).value_or(0);
};

namespace {

constexpr const char* kNoPreviewText = "No\rpreview\ravailable";

QFont TextPictureFont() { return QFont("Arial", 8); }

// The texture picture is a square as large as the previews the program makes of materials, or
// larger where its longest text needs it to stand whole on one line with a margin either side (the
// line breaks of that text are drawn as spaces).
int TexturePictureSize() {
    // Measured once, on the first call, because font metrics need the running application. The 8
    // extra pixels are the two margins of 4: a text 90 wide gives 98, so the size stays 100, while
    // one 110 wide gives 118.
    static const int size =
        std::max(100, QFontMetrics(TextPictureFont()).horizontalAdvance(QString(kNoPreviewText).replace('\r', ' ')) + 8);
    return size;
}

// Positions are whole percents; the handlers divide by 100 to get the material's 0 to 1 range, and
// ShowValues multiplies by 100 on the way back.
QSlider* PercentBar() {
    auto* bar = new QSlider(Qt::Horizontal);
    bar->setRange(0, 100);
    return bar;
}

QGroupBox* Group(const char* title, int number, QLayout* layout) {
    auto* group = new QGroupBox(title);
    SetHelpContext(*group, number);
    group->setLayout(layout);
    return group;
}

// Black Arial 8 point text on one line, centred both ways on a white picture; a line break in the
// text does not break the line.
QPixmap TextPicture(const char* text) {
    QPixmap picture(TexturePictureSize(), TexturePictureSize());
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(TextPictureFont());
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
    return picture;
}

} // namespace

// --- Material panel ---

void T3DMaterialPanel::CreateScreen() {
    // The camera stands 2 units from the origin on the negative y axis, and is set up completely
    // before MakeScreen takes it.
    ICamera* camera = Views().AnimClassFactory().CreateCamera();
    camera->SetAxes({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    camera->SetPitch(90);
    camera->SetPosition({0, -2, 0});
    MakeScreen(camera);
}

void T3DMaterialPanel::ShowMaterial(IMaterial* material) {
    // The material is set on the screen here, not in DrawScene, so a redraw uses whichever
    // material was set last.
    OnScreen([material](IScreen3D& screen) { screen.SetMaterial(material); });
    Redraw();
}

void T3DMaterialPanel::DrawScene() {
    // The angles 2π and π are the full turn around and the full sweep from pole to pole, so the
    // sphere is closed.
    Screen_->DrawSphere(1, 1, 1, 2 * std::numbers::pi_v<float>, std::numbers::pi_v<float>);
}

// --- Material editor ---

// The id is checked before any control is made, so that a refused id leaves nothing behind.
TMaterialEditor::TMaterialEditor(QWidget* owner, std::int32_t id) : QDialog(owner) {
    // An id of 0 or less means a new material, so only a positive id can be refused.
    const RMaterial* entry = id > 0 ? Views().Materials().Get(id) : nullptr;
    if (id > 0 && entry == nullptr) throw EMaterialEditor("An invalid material ID was specified for editing.");
    Material_ = Views().AnimClassFactory().CreateMaterial();
    if (Material_ == nullptr) throw EMaterialEditor("Materials can only be edited where 3D views can be shown.");
    if (entry != nullptr) {
        EntryId_ = id;
        TextureId_ = entry->Settings.TextureId;
        // The values are copied, so edits stay out of the list until OK. An entry without a
        // material object leaves the new one as it was created.
        if (entry->Material != nullptr) Material_->Assign(*entry->Material, false);
        // The link is worked out from the material's values, so this has to come after the copy.
        Linked_ = AmbientLinked(*Material_);
    } else {
        SetNewMaterialValues(*Material_);
    }
    Diffuse = new TColorBox;
    Ambient = new TColorBox;
    Specular = new TColorBox;
    Emissive = new TColorBox;
    LinkedPicture = new QToolButton;
    UnlinkedPanel = new QToolButton;
    Transparency = PercentBar();
    Shininess = PercentBar();
    ShadeType = new QComboBox;
    TwoSided = new QCheckBox("Two sided");
    Wireframe = new QCheckBox("Wireframe");
    Name = new QLineEdit;
    TexturePicture = new QLabel;
    setWindowTitle("Material Editor");
    auto* previewBox = new QWidget;
    previewBox->setAutoFillBackground(true);
    previewBox->setPalette(QPalette(Qt::white));
    previewBox->setMinimumSize(160, 160);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    Panel = new T3DMaterialPanel;
    previewLayout->addWidget(Panel);
    auto* nameLayout = new QVBoxLayout;
    nameLayout->addWidget(Name);
    auto* previewGroupLayout = new QVBoxLayout;
    previewGroupLayout->addWidget(previewBox);
    auto* right = new QVBoxLayout;
    right->addWidget(Group("Name", 10804, nameLayout));
    right->addWidget(Group("Preview", 10806, previewGroupLayout), 1);
    right->addWidget(TextureGroup());
    auto* left = new QVBoxLayout;
    left->addWidget(ColorsGroup());
    left->addWidget(MiscellaneousGroup());
    left->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(OkCancelButtons(*this));
    // These calls take the dialog and finished controls, so they come after the layouts have put
    // every group into it.
    NumberTexts({{this, 10802}, {TwoSided, 10836}, {Wireframe, 10838}, {LinkedPicture, 10818}, {UnlinkedPanel, 10820}});
    SetRowBuddies(*this);
    TranslateForm(this);
    resize(560, 420);
    // Runs last because it needs all the controls; their handlers are already connected by now,
    // which is why ShowValues blocks some signals.
    ShowValues();
}

TMaterialEditor::~TMaterialEditor() {
    if (Material_ != nullptr) Material_->Release();
}

// Of the two buttons only one is visible at a time: SetLinked swaps them, and each one's click
// asks for the opposite state.
QWidget* TMaterialEditor::ColorsGroup() {
    LinkedPicture->setText("Linked");
    LinkedPicture->setToolTip("Ambient follows Diffuse; click to set it apart");
    UnlinkedPanel->setText("Link");
    UnlinkedPanel->setToolTip("Click to let Ambient follow Diffuse");
    connect(LinkedPicture, &QToolButton::clicked, this, [this] { SetLinked(false); });
    connect(UnlinkedPanel, &QToolButton::clicked, this, [this] { SetLinked(true); });
    auto* link = new QHBoxLayout;
    link->addWidget(LinkedPicture);
    link->addWidget(UnlinkedPanel);
    link->addStretch(1);
    auto* form = new QFormLayout;
    form->addRow(LabelWithTag("Diffuse", 10822), Diffuse);
    form->addRow("", link);
    form->addRow(LabelWithTag("Ambient", 10824), Ambient);
    form->addRow(LabelWithTag("Specular", 10826), Specular);
    form->addRow(LabelWithTag("Emissive", 10828), Emissive);
    // Diffuse needs its own method because a linked Ambient has to change with it; the other three
    // boxes set just their own colour.
    Diffuse->OnChange = [this](std::int32_t color) { DiffuseChanged(color); };
    Ambient->OnChange = [this](std::int32_t color) {
        Material_->SetAmbient(ColorToVector3f(color));
        Changed();
    };
    Specular->OnChange = [this](std::int32_t color) {
        Material_->SetSpecular(ColorToVector3f(color));
        Changed();
    };
    Emissive->OnChange = [this](std::int32_t color) {
        Material_->SetEmission(ColorToVector3f(color));
        Changed();
    };
    return Group("Colors", 10810, form);
}

QWidget* TMaterialEditor::MiscellaneousGroup() {
    ShadeType->addItems({"Flat", "Smooth"});
    auto* form = new QFormLayout;
    form->addRow(LabelWithTag("Transparency", 10830), Transparency);
    form->addRow(LabelWithTag("Shininess", 10832), Shininess);
    form->addRow(LabelWithTag("Shade type", 10834), ShadeType);
    form->addRow(TwoSided);
    form->addRow(Wireframe);
    // Position 35 becomes 0.35. This signal also fires when code moves the slider, not only when
    // the user does.
    connect(Transparency, &QSlider::valueChanged, this, [this](int position) {
        Material_->SetTransparency(position / 100.0f);
        Changed();
    });
    connect(Shininess, &QSlider::valueChanged, this, [this](int position) {
        Material_->SetShininess(position / 100.0f);
        Changed();
    });
    // The signal activated fires only on a choice by the user, so ShowValues can set the index
    // without blocking it. The list order is the stored value: 0 for Flat, 1 for Smooth.
    connect(ShadeType, &QComboBox::activated, this, [this](int index) {
        Material_->SetShadeModel(static_cast<std::uint8_t>(index));
        Changed();
    });
    // The material keeps the opposite sense: two sided means that faces are not culled, just as
    // Wireframe below means not solid.
    connect(TwoSided, &QCheckBox::toggled, this, [this](bool checked) {
        Material_->SetCullFaces(!checked);
        Changed();
    });
    connect(Wireframe, &QCheckBox::toggled, this, [this](bool checked) {
        Material_->SetSolid(!checked);
        Changed();
    });
    return Group("Miscellaneous", 10812, form);
}

QWidget* TMaterialEditor::TextureGroup() {
    TexturePicture->setFixedSize(TexturePictureSize(), TexturePictureSize());
    // Stretches a preview of another size to fill the fixed square.
    TexturePicture->setScaledContents(true);
    auto* change = new QPushButton("Cha&nge...");
    auto* clear = new QPushButton("C&lear");
    NumberTexts({{change, 10814}, {clear, 10816}});
    connect(change, &QPushButton::clicked, this, &TMaterialEditor::ChangeTexture);
    connect(clear, &QPushButton::clicked, this, &TMaterialEditor::ClearTexture);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(change);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(TexturePicture);
    row->addLayout(buttons);
    return Group("Texture", 10808, row);
}

// The values of the material in the controls, without running their changes.
void TMaterialEditor::ShowValues() {
    // The screen has to exist first, since SetLinked, SetTexture and the last line here all send
    // the material to the panel.
    Panel->CreateScreen();
    if (EntryId_ > 0) Name->setText(QString::fromStdString(Views().Materials().GetName(EntryId_)));
    Diffuse->Select(Vector3fToColor(Material_->Diffuse()));
    Emissive->Select(Vector3fToColor(Material_->Emission()));
    Specular->Select(Vector3fToColor(Material_->Specular()));
    Ambient->Select(Vector3fToColor(Material_->Ambient()));
    // Without the blockers, opening the dialog could alter the material: a transparency of 0.333
    // shows as 33, and the handler would write back 0.33.
    const QSignalBlocker blockTransparency(Transparency), blockShininess(Shininess), blockTwoSided(TwoSided),
        blockWireframe(Wireframe);
    // Rounds to the nearest percent, so 0.357 shows as 36 where plain truncation would give 35.
    Transparency->setValue(static_cast<int>(std::lround(Material_->Transparency() * 100)));
    Shininess->setValue(static_cast<int>(std::lround(Material_->Shininess() * 100)));
    // Any shade model other than 0 shows as Smooth; the material keeps its own value until the
    // user picks from the list.
    ShadeType->setCurrentIndex(Material_->ShadeModel() != 0 ? 1 : 0);
    TwoSided->setChecked(!Material_->CullFaces());
    Wireframe->setChecked(!Material_->Solid());
    // Must follow the colours above: when linked, it copies the colour selected in Diffuse into
    // Ambient and the material.
    SetLinked(Linked_);
    if (TextureId_ != 0) {
        try {
            SetTexture(TextureId_);
        } catch (const EMaterialEditor& error) {
            // A texture that can't be used is reported, but the dialog still opens so the other
            // values can be edited.
            Environment().ShowError(error.what());
        }
    } else {
        ShowNoTexture("No texture");
    }
    // Needed even after the calls above, as an unlinked material without a texture has not been
    // sent to the panel yet.
    Panel->ShowMaterial(Material_);
}

void TMaterialEditor::Changed() {
    Panel->ShowMaterial(Material_);
}

void TMaterialEditor::DiffuseChanged(std::int32_t color) {
    Material_->SetDiffuse(ColorToVector3f(color));
    // Box and material are both brought to the new colour before the single redraw, so the preview
    // never shows Ambient lagging behind.
    if (Linked_) {
        Ambient->Select(color);
        Material_->SetAmbient(ColorToVector3f(color));
    }
    Changed();
}

// Linking overwrites Ambient with Diffuse, and the earlier Ambient colour is not remembered.
// Unlinking changes no colour, so it returns before the redraw and Ambient starts out as it was.
void TMaterialEditor::SetLinked(bool linked) {
    Linked_ = linked;
    LinkedPicture->setVisible(linked);
    UnlinkedPanel->setVisible(!linked);
    Ambient->setEnabled(!linked);
    QPalette palette = Ambient->palette();
    // Gives the disabled box the button colour as its background while linked, and the
    // application's normal field colour again when unlinked.
    palette.setColor(QPalette::Base, QApplication::palette().color(linked ? QPalette::Button : QPalette::Base));
    Ambient->setPalette(palette);
    if (!linked) return;
    Ambient->Select(Diffuse->Selected());
    Material_->SetAmbient(ColorToVector3f(Diffuse->Selected()));
    Changed();
}

void TMaterialEditor::ShowNoTexture(const char* text) {
    TexturePicture->setPixmap(TextPicture(text));
}

void TMaterialEditor::SetTexture(std::int32_t textureId) {
    const RTexture* entry = Views().Textures().Get(textureId);
    // Checked before anything changes, so a refused id leaves the current texture, its picture and
    // TextureId_ as they were.
    if (entry == nullptr || entry->Texture == nullptr) throw EMaterialEditor("Invalid texture specified.");
    // A width of 0 marks an entry without a preview; its texture is still used, with a text in
    // place of the picture.
    if (entry->Preview.Width > 0)
        TexturePicture->setPixmap(QPixmap::fromImage(BitmapImage(entry->Preview)));
    else
        ShowNoTexture(kNoPreviewText);
    Material_->SetTexture(entry->Texture);
    // The material holds the texture object and the dialog its id; StoreMaterial gets both, so
    // they have to change together, as in ClearTexture.
    TextureId_ = textureId;
    Changed();
}

void TMaterialEditor::ClearTexture() {
    Material_->SetTexture(nullptr);
    TextureId_ = 0;
    ShowNoTexture("No texture");
    Changed();
}

void TMaterialEditor::ChangeTexture() {
    if (!ChooseTexture) return;
    const std::int32_t chosen = ChooseTexture(this);
    // Leaving the chooser without a pick keeps the current texture; only the Clear button removes
    // it.
    if (chosen <= 0) return;
    try {
        SetTexture(chosen);
    } catch (const EMaterialEditor& error) {
        Environment().ShowError(error.what());
    }
}

void TMaterialEditor::accept() {
    TMaterials& materials = Views().Materials();
    try {
        // For a new material EntryId_ takes the id of the stored entry, which EditMaterial
        // returns. On an error the dialog stays open with the user's input intact.
        EntryId_ = StoreMaterial(materials, EntryId_, Name->text().toStdString(), *Material_, TextureId_);
    } catch (const EMaterialEditor& error) {
        Environment().ShowError(error.what());
        return;
    }
    RMaterial* entry = materials.Modify(EntryId_);
    // Emptied first, so that a failed snapshot leaves no picture of the old values.
    entry->Preview = {};
    // Taken out of its layout so that the layout can't resize the panel again; the snapshot is
    // then taken with the panel at 100 by 100.
    if (QLayout* holder = Panel->parentWidget()->layout()) holder->removeWidget(Panel);
    Panel->setGeometry(0, 0, 100, 100);
    try {
        entry->Preview = Panel->GetSnapshot();
    } catch (const std::exception&) {
        // The entry stays without a preview; the lists show their "no preview" picture instead.
    }
    QDialog::accept();
}

// Returns the id of the edited or newly stored entry, or 0 both on Cancel and when an error keeps
// the editor from opening. The editor lives inside the try block, so its working material is
// released before the error is shown.
std::int32_t EditMaterial(QWidget* parent, std::int32_t id) {
    try {
        TMaterialEditor editor(parent, id);
        return editor.exec() == QDialog::Accepted ? editor.EntryId() : 0;
    } catch (const EAnimEngine& error) {
        Environment().ShowError(error.what());
        return 0;
    }
}

} // namespace kq
