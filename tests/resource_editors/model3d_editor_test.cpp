// The 3D model editor: loading a file as a new model, changing an entry's transformation (the file is
// read again with the new values), the checks of OK, a file that does not load, and the filter; its
// preview window's place, its mouse while the editor is modal and, under a window manager, its
// activation above the Resource Manager.

#include "environment/resources/model3d_editor.h"

#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <QtTest/QTest>

#include <algorithm>

#include "environment/resources/resource_manager_window.h"
#include "kernel/documents/resource_editing.h"
#include "tests/resource_editors/editor_fixture.h"
#include "tests/window_stacking.h"
#include "views/3d/mesh.h"

namespace kq::test {
namespace {

class GLModel3DEditor : public EditorTest {
protected:
    void SetValues(TModel3DEditor& editor, const TTransformationTexts& texts) {
        for (std::size_t i = 0; i < texts.size(); ++i) editor.Values[i]->setText(QString::fromStdString(texts[i]));
    }
    static constexpr TModelTransformation kIdentity{};
    // Shows the editor, which then loads its entry.
    static void Show(TModel3DEditor& editor) {
        editor.show();
        QApplication::processEvents();
    }
    // Under a window manager: waits at most five seconds until the window has its frame.
    static void WaitForFrame(QWidget& window) {
        if (QGuiApplication::platformName() == "offscreen") return;
        for (int i = 0; i < 100 && window.frameGeometry() == window.geometry(); ++i)
            QTest::qWait(50);
    }
    // The X scale of the model's first mesh.
    static float ScaleX(const IModel3D& model) { return model.Meshes.at(0)->Matrix.M[0][0]; }
};

TEST_F(GLModel3DEditor, ABrowsedFileBecomesANewModelWithAPreview) {
    Env->Chosen = WriteBoxModel("crate.wrl");
    TModel3DEditor editor(nullptr, 0);
    Show(editor);
    EXPECT_TRUE(editor.TransformGroup->isHidden());
    editor.BrowseButton->click();
    ASSERT_NE(editor.Model(), nullptr);
    EXPECT_EQ(editor.Name->text(), "crate.wrl");
    EXPECT_EQ(editor.FileName->text().toStdString(), Env->Chosen);
    EXPECT_FALSE(editor.TransformGroup->isHidden());
    EXPECT_EQ(editor.Values[4]->text(), "1.00000");
    EXPECT_EQ(editor.Values[5]->text(), "-1.00000"); // the VRML row's own transformation
    EXPECT_EQ(editor.Values[6]->text(), "-90.00000");
    EXPECT_EQ(Env->StatusLine, "Loading crate.wrl");
    EXPECT_EQ(Env->StatusShows, Env->StatusHides);
    ASSERT_NE(editor.Preview(), nullptr);
    EXPECT_TRUE(editor.Preview()->isVisible());
    EXPECT_EQ(editor.Preview()->windowTitle(), "Preview");

    editor.accept();
    ASSERT_EQ(editor.result(), QDialog::Accepted);
    T3DModels& models = Views().Models3D();
    ASSERT_EQ(models.Count(), 1);
    const R3DModel* entry = models.Get(models.IndexOfName("crate.wrl"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Model, editor.Model());
    EXPECT_FLOAT_EQ(entry->Transformation.Rotation.X, -90);
    ASSERT_EQ(entry->Preview.Width, 100);
    EXPECT_NE(ColorAt(entry->Preview, 50, 50), kWhite);
}

// The preview's frame stands at the editor's right edge, as wide as the editor's and as high, but
// at most 400 pixels, also where the editor's owner (the Resource Manager) reaches further right:
// it comes up above it. Under a window manager the frames have title bars.
TEST_F(GLModel3DEditor, ThePreviewWindowStandsAtTheEditorsRightEdge) {
    QWidget owner;
    owner.setGeometry(0, 0, 700, 600);
    owner.show();
    for (const int height : {500, 300}) {
        SCOPED_TRACE(height);
        Env->Chosen = WriteBoxModel("crate.wrl");
        TModel3DEditor editor(&owner, 0);
        editor.setGeometry(100, 50, 300, height);
        Show(editor);
        WaitForFrame(editor);
        editor.BrowseButton->click();
        ASSERT_NE(editor.Preview(), nullptr);
        WaitForFrame(*editor.Preview());
        const QRect frame = editor.frameGeometry(), previewFrame = editor.Preview()->frameGeometry();
        EXPECT_EQ(previewFrame.x(), frame.x() + frame.width());
        EXPECT_EQ(previewFrame.y(), frame.y());
        EXPECT_EQ(previewFrame.height(), std::min(400, frame.height()));
        EXPECT_EQ(editor.Preview()->width(), editor.width());
    }
}

// While the editor is modal, the preview still takes the mouse: a drag with the right button turns
// the model.
TEST_F(GLModel3DEditor, ThePreviewTurnsTheModelWhileTheEditorIsModal) {
    const std::int32_t id = Views().Models3D().AddModel(WriteBoxModel(), "Box", kIdentity);
    TModel3DEditor editor(nullptr, id);
    editor.setWindowModality(Qt::ApplicationModal);
    Show(editor);
    ASSERT_NE(editor.Preview(), nullptr);
    T3DModelPanel* panel = editor.Preview()->Panel();
    ASSERT_NE(panel, nullptr);
    QWindow* window = editor.Preview()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint start = panel->mapTo(editor.Preview(), panel->rect().center());
    QTest::mousePress(window, Qt::RightButton, {}, start);
    QTest::mouseMove(window, start + QPoint(10, 0));
    QTest::mouseRelease(window, Qt::RightButton, {}, start + QPoint(10, 0));
    EXPECT_FLOAT_EQ(panel->AngleY(), -3);
}

// Under a window manager the preview comes up active, above the Resource Manager that opened the
// modal editor and above the editor, for a model being edited and for a file browsed to.
TEST_F(GLModel3DEditor, ThePreviewWindowComesUpActiveAboveTheResourceManager) {
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "runs under a window manager";
    const std::int32_t id = Views().Models3D().AddModel(WriteBoxModel(), "Box", kIdentity);
    TMMResourcesForm manager(nullptr, false, kAllResourcePages);
    manager.move(40, 40);
    manager.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&manager));
    for (const std::int32_t edited : {id, 0}) {
        SCOPED_TRACE(edited);
        Env->Chosen = WriteBoxModel("crate.wrl");
        TModel3DEditor editor(&manager, edited);
        editor.move(60, 60);
        editor.setWindowModality(Qt::ApplicationModal);
        Show(editor);
        if (edited == 0) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
            editor.BrowseButton->click();
        }
        TPreviewForm3D* preview = editor.Preview();
        ASSERT_NE(preview, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(preview));
        QTest::qWait(500); // and stays so
        EXPECT_TRUE(preview->isActiveWindow());
        EXPECT_TRUE(StackedAbove(*preview, {&manager, &editor}));
        editor.reject();
    }
}

