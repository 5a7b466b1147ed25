// The icon and texture editor: loading pictures into the model's lists, editing how they load, and
// the messages with which it refuses what it cannot take.
#include "environment/resources/icon_texture_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QtCore/qtestsupport_core.h>
#include <QtWidgets/qtestsupport_widgets.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "environment/main/color_box.h"
#include "environment/resources/resource_manager_window.h"
#include "environment/resources/resource_previews.h"
#include "kernel/documents/icon_texture_editing.h"
#include "kernel/settings/preferences.h"
#include "tests/resource_windows/resource_windows_fixture.h"
#include "tests/views/metafile_bytes.h"
#include "tests/window_stacking.h"

namespace kq::test {
namespace {

using TOutcome = TAddIconForm::TOutcome;

class IconTextureEditorTest : public ResourceWindowsTest {
protected:
    void SetUp() override {
        ResourceWindowsTest::SetUp();
        Saved_ = gPreferences;
    }
    void TearDown() override {
        gPreferences = Saved_;
        ResourceWindowsTest::TearDown();
    }
    // Runs the editor on Id with Steps between its show and OK; whether it closed with OK.
    bool Run(std::int32_t id, bool textureMode, const std::function<void(TAddIconForm&)>& steps,
             bool* addedTexture = nullptr) {
        return EditIconOrTexture(nullptr, id, textureMode, addedTexture, [&](TAddIconForm& form) {
            if (!form.Prepare()) return int(QDialog::Rejected);
            steps(form);
            form.accept();
            return form.result();
        });
    }

private:
    TPreferences Saved_;
};

TEST_F(IconTextureEditorTest, NewIconWithTextureEntersBothListsLinked) {
    const std::string file = Picture("wall.bmp", 30, 20);
    bool addedTexture = false;
    const bool accepted = Run(
        0, false,
        [&](TAddIconForm& form) {
            EXPECT_FALSE(form.Group(0).isVisibleTo(&form)) << "a new icon shows the file and name only";
            ASSERT_TRUE(form.LoadPicture(file));
            EXPECT_EQ(form.NameEdit().text(), "wall.bmp");
            EXPECT_TRUE(form.Group(3).isVisibleTo(&form)) << "Icon as texture";
            form.AddAsTextureBox().click();
            EXPECT_TRUE(form.Group(4).isVisibleTo(&form)) << "Texture";
            EXPECT_EQ(form.TextureWidthList().currentText(), "32");
            EXPECT_EQ(form.TextureHeightList().currentText(), "16") << "20 is nearer to 16 than to 32";
            form.NameEdit().setText("Wall");
        },
        &addedTexture);
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(addedTexture);
    T2DIcons& icons = Views().Icons2D();
    const std::int32_t iconId = icons.IndexOfName("Wall");
    ASSERT_NE(iconId, 0);
    const R2DIcon& icon = *icons.Get(iconId);
    ASSERT_NE(icon.Sprite, nullptr);
    EXPECT_EQ(icon.Sprite->Width, 30);
    EXPECT_EQ(icon.FileName, file);
    const RTexture* texture = Views().Textures().Get(icon.TextureId);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Name, "Wall");
    EXPECT_EQ(texture->MagFilter, 255) << "a stored \"Default\"";
    ASSERT_TRUE(std::holds_alternative<TSpriteInfo>(icon.ExtraInfo));
    EXPECT_EQ(std::get<TSpriteInfo>(icon.ExtraInfo).Setting1, 255);
}

TEST_F(IconTextureEditorTest, NewTextureAndItsEditResolveDefaultFromThe3DSettings) {
    const std::string file = Picture("floor.png", 64, 16, Qt::blue);
    std::int32_t id = AddIconOrTexture(nullptr, true, [&](TAddIconForm& form) {
        form.Prepare();
        EXPECT_EQ(form.windowTitle(), "Load Texture");
        form.LoadPicture(file);
        EXPECT_EQ(form.TextureWidthList().currentText(), "64");
        EXPECT_EQ(form.TextureHeightList().currentText(), "16");
        EXPECT_FALSE(form.Group(0).isVisibleTo(&form)) << "no transparency for textures";
        form.accept();
        return form.result();
    });
    ASSERT_NE(id, 0);
    EXPECT_EQ(Views().Icons2D().Count(), 0);
    const RTexture& texture = *Views().Textures().Get(id);
    EXPECT_EQ(texture.Name, "floor.png");
    ASSERT_NE(texture.Texture, nullptr);
    EXPECT_EQ(texture.Width, 64) << "the size of the loaded texture";
    EXPECT_EQ(texture.Height, 16);

    gPreferences.DefMagFilter = 0;
    gPreferences.DefMagFilter3D = 1;
    gPreferences.DefMinFilter3D = 0;
    ASSERT_TRUE(Run(id, true, [](TAddIconForm& form) {
        EXPECT_EQ(form.windowTitle(), "Edit Texture");
        EXPECT_FALSE(form.BrowseButton().isEnabled());
        form.TextureWidthList().setCurrentIndex(3);
        form.MagnificationList().setCurrentIndex(0);
        form.MinificationList().setCurrentIndex(0);
    }));
    EXPECT_EQ(texture.Width, 8);
    EXPECT_EQ(texture.Height, 16);
    EXPECT_EQ(texture.MagFilter, 1) << "Default resolved from the 3D settings";
    EXPECT_EQ(texture.MinFilter, 0);
}

// A texture registered at a smaller size is edited from its picture at full size: the preview is
// sharp, and OK stores that object with the sizes of the lists.
TEST_F(IconTextureEditorTest, EditingATextureLoadsThePictureAtItsOwnSize) {
    const std::string file = Picture("floor.png", 64, 16, Qt::blue);
    const std::int32_t id = Views().Textures().AddTexture(file, "Floor", 16, 16, 1, 1);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(Run(id, true, [](TAddIconForm& form) {
        EXPECT_EQ(form.TextureWidthList().currentText(), "16");
        EXPECT_EQ(form.TextureHeightList().currentText(), "16");
    }));
    const RTexture& texture = *Views().Textures().Get(id);
    ASSERT_NE(texture.Texture, nullptr);
    EXPECT_EQ(texture.Texture->Width, 64);
    EXPECT_EQ(texture.Texture->Height, 16);
    EXPECT_EQ(texture.Width, 16);
    EXPECT_EQ(texture.Height, 16);
}

TEST_F(IconTextureEditorTest, EditingAnIconKeepsItsDefaultFiltersAndTakesTheNewName) {
    const std::int32_t id = Views().Icons2D().AddIcon(Picture("a.bmp", 8, 8), "First", {});
    ASSERT_TRUE(Run(id, false, [](TAddIconForm& form) {
        EXPECT_EQ(form.windowTitle(), "Edit Icon");
        EXPECT_EQ(form.MagnificationList().currentText(), "Default");
        EXPECT_TRUE(form.ByColorButton().isChecked()) << "a bitmap keys white out by default";
        form.NoneButton().click();
        form.NameEdit().setText("Renamed");
    }));
    const R2DIcon& icon = *Views().Icons2D().Get(id);
    EXPECT_EQ(icon.Name, "Renamed");
    const auto& info = std::get<TSpriteInfo>(icon.ExtraInfo);
    EXPECT_EQ(info.Setting1, 255);
    EXPECT_EQ(info.Setting2, 255);
    EXPECT_EQ(info.Mode, 0);
}

TEST_F(IconTextureEditorTest, AKeyColourIsStoredAsChosenAndGivenToTheSpriteRedFirst) {
    TAddIconForm form(nullptr, 0, false);
    ASSERT_TRUE(form.Prepare());
    ASSERT_TRUE(form.LoadPicture(Picture("key.bmp", 6, 6)));
    EXPECT_FALSE(form.DrawTransparent());
    EXPECT_FALSE(form.ColorBox().isEnabled()) << "only with \"by Color\"";
    form.ByColorButton().click();
    emit form.ColorBox().activated(form.ColorBox().findText("Red"));
    EXPECT_TRUE(form.DrawTransparent());
    auto* sprite = dynamic_cast<ISprite*>(form.DrawObject());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->LoadMode, 1);
    EXPECT_EQ(sprite->KeyColor, 0xFF0000) << "the sprite takes red in bits 16..23";
    form.NameEdit().setText("Keyed");
    ASSERT_EQ(form.Confirm(), TOutcome::Accepted);
    const auto& info = std::get<TSpriteInfo>(Views().Icons2D().Get(form.NewIconId)->ExtraInfo);
    EXPECT_EQ(info.Mode, 1);
    EXPECT_EQ(info.Value, 0x0000FF) << "stored as the colour box gives it";
}

