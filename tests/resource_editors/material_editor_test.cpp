// The material editor: a new material with its defaults, editing an entry in place, the link of
// ambient to diffuse, the texture, the checks of OK and the sphere it shows.

#include "environment/resources/material_editor.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "environment/main/color_box.h"
#include "kernel/documents/resource_editing.h"
#include "tests/resource_editors/editor_fixture.h"

namespace kq::test {
namespace {

// Adds entries straight to the material list, so that a test can open the editor on an existing
// id. The list starts empty for each test, which the exact counts below rely on.
class GLMaterialEditor : public EditorTest {
protected:
    std::int32_t AddMaterial(const std::string& name, Vector3f diffuse, Vector3f ambient) {
        TMaterialSettings settings;
        settings.Diffuse = diffuse;
        settings.Ambient = ambient;
        settings.Specular = {1, 1, 1};
        settings.Shininess = 0.5f;
        return Views().Materials().AddMaterial(name, settings);
    }
};

// Picks Color from the box as a user does.
void Pick(TColorBox& box, std::int32_t color) {
    // findData gives -1 for a colour the box does not offer. The assertion then leaves only this
    // helper, and the calling test runs on with the old colour.
    const int index = box.findData(color);
    ASSERT_GE(index, 0);
    box.setCurrentIndex(index);
    // Qt sends activated only for a user's choice and not for setCurrentIndex, so the signal is
    // emitted by hand.
    emit box.activated(index);
}

void ExpectVector(const Vector3f& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.X, x);
    EXPECT_FLOAT_EQ(v.Y, y);
    EXPECT_FLOAT_EQ(v.Z, z);
}

TEST_F(GLMaterialEditor, ANewMaterialConfirmedUnchangedKeepsTheDefaultsAndGetsAPreview) {
    TMaterialEditor editor(nullptr, 0);
    EXPECT_EQ(editor.windowTitle(), "Material Editor");
    EXPECT_TRUE(editor.Linked());
    // While the link is on, the ambient box cannot be used, since its colour comes from the
    // diffuse one.
    EXPECT_FALSE(editor.Ambient->isEnabled());
    editor.Name->setText("Steel");
    editor.accept();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_TRUE(Env->Errors.empty());

    TMaterials& materials = Views().Materials();
    ASSERT_EQ(materials.Count(), 1);
    const RMaterial* entry = materials.Get(materials.IndexOfName("Steel"));
    ASSERT_NE(entry, nullptr);
    const TMaterialSettings& s = entry->Settings;
    ExpectVector(s.Diffuse, 0.8f, 0.8f, 0.8f);
    ExpectVector(s.Ambient, 0.8f, 0.8f, 0.8f);
    ExpectVector(s.Specular, 1, 1, 1);
    ExpectVector(s.Emission, 0, 0, 0);
    EXPECT_FLOAT_EQ(s.Shininess, 0.2f);
    EXPECT_TRUE(s.Smooth);
    EXPECT_FALSE(s.TwoSided);
    EXPECT_FALSE(s.WireFrame);
    EXPECT_EQ(s.TextureId, 0);
    // The entry refers to the editor's own material object and not to a copy of it.
    EXPECT_EQ(entry->Material, &editor.Material());
    EXPECT_GE(entry->Material->RefCount, 2); // the list's reference and the editor's own
    ExpectSphere(entry->Preview);
}

TEST_F(GLMaterialEditor, EditingChangesTheEntryInPlace) {
    // Ambient differs from diffuse here, and the editor is expected to open unlinked.
    const std::int32_t id = AddMaterial("Brick", {1, 0, 0}, {0.2f, 0, 0});
    IMaterial* before = Views().Materials().Get(id)->Material;
    TMaterialEditor editor(nullptr, id);
    EXPECT_EQ(editor.Name->text(), "Brick");
    EXPECT_FALSE(editor.Linked());
    EXPECT_TRUE(editor.Ambient->isEnabled());
    // Colours are 0x00BBGGRR, so pure red is 0x0000FF. The slider shows the shininess in
    // hundredths: 0.5 stands at 50, and 10 is stored as 0.1.
    EXPECT_EQ(editor.Diffuse->Selected(), 0x0000FF);
    EXPECT_EQ(editor.Shininess->value(), 50);

    Pick(*editor.Diffuse, 0x00FF00);
    // 0.2 * 255 = 51 = 0x33 in the red byte. As 51 / 255 is 0.2 again, the stored ambient value
    // can be compared with 0.2 after OK.
    EXPECT_EQ(editor.Ambient->Selected(), 0x000033); // unlinked: the ambient colour stays
    editor.Shininess->setValue(10);
    editor.TwoSided->setChecked(true);
    editor.Wireframe->setChecked(true);
    editor.Name->setText("Grass");
    editor.accept();
    ASSERT_EQ(editor.result(), QDialog::Accepted);

    TMaterials& materials = Views().Materials();
    // Still one entry under the same id, although its name has changed.
    EXPECT_EQ(materials.Count(), 1);
    const RMaterial* entry = materials.Get(id);
    EXPECT_EQ(entry->Name, "Grass");
    ExpectVector(entry->Settings.Diffuse, 0, 1, 0);
    ExpectVector(entry->Settings.Ambient, 0.2f, 0, 0);
    EXPECT_FLOAT_EQ(entry->Settings.Shininess, 0.1f);
    EXPECT_TRUE(entry->Settings.TwoSided);
    EXPECT_TRUE(entry->Settings.WireFrame);
    // OK puts another material object into the entry. Only the addresses are compared; before is
    // not followed, as the entry no longer refers to it.
    EXPECT_NE(entry->Material, before);
    // A two-sided material has to show its back faces, so culling is off.
    EXPECT_FALSE(entry->Material->CullFaces());
    EXPECT_EQ(entry->Preview.Width, 100);
}

TEST_F(GLMaterialEditor, WhileLinkedTheAmbientColourFollowsTheDiffuseOne) {
    TMaterialEditor editor(nullptr, 0);
    Pick(*editor.Diffuse, 0x0000FF);
    EXPECT_EQ(editor.Ambient->Selected(), 0x0000FF);
    // The editor's material changes with the pick itself, before OK.
    ExpectVector(editor.Material().Ambient(), 1, 0, 0);

    editor.LinkedPicture->click();
    EXPECT_FALSE(editor.Linked());
    EXPECT_TRUE(editor.Ambient->isEnabled());
    // Unlinked, the green goes to the diffuse colour alone and the ambient one stays red.
    Pick(*editor.Diffuse, 0x00FF00);
    ExpectVector(editor.Material().Ambient(), 1, 0, 0);

    // Linking again copies the current diffuse colour at once: ambient turns green without another
    // pick.
    editor.UnlinkedPanel->click();
    EXPECT_TRUE(editor.Linked());
    ExpectVector(editor.Material().Ambient(), 0, 1, 0);
}

TEST_F(GLMaterialEditor, OkRefusesAMissingOrTakenName) {
    AddMaterial("Brick", {1, 0, 0}, {1, 0, 0});
    const std::int32_t stone = AddMaterial("Stone", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f});
    struct Case {
        std::int32_t Id;
        const char* Name;
        const char* Error;
    };
    // An id of 0 makes a new material, and stone edits an existing one; both ways have to refuse
    // the same names.
    for (const Case& c : {Case{0, "", "You must enter a name for this material."},
                          Case{0, "Brick", "A material with that name already exists."},
                          Case{stone, "", "You must enter a name for this material."},
                          Case{stone, "Brick", "A material with that name already exists."}}) {
        SCOPED_TRACE(c.Name);
        // The environment is shared by the four cases. Comparing the whole list afterwards also
        // shows that each refusal raises exactly one error box.
        Env->Errors.clear();
        TMaterialEditor editor(nullptr, c.Id);
        editor.Name->setText(c.Name);
        editor.accept();
        EXPECT_NE(editor.result(), QDialog::Accepted);
        EXPECT_EQ(Env->Errors, std::vector<std::string>{c.Error});
    }
    // None of the refused cases may have added an entry or renamed Stone.
    EXPECT_EQ(Views().Materials().Count(), 2);
    EXPECT_EQ(Views().Materials().GetName(stone), "Stone");