TEST_F(GLModel3DEditor, ANewTransformationReadsTheFileAgain) {
    const std::int32_t id = Views().Models3D().AddModel(WriteBoxModel(), "Box", kIdentity);
    TModel3DEditor editor(nullptr, id);
    Show(editor);
    EXPECT_FALSE(editor.BrowseButton->isEnabled());
    EXPECT_FALSE(editor.FileName->isEnabled());
    ASSERT_NE(editor.Model(), nullptr);
    EXPECT_FLOAT_EQ(ScaleX(*editor.Model()), 1);

    SetValues(editor, {"0", "0", "0", "2", "2", "2", "0", "0", "0"});
    editor.accept();
    ASSERT_EQ(editor.result(), QDialog::Accepted);
    const R3DModel* entry = Views().Models3D().Get(id);
    EXPECT_EQ(Views().Models3D().Count(), 1);
    EXPECT_FLOAT_EQ(entry->Transformation.Scale.X, 2);
    ASSERT_EQ(entry->Model, editor.Model());
    EXPECT_FLOAT_EQ(ScaleX(*entry->Model), 2); // scaled once by 2

    // A scale of 0 flattens the model instead of dividing by it.
    TModel3DEditor flatten(nullptr, id);
    Show(flatten);
    SetValues(flatten, {"0", "0", "0", "0", "1", "1", "0", "0", "0"});
    flatten.accept();
    ASSERT_EQ(flatten.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(ScaleX(*Views().Models3D().Get(id)->Model), 0);
    EXPECT_FLOAT_EQ(Views().Models3D().Get(id)->Transformation.Scale.Y, 1);
}

TEST_F(GLModel3DEditor, UnchangedValuesKeepTheLoadedModel) {
    const std::int32_t id = Views().Models3D().AddModel(WriteBoxModel(), "Box", kIdentity);
    TModel3DEditor editor(nullptr, id);
    Show(editor);
    IModel3D* loaded = editor.Model();
    const int shows = Env->StatusShows;
    editor.Name->setText("Crate");
    editor.accept();
    EXPECT_EQ(editor.Model(), loaded);
    EXPECT_EQ(Env->StatusShows, shows);
    EXPECT_EQ(Views().Models3D().GetName(id), "Crate");
}

TEST_F(GLModel3DEditor, OkRefusesWhatItCannotStore) {
    Views().Models3D().AddModel(WriteBoxModel("other.wrl"), "Taken", kIdentity);
    const std::string file = WriteBoxModel();
    struct Case {
        bool Load;
        const char* Name;
        const char* Value;
        const char* Error;
    };
    for (const Case& c : {Case{false, "Box", "0", "No 3D model was loaded."},
                          Case{true, "", "0", "You must enter a name for this 3D model."},
                          Case{true, "Box", "1,5", "Standard transformation values are not valid numeric values."},
                          Case{true, "Box", "", "Standard transformation values are not valid numeric values."},
                          Case{true, "Taken", "0", "A 3D model with that name already exists."}}) {
        SCOPED_TRACE(c.Error);
        Env->Errors.clear();
        TModel3DEditor editor(nullptr, 0);
        Show(editor);
        if (c.Load) {
            ASSERT_TRUE(editor.LoadModel(file, kIdentity));
        }
        editor.Name->setText(c.Name);
        editor.FileName->setText(QString::fromStdString(file));
        editor.Values[0]->setText(c.Value);
        editor.accept();
        EXPECT_NE(editor.result(), QDialog::Accepted);
        EXPECT_EQ(Env->Errors, std::vector<std::string>{c.Error});
    }
    EXPECT_EQ(Views().Models3D().Count(), 1);
}

// A file name typed into the field loads when the field is left, as a browsed one does, and once.
TEST_F(GLModel3DEditor, ATypedFileNameLoadsTheModel) {
    const std::string file = WriteBoxModel("typed.wrl");
    TModel3DEditor editor(nullptr, 0);
    Show(editor);
    editor.FileName->setText(QString::fromStdString(file));
    editor.FileName->editingFinished();
    ASSERT_NE(editor.Model(), nullptr);
    EXPECT_EQ(editor.Name->text(), "typed.wrl");
    const IModel3D* loaded = editor.Model();
    editor.FileName->editingFinished();
    EXPECT_EQ(editor.Model(), loaded) << "the same name is not read again";
    EXPECT_TRUE(Env->Errors.empty());
}

TEST_F(GLModel3DEditor, AFileThatDoesNotLoadLeavesNoModel) {
    TModel3DEditor editor(nullptr, 0);
    Show(editor);
    ASSERT_TRUE(editor.LoadModel(WriteBoxModel(), std::nullopt));
    EXPECT_FALSE(editor.LoadModel(Folder.Write("broken.wrl", "no model"), std::nullopt));
    ASSERT_EQ(Env->Errors.size(), 1u);
    EXPECT_EQ(Env->Errors[0].rfind("Error loading 3D model. ", 0), 0u) << Env->Errors[0];
    EXPECT_EQ(editor.Model(), nullptr);
    EXPECT_TRUE(editor.TransformGroup->isHidden());
    EXPECT_EQ(editor.Preview(), nullptr);
    EXPECT_EQ(Env->StatusShows, Env->StatusHides);
}

} // namespace
} // namespace kq::test