// The shown dialog opens the 2D preview window beside it; its zoom bar and background colour reach
// the editor. The preview draws on a window surface, so this runs where there is a display.
TEST_F(IconTextureEditorTest, ThePreviewWindowZoomsAndColoursThePicture) {
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "runs under a virtual X server";
    TAddIconForm form(nullptr, 0, false);
    form.show();
    ASSERT_TRUE(form.LoadPicture(Picture("shown.bmp", 4, 4, Qt::blue)));
    TPreview2DForm* preview = form.Preview();
    ASSERT_NE(preview, nullptr) << (Env->Shown.empty() ? "" : Env->Shown.back());
    ASSERT_NE(form.PreviewScreen(), nullptr);
    EXPECT_EQ(preview->ZoomBar()->value(), 10) << "zoom 1 of at most 10";
    preview->ZoomBar()->setValue(50);
    EXPECT_FLOAT_EQ(form.ZoomFactor(), 5);
    emit preview->BackgroundBox()->activated(preview->BackgroundBox()->findText("Red"));
    const Vector3f background = form.PreviewScreen()->BackgroundColor;
    EXPECT_FLOAT_EQ(background.X, 1);
    EXPECT_FLOAT_EQ(background.Z, 0);
    form.DrawInPixelsBox().click();
    EXPECT_EQ(preview->ZoomBar()->value(), 10) << "drawing in pixels goes back to zoom 1";
    EXPECT_FLOAT_EQ(form.ZoomFactor(), 1);
    form.close();
}

