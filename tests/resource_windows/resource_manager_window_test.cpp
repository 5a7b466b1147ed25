// The resource manager window: its pages, thumbnails and descriptions, adding through the editors,
// removing what atoms no longer use, and choosing entries.
#include "environment/resources/resource_manager_window.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include "environment/model/model_tree_window.h"
#include "environment/resources/icon_texture_editor.h"
#include "environment/resources/resource_previews.h"
#include "environment/resources/resource_view_services.h"
#include "environment/resources/sound_editor.h"
#include "tests/kernel/files/wave_builder.h"
#include "tests/resource_windows/resource_windows_fixture.h"

namespace kq::test {
namespace {

using TButton = TMMResourcesForm::TButton;

class ResourceManagerWindowTest : public ResourceWindowsTest {
protected:
    // Writes a red picture file and puts it straight into the icon list, past the form and its
    // editors, and returns the new entry's id. The tests count on ids starting at 1 in the fresh
    // list, so the first icon added is entry 1.
    std::int32_t Icon(const std::string& name, int width = 8, int height = 8) {
        return Views().Icons2D().AddIcon(Picture(name + ".bmp", width, height), name, {});
    }
    // Gives the texts in row order, each as the id in brackets, a line break and the name.
    // Comparing the whole list makes a missing, surplus or misplaced entry fail alike.
    static QStringList Captions(const QListWidget& list) {
        QStringList captions;
        for (int row = 0; row < list.count(); ++row)
            captions << list.item(row)->text();
        return captions;
    }
};

TEST_F(ResourceManagerWindowTest, IconAndTextureAddedThroughTheEditorsAppearOnTheirPages) {
    const std::string wall = Picture("wall.bmp", 30, 20);
    const std::string floor = Picture("floor.png", 16, 16, Qt::blue);
    TMMResourcesForm form(nullptr, false, kAllResourcePages);
    form.PrepareShow(false);
    EXPECT_EQ(form.List(ResourceKind::Icons2D).count(), 0);
    // The form itself has not been shown, so isVisible would be false for every child. isVisibleTo
    // asks whether the panel would appear if the form did.
    EXPECT_FALSE(form.BottomPanel().isVisibleTo(&form)) << "a modeless manager has no OK and Cancel";
    EXPECT_FALSE(form.Button(ResourceKind::Icons2D, TButton::Edit)->isEnabled());

    // Add calls this hook to run the editor. The inner function plays the user and returns the
    // dialog's result at once, so no modal loop waits for input. The addedTexture flag is handed
    // on to the editor, which can report through it that the Textures page has a new entry too.
    form.Editors.EditIcon = [&](QWidget* parent, std::int32_t id, bool& addedTexture) {
        return EditIconOrTexture(parent, id, false, &addedTexture, [&](TAddIconForm& editor) {
            editor.Prepare();
            editor.LoadPicture(wall);
            editor.AddAsTextureBox().click();
            editor.accept();
            return editor.result();
        });
    };
    form.Add(ResourceKind::Icons2D);
    EXPECT_EQ(Captions(form.List(ResourceKind::Icons2D)), QStringList{"[1]\nwall.bmp"});
    EXPECT_EQ(Captions(form.List(ResourceKind::Textures)), QStringList{"[1]\nwall.bmp"})
        << "the texture added with the icon shows at once";
    EXPECT_EQ(form.SelectedId, 1) << "the first icon is selected";
    EXPECT_TRUE(form.Button(ResourceKind::Icons2D, TButton::Edit)->isEnabled());
    const QListWidget* description = form.Description(ResourceKind::Icons2D);
    // Asserted rather than expected, because item() gives null for a row that does not exist and
    // the next lines dereference it.
    ASSERT_GE(description->count(), 4);
    EXPECT_EQ(description->item(0)->text().toStdString(), "Filename: " + wall);
    EXPECT_EQ(description->item(2)->text(), "Width: 30");

    // A 30 x 20 picture sits unscaled in the middle of its white thumbnail.
    const QImage thumbnail = form.List(ResourceKind::Icons2D).item(0)->icon().pixmap(QSize(50, 50)).toImage();
    // The margins are (50 - 30) / 2 = 10 and (50 - 20) / 2 = 15, so the red area covers x 10 to 39
    // and y 15 to 34. The four points test its first and last pixel and a white neighbour just
    // outside each.
    EXPECT_EQ(thumbnail.pixelColor(10, 15), QColor(Qt::red));
    EXPECT_EQ(thumbnail.pixelColor(9, 15), QColor(Qt::white));
    EXPECT_EQ(thumbnail.pixelColor(39, 34), QColor(Qt::red));
    EXPECT_EQ(thumbnail.pixelColor(40, 35), QColor(Qt::white));

    // A texture needs no flag for a texture added on the side, so null is passed in its place.
    form.Editors.EditTexture = [&](QWidget* parent, std::int32_t id) {
        return EditIconOrTexture(parent, id, true, nullptr, [&](TAddIconForm& editor) {
            editor.Prepare();
            editor.LoadPicture(floor);
            // The typed name replaces the one taken from the file: the caption below reads Floor,
            // not floor.png.
            editor.NameEdit().setText("Floor");
            editor.accept();
            return editor.result();
        });
    };
    form.Add(ResourceKind::Textures);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Captions(form.List(ResourceKind::Textures)), (QStringList{"[1]\nwall.bmp", "[2]\nFloor"}));
    // One texture came with the icon through the tick box, the other from the texture editor.
    EXPECT_EQ(Views().Textures().Count(), 2);
}

TEST_F(ResourceManagerWindowTest, OnePageShowsAloneAndNoPageIsRefused) {
    TMMResourcesForm textures(nullptr, false, kPageTextures);
    textures.PrepareShow(true);
    EXPECT_FALSE(textures.Tabs().tabBar()->isVisibleTo(&textures));
    EXPECT_EQ(textures.Tabs().tabText(textures.Tabs().currentIndex()), "Textures");
    EXPECT_TRUE(textures.BottomPanel().isVisibleTo(&textures));

    TMMResourcesForm none(nullptr, false, 0);
    // The inner catch compares the message and then throws again. Without the second throw the
    // outer check would see no exception and fail.
    EXPECT_THROW(
        {
            try {
                none.PrepareShow(true);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "There is no point in showing this form without tabs.");
                throw;
            }
        },
        std::runtime_error);
}