    TMaterialEditor same(nullptr, stone); // keeping its own name is no clash
    same.accept();
    EXPECT_EQ(same.result(), QDialog::Accepted);
}

TEST_F(GLMaterialEditor, AnUnknownIdIsRefused) {
    try {
        // The list is empty, so 7 names no entry and the constructor throws.
        TMaterialEditor editor(nullptr, 7);
        FAIL() << "no error";
    } catch (const EMaterialEditor& error) {
        EXPECT_STREQ(error.what(), "An invalid material ID was specified for editing.");
    }
    // EditMaterial turns the same exception into an error box and the result 0. The list holds one
    // message only, so the constructor above showed none itself.
    EXPECT_EQ(EditMaterial(nullptr, 7), 0);
    EXPECT_EQ(Env->Errors, std::vector<std::string>{"An invalid material ID was specified for editing."});
}

TEST_F(GLMaterialEditor, ATextureIsChosenThroughTheManagerAndCleared) {
    const std::string picture = Folder.Path.string() + "/wood.png";
    QImage wood(8, 8, QImage::Format_RGB888);
    wood.fill(Qt::darkYellow);
    ASSERT_TRUE(wood.save(QString::fromStdString(picture)));
    const std::int32_t texture = Views().Textures().AddTexture(picture, "Wood", 0, 0, 255, 255);
    const std::int32_t id = AddMaterial("Brick", {1, 0, 0}, {1, 0, 0});

    // Takes the place of the manager's window and answers with the texture's id. The hook is
    // static and outlives the editor, so it is set back to null after the click.
    TMaterialEditor::ChooseTexture = [texture](QWidget*) { return texture; };
    TMaterialEditor editor(nullptr, id);
    // The button is found by its caption, ampersand included. If the caption changes, nothing is
    // clicked and the check of TextureId fails.
    for (QPushButton* button : editor.findChildren<QPushButton*>())
        if (button->text() == "Cha&nge...") button->click();
    TMaterialEditor::ChooseTexture = nullptr;
    EXPECT_EQ(editor.TextureId(), texture);
    EXPECT_EQ(editor.Material().Texture(), Views().Textures().Get(texture)->Texture);
    editor.accept();
    EXPECT_EQ(Views().Materials().Get(id)->Settings.TextureId, texture);

    TMaterialEditor again(nullptr, id);
    EXPECT_EQ(again.TextureId(), texture);
    // Only one texture was added, so the next id is unknown and has to be refused.
    EXPECT_THROW(again.SetTexture(texture + 1), EMaterialEditor);
    again.ClearTexture();
    again.accept();
    // Clearing has to reach both the stored id and the material object, which would otherwise
    // still draw the texture.
    EXPECT_EQ(Views().Materials().Get(id)->Settings.TextureId, 0);
    EXPECT_EQ(Views().Materials().Get(id)->Material->Texture(), nullptr);
}