// Under a window manager the preview comes up above the Resource Manager that opened the modal
// dialog and above the dialog, for an icon being edited and for a file browsed to, and the dialog
// keeps the keyboard: Escape, typed through the X server as a user types it, cancels the dialog.
TEST_F(IconTextureEditorTest, ThePreviewWindowComesUpAboveTheDialogWhichKeepsTheKeyboard) {
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "runs under a virtual X server";
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "needs xdotool";
    const std::int32_t id = Views().Icons2D().AddIcon(Picture("edited.bmp", 4, 4), "Edited", {});
    TMMResourcesForm manager(nullptr, false, kAllResourcePages);
    manager.move(40, 40);
    manager.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&manager));
    for (const std::int32_t edited : {id, 0}) {
        SCOPED_TRACE(edited);
        TAddIconForm form(&manager, edited, false);
        form.move(60, 60);
        form.setWindowModality(Qt::ApplicationModal);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        if (edited == 0) {
            ASSERT_TRUE(form.LoadPicture(Picture("shown.bmp", 4, 4, Qt::blue)));
        }
        ASSERT_TRUE(QTest::qWaitFor([&form] { return form.Preview() != nullptr; }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Preview()));
        EXPECT_TRUE(StackedAbove(*form.Preview(), {&manager, &form}));
        QTest::qWait(500); // the window manager has had its time to move the keyboard
        EXPECT_TRUE(form.isActiveWindow());
        EXPECT_FALSE(form.Preview()->isActiveWindow());
        ASSERT_EQ(QProcess::execute("xdotool", {"key", "Escape"}), 0);
        EXPECT_TRUE(QTest::qWaitFor([&form] { return !form.isVisible(); }));
        EXPECT_EQ(form.result(), QDialog::Rejected);
        form.close();
    }
}