// The icon browser of a script opens at the size the script gives, smaller or larger than the
// pages' own minimum.
TEST_F(ResourceManagerWindowTest, TheScriptsWindowSizeWinsOverTheLayout) {
    for (const QSize size : {QSize(500, 350), QSize(300, 200), QSize(700, 500)}) {
        TMMResourcesForm browser(nullptr, false, kPageIcons2D);
        // The size is set before PrepareShow and compared after show, because a layout can still
        // enlarge a window to its minimum while it is being shown.
        browser.SetWindowSize(size.width(), size.height());
        browser.PrepareShow(true);
        browser.show();
        EXPECT_EQ(browser.size(), size);
    }
}

TEST_F(ResourceManagerWindowTest, RemovingKeepsTheIconAnAtomStillUses) {
    Icon("Used");
    Icon("Free");
    // 1 is the id of Used, the first icon added, so Free is the one that no atom refers to.
    Make(Model, "User")->Icon = 1;
    TMMResourcesForm form(nullptr, false, kPageIcons2D);
    form.PrepareShow(false);
    QListWidget& list = form.List(ResourceKind::Icons2D);
    list.selectAll();
    // Empties the notes so that the comparison below sees just the messages of this removal.
    Env->Shown.clear();
    form.Remove(ResourceKind::Icons2D);
    // Two icons are selected but one question is expected: the confirmation covers the whole
    // selection, while the refusal names the single entry concerned.
    EXPECT_EQ(Env->Confirmations,
              std::vector<std::string>{"Are you sure you want to delete these 2D icons?"});
    EXPECT_EQ(Env->Shown,
              std::vector<std::string>{"Resource 'Used' is still required by one or more atoms."});
    EXPECT_EQ(Captions(list), QStringList{"[1]\nUsed"});

    Env->Answer = TAnswer::No;
    list.selectAll();
    form.Remove(ResourceKind::Icons2D);
    EXPECT_EQ(Views().Icons2D().Count(), 1);
}