// The texture picture's texts, "No texture" and, for a texture without a preview of its own, "No",
// "preview" and "available", each stand whole on one line in the middle of the picture.
TEST_F(GLMaterialEditor, TheTexturePictureTextsStandOnOneLineInTheMiddle) {
    const std::string picture = Folder.Path.string() + "/wood.png";
    QImage wood(8, 8, QImage::Format_RGB888);
    wood.fill(Qt::darkYellow);
    ASSERT_TRUE(wood.save(QString::fromStdString(picture)));
    const std::int32_t texture = Views().Textures().AddTexture(picture, "Wood", 0, 0, 255, 255);
    // Without a preview to draw, the picture has to fall back to its texts.
    Views().Textures().Modify(texture)->Preview = {};
    TMaterialEditor editor(nullptr, 0);
    for (const bool withTexture : {false, true}) {
        SCOPED_TRACE(withTexture ? "a texture without preview" : "no texture");
        if (withTexture) editor.SetTexture(texture);
        const QImage shown = editor.TexturePicture->pixmap().toImage();
        // The bounds start inside out, so the first dark pixel sets all four. Pixels with a grey
        // value below 128 count as text.
        int top = shown.height(), bottom = -1, left = shown.width(), right = -1;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (qGray(shown.pixel(x, y)) < 128) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // Without any dark pixel bottom stays -1 and the height check below would pass on an empty
        // picture, so the test stops here.
        ASSERT_GE(bottom, 0) << "some text is drawn";
        EXPECT_LT(bottom - top, 16) << "one line high";
        // The middle of the text may be off by 4 pixels: in a picture 100 high, rows 45 to 54 give
        // 49.5 against 50.
        EXPECT_NEAR((top + bottom) / 2.0, shown.height() / 2.0, 4) << "in the middle from top to bottom";
        EXPECT_NEAR((left + right) / 2.0, shown.width() / 2.0, 4) << "in the middle from left to right";
        // Text cut off at a side would reach the first or last column, so both must be free of
        // dark pixels.
        EXPECT_GT(left, 0) << "whole, not cut at the picture's edges";
        EXPECT_LT(right, shown.width() - 1);
    }
}

TEST_F(GLMaterialEditor, ThePanelShowsTheMaterialOnASphere) {
    TMaterialEditor editor(nullptr, 0);
    // The picture is expected in the panel's size, which puts the sphere's centre at (60, 60).
    editor.Panel->resize(120, 120);
    Pick(*editor.Diffuse, 0x0000FF);
    const QImage picture = editor.Panel->Picture();
    ASSERT_EQ(picture.size(), QSize(120, 120));
    const QColor centre = picture.pixelColor(60, 60);
    // Lighting changes the exact shade, and the white highlight adds green too, so only a clear
    // lead of red is asked for.
    EXPECT_GT(centre.red(), 100);
    EXPECT_GT(centre.red(), centre.green());
    // Two pixels in from opposite corners, 119 - 2 = 117, the background has to show, so the
    // sphere does not fill the panel.
    EXPECT_EQ(picture.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(117, 117), QColor(Qt::white));
}

} // namespace
} // namespace kq::test