// The preview's frame stands at the dialog's right edge with the dialog's top, its client area as
// large as the dialog's, for an icon being edited (the preview opens as the dialog comes up) and for
// a file browsed to. Under a window manager the frames have title bars.
TEST_F(IconTextureEditorTest, ThePreviewWindowStandsAtTheDialogsRightEdgeWithItsTop) {
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "runs under a virtual X server";
    const std::int32_t id = Views().Icons2D().AddIcon(Picture("edited.bmp", 4, 4), "Edited", {});
    const auto framed = [](const QWidget& window) { return window.frameGeometry() != window.geometry(); };
    for (const std::int32_t edited : {id, 0}) {
        SCOPED_TRACE(edited);
        TAddIconForm form(nullptr, edited, false);
        form.move(100, 80);
        form.show();
        if (edited == 0) {
            // Framed, the dialog stands where it is put: a window manager may have placed it elsewhere
            // as it came up.
            ASSERT_TRUE(QTest::qWaitFor([&] { return framed(form); }));
            form.move(100, 80);
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.frameGeometry().topLeft() == QPoint(100, 80); }));
            ASSERT_TRUE(form.LoadPicture(Picture("shown.bmp", 4, 4, Qt::blue)));
        }
        ASSERT_TRUE(QTest::qWaitFor([&form] { return form.Preview() != nullptr; }));
        TPreview2DForm& preview = *form.Preview();
        ASSERT_TRUE(QTest::qWaitFor([&] { return framed(preview) && preview.size() == form.size(); }));
        // A window manager keeps a frame's top on the screen, also where the dialog's stands above it.
        const QRect frame = form.frameGeometry(), previewFrame = preview.frameGeometry();
        const int screenTop = form.screen()->availableGeometry().top();
        EXPECT_EQ(previewFrame.topLeft(), QPoint(frame.right() + 1, std::max(frame.top(), screenTop)));
        form.close();
    }
}

// On a 1280 pixels wide screen, a dialog with no room beside it on either side moves left so that the
// preview stands beside it, not over its buttons.
TEST_F(IconTextureEditorTest, TheDialogMovesLeftForThePreviewWhereTheScreenHasRoomForBoth) {
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "runs under a virtual X server";
    TAddIconForm form(nullptr, 0, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.frameGeometry() != form.geometry(); }));
    const QRect screen = form.screen()->availableGeometry();
    const int left = screen.center().x() - form.frameGeometry().width() / 2 - 40;
    if (left - form.frameGeometry().width() >= screen.left()) GTEST_SKIP() << "the dialog is too narrow here";
    form.move(left, 80);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.frameGeometry().left() == left; }));
    ASSERT_TRUE(form.LoadPicture(Picture("wide.bmp", 4, 4)));
    ASSERT_TRUE(QTest::qWaitFor([&form] { return form.Preview() != nullptr; }));
    TPreview2DForm& preview = *form.Preview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.frameGeometry() != preview.geometry(); }));
    QTest::qWait(200);
    EXPECT_FALSE(form.frameGeometry().intersects(preview.frameGeometry()))
        << "dialog at " << form.frameGeometry().left() << ", preview at " << preview.frameGeometry().left();
    EXPECT_LT(form.frameGeometry().left(), left);
    form.close();
}

// The preview goes right of the dialog where the screen has room for a frame as wide as the
// dialog's, else left of it where that has room: pushed back onto the screen by a window manager,
// it would cover the dialog's fields and buttons. Without room on either side the dialog moves left
// where the screen is wide enough for both, else the preview takes the wider room, narrower.
TEST(PreviewPlacement, ThePreviewNeverStandsOverTheDialog) {
    const QRect screen(0, 0, 1280, 1024);
    struct TCase {
        int DialogLeft, DialogWidth;
        TPreviewPlace Place;
    };
    for (const TCase& row : {TCase{100, 400, {100, 500, 400}}, TCase{480, 400, {480, 880, 400}}, // right
                             TCase{481, 400, {481, 81, 400}}, TCase{880, 400, {880, 480, 400}},  // left
                             TCase{414, 470, {340, 810, 470}},   // both fit once the dialog moves left
                             TCase{100, 700, {100, 800, 480}},  // narrower, in the wider room
                             TCase{500, 700, {500, 0, 500}}}) {
        SCOPED_TRACE(testing::Message() << row.DialogLeft << " " << row.DialogWidth);
        const TPreviewPlace place = PlacePreview(QRect(row.DialogLeft, 80, row.DialogWidth, 300), screen);
        EXPECT_EQ(place, row.Place) << place.DialogLeft << " " << place.PreviewLeft << " " << place.PreviewWidth;
        const QRect dialog(place.DialogLeft, 80, row.DialogWidth, 300), preview(place.PreviewLeft, 80, place.PreviewWidth, 300);
        EXPECT_FALSE(dialog.intersects(preview));
        EXPECT_TRUE(screen.contains(dialog) && screen.contains(preview));
    }
}