TEST_F(ResourceManagerWindowTest, ChoosingGivesTheLastSelectedIdAndRefusesOkWithoutOne) {
    Icon("One");
    const std::int32_t two = Icon("Two");
    // The current id comes selected: OK gives it back.
    EXPECT_EQ(ChooseResource(nullptr, kPageIcons2D, two,
                             [](TMMResourcesForm& form) {
                                 form.accept();
                                 return form.result();
                             }),
              two);
    // Another pick.
    EXPECT_EQ(ChooseResource(nullptr, kPageIcons2D, two,
                             [](TMMResourcesForm& form) {
                                 EXPECT_EQ(form.List(ResourceKind::Icons2D).selectionMode(),
                                           QAbstractItemView::SingleSelection);
                                 // With single selection this replaces the preselected Two, so the
                                 // result is the id of One.
                                 form.SelectItem(ResourceKind::Icons2D, 1);
                                 form.accept();
                                 return form.result();
                             }),
              1);
    // Added before the refusal below, so that the textures page does hold an entry and OK is
    // refused for want of a selection, not because the page is empty. The id is used again in the
    // last choice.
    const std::int32_t texture = Views().Textures().AddTexture(Picture("t.bmp", 4, 4), "T", 4, 4, 255, 255);
    // Nothing selected since the show (the textures page selects none by itself): OK is no choice, the
    // form stays open until cancelled.
    Env->Shown.clear();
    EXPECT_EQ(ChooseResource(nullptr, kPageTextures, 0,
                             [](TMMResourcesForm& form) {
                                 form.accept();
                                 // A refused accept must leave the result unset. The reject that
                                 // follows is what ends the dialog, and it turns into no value.
                                 EXPECT_NE(form.result(), QDialog::Accepted);
                                 form.reject();
                                 return form.result();
                             }),
              std::nullopt);
    EXPECT_EQ(Env->Shown, std::vector<std::string>{"You must select an item first."});
    // An entry selected and then deselected is still the choice, with no selections.
    Env->Shown.clear();
    // Starts with a dummy entry, so that finding it empty afterwards proves the form's own empty
    // list was copied here.
    std::vector<TResourceSelection> deselected{{ResourceKind::Icons2D, -1}};
    EXPECT_EQ(ChooseResource(nullptr, kPageIcons2D | kPageTextures, 0,
                             [&](TMMResourcesForm& form) {
                                 form.SelectItem(ResourceKind::Icons2D, two);
                                 // Clearing the list empties Selections but leaves the remembered
                                 // id, and that id is what the single choice returns.
                                 form.List(ResourceKind::Icons2D).clearSelection();
                                 form.accept();
                                 deselected = form.Selections;
                                 return form.result();
                             }),
              two);
    EXPECT_TRUE(deselected.empty());
    EXPECT_TRUE(Env->Shown.empty());
    // Several entries at once, in the order of the pages.
    const auto chosen = ChooseResources(nullptr, kPageIcons2D | kPageTextures, [&](TMMResourcesForm& form) {
        form.List(ResourceKind::Icons2D).selectAll();
        form.SelectItem(ResourceKind::Textures, texture);
        form.accept();
        return form.result();
    });
    // Both checks must stop the test on failure: the first guards the dereference of the optional,
    // the second the access to index 2.
    ASSERT_TRUE(chosen.has_value());
    ASSERT_EQ(chosen->size(), 3u);
    // The two icons take places 0 and 1 as the earlier page, which puts the texture at index 2.
    EXPECT_EQ((*chosen)[2].Kind, ResourceKind::Textures);
    EXPECT_EQ((*chosen)[2].Id, texture);
}

TEST_F(ResourceManagerWindowTest, SoundsAreAddedAndChangedFromTheSoundEditor) {
    ASSERT_TRUE(ViewsUnderTest->InitSoundSystem(0));
    // Picture serves here just to get a path inside the test's temporary folder. The sound file's
    // path is that of x.bmp with .beep.wav appended, so it is removed along with the folder.
    const std::string beep = Picture("x.bmp", 1, 1) + ".beep.wav";
    testing::WriteWaveFile(beep);
    TMMResourcesForm form(nullptr, false, kPageSounds);
    form.PrepareShow(false);
    EXPECT_TRUE(form.Button(ResourceKind::Sounds, TButton::Edit)->isEnabled()) << "as on no other page";
    EXPECT_FALSE(form.Button(ResourceKind::Sounds, TButton::Play)->isEnabled());
    // The hook below captures both by reference, so changing them later alters what the next Add
    // or Edit types without installing a new hook.
    std::string typedFile = beep, typedName = "Beep";
    // Fills in the editor's fields without showing it and applies them directly. The same hook
    // serves Add and Edit, which differ in the id they pass.
    form.Editors.EditSound = [&](QWidget*, std::int32_t id) {
        TformSoundEdit editor(nullptr, id);
        editor.FileName->setText(QString::fromStdString(typedFile));
        editor.Name->setText(QString::fromStdString(typedName));
        return ApplySoundEdit(editor, id);
    };
    form.Add(ResourceKind::Sounds);
    QListWidget& list = form.List(ResourceKind::Sounds);
    ASSERT_EQ(list.count(), 1);
    // The id is read from the item's user data and not assumed, since the later checks look the
    // sound up by it.
    const std::int32_t id = list.item(0)->data(Qt::UserRole).toInt();
    EXPECT_EQ(Captions(list), QStringList{QString("[%1]\nBeep").arg(id)});
    EXPECT_TRUE(list.item(0)->icon().isNull()) << "sounds have no thumbnail";

    // Play depends on a selected sound, and the description and Edit below work on this entry as
    // well.
    list.item(0)->setSelected(true);
    EXPECT_TRUE(form.Button(ResourceKind::Sounds, TButton::Play)->isEnabled());
    EXPECT_EQ(form.Description(ResourceKind::Sounds)->item(1)->text(), "Filetype: Microsoft Wave");
    typedName = "Renamed";
    form.Edit(ResourceKind::Sounds);
    EXPECT_EQ(Views().Sounds().GetName(id), "Renamed");

    // A file that does not load adds nothing and says why.
    typedFile = beep + ".missing.wav";
    Env->Shown.clear();
    form.Add(ResourceKind::Sounds);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(Env->Shown, std::vector<std::string>{"Cannot load sound " + typedFile});
}