TEST_F(IconTextureEditorTest, RefusesWhatItCannotTakeWithItsMessage) {
    const std::string file = Picture("b.bmp", 4, 4);
    const std::int32_t taken = Views().Icons2D().AddIcon(Picture("c.bmp", 4, 4), "Taken", {});
    const std::int32_t other = Views().Icons2D().AddIcon(Picture("d.bmp", 4, 4), "Other", {});
    struct TCase {
        std::int32_t Id;
        bool Load;
        std::string Name;
        std::string Message; // empty: accepted
    };
    const TCase cases[] = {
        {0, false, "Nothing", "No image selected."},
        {0, true, "x", "You must specify a name for this icon."},
        {0, true, std::string(31, 'n'), "Icon name may not be longer than 30 characters."},
        {0, true, "Taken", "An icon with that name already exists."},
        {other, false, "Taken", "An icon with that name already exists."},
        {other, false, "Other", ""},
        {0, true, std::string(30, 'n'), ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Env->Shown.clear();
        TAddIconForm form(nullptr, c.Id, false);
        ASSERT_TRUE(form.Prepare());
        if (c.Load) {
            ASSERT_TRUE(form.LoadPicture(file));
        }
        form.NameEdit().setText(QString::fromStdString(c.Name));
        const TOutcome outcome = form.Confirm();
        if (c.Message.empty()) {
            EXPECT_EQ(outcome, TOutcome::Accepted);
            EXPECT_TRUE(Env->Shown.empty());
        } else {
            EXPECT_EQ(outcome, TOutcome::StayOpen);
            EXPECT_EQ(Env->Shown, std::vector<std::string>{c.Message});
        }
    }
    EXPECT_EQ(Views().Icons2D().GetName(taken), "Taken");
}

TEST_F(IconTextureEditorTest, VectorIconSizesAreNumbersOrBlank) {
    const std::string file = Picture("v.bmp", 1, 1) + ".wmf";
    {
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(PlaceableWmf({}, 200, 100));
    }
    TAddIconForm form(nullptr, 0, false);
    ASSERT_TRUE(form.Prepare());
    ASSERT_TRUE(form.LoadPicture(file));
    EXPECT_TRUE(form.IsVector());
    EXPECT_TRUE(form.Group(1).isVisibleTo(&form)) << "Vector ";
    EXPECT_FALSE(form.Group(2).isVisibleTo(&form)) << "no zoom types for a vector picture";
    auto* picture = dynamic_cast<IVectorImage*>(form.DrawObject());
    ASSERT_NE(picture, nullptr);
    const std::int32_t natural = picture->PixelWidth;
    EXPECT_EQ(form.IconWidthEdit().text().toInt(), natural);
    form.IconWidthEdit().setText("7");
    EXPECT_EQ(picture->PixelWidth, 7);
    form.IconWidthEdit().setText("0");
    EXPECT_EQ(picture->PixelWidth, natural) << "0 draws at the natural width";
    form.IconWidthEdit().setText("");
    form.NameEdit().setText("Plan");
    Env->Shown.clear();
    ASSERT_EQ(form.Confirm(), TOutcome::Accepted);
    EXPECT_TRUE(Env->Shown.empty());
    const R2DIcon& icon = *Views().Icons2D().Get(form.NewIconId);
    ASSERT_TRUE(std::holds_alternative<TVectorInfo>(icon.ExtraInfo));
    EXPECT_EQ(std::get<TVectorInfo>(icon.ExtraInfo).I1, 0) << "a blank field stores 0";

    TAddIconForm other(nullptr, 0, false);
    ASSERT_TRUE(other.Prepare());
    ASSERT_TRUE(other.LoadPicture(file));
    other.UnitHeightEdit().setText("tall");
    other.NameEdit().setText("Plan 2");
    Env->Shown.clear();
    ASSERT_EQ(other.Confirm(), TOutcome::Accepted);
    EXPECT_EQ(Env->Shown, std::vector<std::string>{kVectorSizeError});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Views().Icons2D().Get(other.NewIconId)->ExtraInfo))
        << "no information of its own: the file type's defaults apply";
}

TEST_F(IconTextureEditorTest, ConstructionAndShowFailuresSayWhy) {
    Env->Shown.clear();
    EXPECT_FALSE(EditIconOrTexture(nullptr, 42, false, nullptr, [](TAddIconForm&) { return 1; }));
    EXPECT_EQ(Env->Shown, std::vector<std::string>{"Invalid icon index."});

    const std::int32_t id = Views().Icons2D().AddIcon(Picture("e.bmp", 4, 4), "Odd", {});
    Views().Icons2D().SetExtraInfo(id, TSpriteInfo{255, 255, 3, 0, ""});
    Env->Shown.clear();
    EXPECT_FALSE(TAddIconForm(nullptr, id, false).Prepare());
    EXPECT_EQ(Env->Shown, std::vector<std::string>{"Unsupported transparency type."});

    gPreferences.GraphicsApi = 1;
    Env->Shown.clear();
    EXPECT_FALSE(TAddIconForm(nullptr, 0, true).Prepare());
    EXPECT_EQ(Env->Shown, std::vector<std::string>{"Unknown animation api selected."});
}

TEST_F(IconTextureEditorTest, AFileThatDoesNotLoadLeavesTheDialogEmpty) {
    TAddIconForm form(nullptr, 0, false);
    ASSERT_TRUE(form.Prepare());
    Env->Shown.clear();
    EXPECT_FALSE(form.LoadPicture(Picture("f.bmp", 4, 4) + ".missing.png"));
    ASSERT_EQ(Env->Shown.size(), 1u);
    EXPECT_EQ(form.DrawObject(), nullptr);
    EXPECT_TRUE(form.FileNameEdit().text().isEmpty());
    for (int group = 0; group < 6; ++group)
        EXPECT_FALSE(form.Group(group).isVisibleTo(&form));
}

// A file name typed into the field loads when the modeller leaves it, as Browse does, and once.
TEST_F(IconTextureEditorTest, ATypedFileNameLoadsThePicture) {
    const std::string file = Picture("typed.bmp", 12, 8);
    TAddIconForm form(nullptr, 0, false);
    ASSERT_TRUE(form.Prepare());
    Env->Shown.clear();
    form.FileNameEdit().setText(QString::fromStdString(file));
    form.FileNameEdit().editingFinished();
    ASSERT_NE(form.DrawObject(), nullptr);
    EXPECT_EQ(form.NameEdit().text(), "typed.bmp");
    form.NameEdit().setText("Mine");
    form.FileNameEdit().editingFinished();
    EXPECT_EQ(form.NameEdit().text(), "Mine") << "the same name is not loaded again";
    form.FileNameEdit().setText(QString::fromStdString(file + ".missing.png"));
    form.FileNameEdit().editingFinished();
    EXPECT_EQ(Env->Shown.size(), 1u) << "a typed name that does not load says why";
    EXPECT_EQ(form.DrawObject(), nullptr);
}

TEST_F(IconTextureEditorTest, TextureModeFiltersTakeRasterPicturesOnly) {
    TAddIconForm form(nullptr, 0, true);
    ASSERT_TRUE(form.Prepare());
    for (const std::string& filter : {form.Filter(), form.AlphaMapFilter()}) {
        EXPECT_EQ(filter.rfind("All raster images|", 0), 0u);
        for (const char* vector : {".emf", ".wmf", ".dxf"})
            EXPECT_EQ(filter.find(vector), std::string::npos) << vector;
    }
}

} // namespace
} // namespace kq::test