TEST_F(ResourceManagerWindowTest, TheBuiltInShowsAndHidesTheOneModelessManager) {
    // A second set of view services, apart from the fixture's. CreateResourceWindows has to run
    // before the manager is asked for.
    TQtViewServices services;
    services.CreateResourceWindows();
    TMMResourcesForm* manager = services.ResourceManager();
    ASSERT_NE(manager, nullptr);
    services.DisplayResourceManager(true);
    EXPECT_TRUE(manager->isVisible());
    EXPECT_FALSE(manager->BottomPanel().isVisible()) << "no OK and Cancel without a choice";
    EXPECT_EQ(manager->Tabs().count(), 5);
    EXPECT_TRUE(manager->Tabs().tabBar()->isVisible());
    services.DisplayResourceManager(false);
    EXPECT_FALSE(manager->isVisible());
    // Hiding must not destroy the window: the pointer taken before the first display still has to
    // be the one handed out.
    EXPECT_EQ(services.ResourceManager(), manager) << "the same window each time";
}

// Dragging an item of a page carries its kind and id in our own format; other data carries none.
TEST_F(ResourceManagerWindowTest, DraggingAnItemCarriesItsKindAndId) {
    Icon("One");
    const std::int32_t two = Icon("Two");
    TMMResourcesForm form(nullptr, false, kPageIcons2D);
    form.PrepareShow(false);
    QListWidget& list = form.List(ResourceKind::Icons2D);
    EXPECT_TRUE(list.dragEnabled());
    // Qt's mimeData returns a new object that the caller owns, hence the unique_ptr. Row 1 is the
    // second icon, Two.
    const std::unique_ptr<QMimeData> data(list.model()->mimeData({list.model()->index(1, 0)}));
    ASSERT_NE(data, nullptr);
    const std::optional<TResourceSelection> entry = DraggedResource(*data);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->Kind, ResourceKind::Icons2D);
    EXPECT_EQ(entry->Id, two);

    // The text looks like a kind and an id, yet it is refused because it does not come under the
    // resource format.
    QMimeData text;
    text.setText("0 2");
    EXPECT_FALSE(DraggedResource(text).has_value());
    // In turn: no data, a kind out of range, a kind that is not a number, and a kind without an
    // id.
    for (const char* bad : {"", "9 1", "x 1", "0"}) {
        QMimeData malformed;
        malformed.setData(kResourceMimeType, bad);
        EXPECT_FALSE(DraggedResource(malformed).has_value()) << bad;
    }
}

// The atom editor shows a material or 3D model that has no preview yet through the preview creator,
// which keeps the preview with the entry.
TEST_F(ResourceManagerWindowTest, TheAtomEditorHasMissingPreviewsRendered) {
    // The creator is not passed to the editor, yet it does the rendering, so it must exist before
    // the click. Declared first, it also outlives the editor.
    TPreviewCreatorForm creator;
    const std::int32_t steel = Views().Materials().AddMaterial("steel", TMaterialSettings{});
    TAtom* user = Make(Model, "User");
    // The material is assigned before the tree is shown and the atom selected, because selecting
    // the atom is what lists its resources.
    user->Materials = {steel};
    TformAtomEditor editor;
    editor.ShowTree("Tree", "", Model, true, false, false);
    ASSERT_TRUE(editor.SelectAtomNode(user));
    QTreeWidgetItem* entry = editor.Resources3D().topLevelItem(1)->child(0);
    ASSERT_NE(entry, nullptr);
    // The precondition of the test: with a preview already stored, the click would have nothing to
    // render.
    ASSERT_TRUE(Views().Materials().Get(steel)->Preview.Pixels.empty());
    // Emitting the signal stands for a mouse click and runs the connected slots directly, so the
    // results can be checked on the next line.
    emit editor.Resources3D().itemClicked(entry, 0);
    EXPECT_EQ(creator.LastKind(), 1) << "a material was rendered";
    // Read back from the material list, not from the editor, which shows that the rendered picture
    // was stored with the entry.
    EXPECT_EQ(Views().Materials().Get(steel)->Preview.Width, 100);
    EXPECT_FALSE(editor.Preview3D().pixmap().isNull());
}

} // namespace
} // namespace kq::test
