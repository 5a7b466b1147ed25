/*
 * Works the options dialog through its controls and button handlers, then compares three places:
 * what the controls show, the preferences in memory, and the settings read back through a second
 * store. The dialog fills its controls from the preferences in InitForm, so a test that changes
 * Prefs directly calls InitForm before it looks at them. Ok checks the typed text, takes the
 * values over, stores them and closes the dialog, while a refused field stops it with an error.
 * Questions, name inputs and folder choices are answered by the test environment, so a test sets
 * the answers before the click that asks for them.
 */
#include <QCheckBox>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QGuiApplication>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>

#include <set>
#include <utility>

#include "environment/main/options_dialog.h"
#include "environment/script/script_editor.h"
#include "kernel/base/lang_texts.h"
#include "kernel/settings/preferences_store.h"
#include "kernel/simulation/preferences_changes.h"
#include "platform/qsettings_store.h"
#include "platform/window_translation.h"
#include "tests/environment/main/options_dialog_fixture.h"
#include "views/gl/desktop.h"

namespace kq {
namespace {

// A field by its label, a text typed into it, and the complete error message that Ok has to report
// for it.
struct TRefusedCase {
    const char* Field;
    const char* Text;
    const char* Message;
};

// German writes decimals with a comma; the dialog reads and writes "." all the same.
TEST_F(OptionsDialogTest, RefusedFieldsKeepTheDialogOpenAsTyped) {
    const QLocale previous;
    // The default locale belongs to the whole process, so it is put back at the end for the tests
    // that follow. The checks between are EXPECTs, which do not leave the function when they fail.
    // InitForm runs after the switch so that the field is formatted under German: 67.5 must still
    // read "67.500", not "67,500".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Dialog->InitForm();
    EXPECT_EQ(Dialog->Field("Camera Field Of View")->text(), "67.500");
    const TRefusedCase cases[] = {
        {"2D Arc Quality", "150", "2D Arc Quality must be an integer value less than 101."},
        {"2D Max FPS", "0", "2D Max FPS must be an integer value higher than 0."},
        {"Camera Field Of View", "0.5", "Camera Field Of View must be a floating point value higher than 1.000."},
        {"Camera Field Of View", "90,5", "Camera Field Of View must be a floating point value."},
        {"Fog distance", "-1", "Fog distance must be a floating point value higher than 0.000."},
    };
    for (const TRefusedCase& c : cases) {
        // Refills every field from the preferences. Without it the "150" of the first case would
        // still stand in its field during the second, and Ok would meet two bad values instead of
        // one.
        Dialog->InitForm();
        Env->Errors.clear();
        Dialog->Field(c.Field)->setText(c.Text);
        Dialog->cmdOkClick();
        // Exactly one message is expected. "90,5" is refused as no number at all, neither read as
        // 90.5 nor cut to 90.
        EXPECT_EQ(Env->Errors, std::vector<std::string>{c.Message});
        EXPECT_TRUE(Dialog->isVisible());
        EXPECT_EQ(Dialog->Field(c.Field)->text(), c.Text);
    }
    // A refused Ok takes over nothing: neither the typed 150 nor 0.5 has reached the preferences.
    EXPECT_EQ(Prefs.ArcQuality, 85);
    EXPECT_FLOAT_EQ(Prefs.CameraFOV, 67.5f);
    Dialog->Field("Camera Field Of View")->setText("90.25");
    // The field still holds the "-1" of the last case, which would stop this Ok too. The other
    // fields were refilled at the start of that pass.
    Dialog->Field("Fog distance")->setText("12.5");
    Dialog->cmdOkClick();
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_FLOAT_EQ(Prefs.CameraFOV, 90.25f);
    EXPECT_FLOAT_EQ(Stored().FogDistance, 12.5f);
    QLocale::setDefault(previous);
}

// On an X display the full-screen lists offer every screen size the server has (RandR), not only
// the one it runs in. Its own test runs it on a server with several sizes.
TEST(OptionsDisplayModes, TheFullScreenListsOfferEveryModeOfTheDisplay) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    std::set<std::pair<int, int>> sizes;
    // The set drops modes that differ in depth or frequency alone: 1024x768 at 60 and at 85 Hz
    // counts once. The dialog's list must therefore merge them as well, and leave out sizes below
    // 640x480.
    for (const TDisplayMode& mode : DesktopDisplayModes())
        if (mode.Width >= 640 && mode.Height >= 480) sizes.insert({mode.Width, mode.Height});
    EXPECT_GT(sizes.size(), 1u) << "the server offers one size only";
    EXPECT_EQ(ScreenModesOfDisplay().Resolutions.size(), sizes.size());
}

// Plays an open view with an observer and follows a check box, a number field and a key choice
// from the controls to the observer and the settings file.
TEST_F(OptionsDialogTest, AChangedPreferenceReachesAnOpenViewAndTheSettingsFile) {
    const bool gridBefore = Prefs.ShowGrid;
    bool gridShown = gridBefore;
    std::int32_t arcQuality = 0;
    // The observer writes to locals of this test by reference, so it has to be removed before they
    // go out of scope. gridShown starts at the old value and arcQuality at 0, so the checks below
    // hold only if Ok really notifies.
    const int view = gPreferencesObservers.AddObserver([&](const TPreferences& prefs) {
        gridShown = prefs.ShowGrid;
        arcQuality = prefs.ArcQuality;
    });
    // The box is found by its caption, with the "&" that marks the shortcut letter. If the caption
    // changes, no box is switched and the grid checks fail.
    for (QCheckBox* box : Dialog->findChildren<QCheckBox*>())
        if (box->text() == "Show &Grid") box->setChecked(!gridBefore);
    Dialog->Field("2D Arc Quality")->setText("40");
    // The first argument picks the primary key (false is the secondary one), the second the
    // control. The key chosen as "F12" is stored as the number 123.
    Dialog->KeyBox(true, 0)->setCurrentText("F12");
    Dialog->cmdOkClick();
    gPreferencesObservers.RemoveObserver(view);

    EXPECT_EQ(gridShown, !gridBefore);
    EXPECT_EQ(arcQuality, 40);
    const TPreferences stored = Stored();
    EXPECT_EQ(stored.ShowGrid, !gridBefore);
    EXPECT_EQ(stored.ArcQuality, 40);
    EXPECT_EQ(stored.Controls3D[0].Primary, 123);
}

// Defaults takes effect in memory at once, and Cancel does not take it back. The store follows at
// the next Ok: here 20 is stored, Defaults puts 35 in memory and in the field, and after Cancel
// memory has 35 while the file still has 20.
TEST_F(OptionsDialogTest, DefaultsThenCancelChangeMemoryButNotTheStore) {
    Dialog->Field("2D Max FPS")->setText("20");
    Dialog->cmdOkClick();
    ASSERT_EQ(Stored().MaxFPS, 20);
    Dialog->show();
    // Defaults asks for confirmation first, so the answer has to be waiting before the click.
    Env->Answers = {TAnswer::Yes};
    Dialog->cmdDefaultsClick();
    EXPECT_EQ(Env->Confirmations.back(), GetLangText(3771));
    EXPECT_EQ(Prefs.MaxFPS, 35);
    EXPECT_EQ(Dialog->Field("2D Max FPS")->text(), "35");
    Dialog->cmdCancelClick();
    EXPECT_EQ(Prefs.MaxFPS, 35);
    EXPECT_EQ(Stored().MaxFPS, 20);
}

// The fixture's display offers 800x600 with depth 32 at 60 Hz, and 1024x768 with depth 16 at 60 Hz
// and depth 32 at 60 and 85 Hz. The 2D mode stored here is among them, the 3D mode of 1600x1200 is
// not.
TEST_F(OptionsDialogTest, FullScreenListsSelectTheStoredModeOrNone) {
    Prefs.FullscreenX = 1024;
    Prefs.FullscreenY = 768;
    Prefs.FullscreenColorDepth = 32;
    Prefs.FullscreenFreq = 0;
    Prefs.FullscreenX3D = 1600;
    Prefs.FullscreenY3D = 1200;
    Dialog->InitForm();
    const TFullscreenLists& lists = Dialog->Fullscreen(false);
    EXPECT_EQ(lists.Resolution->currentItem()->text(), "1024x768");
    EXPECT_EQ(lists.ColorDepth->currentItem()->text(), "32");
    EXPECT_EQ(lists.Frequency->currentItem()->text(), "85") << "no stored frequency selects the last";
    EXPECT_EQ(Dialog->Fullscreen(true).Resolution->currentItem(), nullptr);

    // Each list depends on the one before it. 800x600 leaves the single depth 32 and the single
    // frequency 60, which become the selection.
    lists.Resolution->setCurrentRow(0);
    EXPECT_EQ(lists.ColorDepth->count(), 1);
    // Reads the controls without pressing Ok. The 3D list has no selected row, so its width and
    // height have to come from the stored preferences.
    const TOptionsValues values = Dialog->ValuesOfControls();
    EXPECT_EQ(values.Fullscreen.Width, 800);
    EXPECT_EQ(values.Fullscreen.Frequency, 60);
    EXPECT_EQ(values.Fullscreen3D.Width, 1600) << "a mode the display does not offer stays as stored";
    EXPECT_EQ(values.Fullscreen3D.Height, 1200);
}

// A resolution or depth chosen by hand selects the first entry of each list after it; the last
// frequency is only the choice for a stored frequency of 0 when the dialog fills its lists.
TEST_F(OptionsDialogTest, ChoosingAFullScreenModeSelectsTheFirstOfTheListsAfterIt) {
    // Starting on 800x600 makes row 1 a real change; a Qt list sends no signal when the row set is
    // already the current one.
    Prefs.FullscreenX = 800;
    Prefs.FullscreenY = 600;
    Dialog->InitForm();
    const TFullscreenLists& lists = Dialog->Fullscreen(false);
    lists.Resolution->setCurrentRow(1);
    EXPECT_EQ(lists.ColorDepth->currentItem()->text(), "16");
    EXPECT_EQ(lists.Frequency->currentItem()->text(), "60");
    // Depth 32 at 1024x768 has the frequencies 60 and 85. Getting 60 here tells this rule apart
    // from the filling of the lists, which would take 85 for a stored 0.
    lists.ColorDepth->setCurrentRow(1);
    ASSERT_EQ(lists.Frequency->count(), 2);
    EXPECT_EQ(lists.Frequency->currentItem()->text(), "60");
}

// Ok on the dialog as it opened writes back the full-screen modes as they were stored, also those
// that the display does not offer.
TEST_F(OptionsDialogTest, ConfirmingUnchangedKeepsTheStoredFullScreenModes) {
    Prefs.FullscreenX3D = 1600;
    Prefs.FullscreenY3D = 1200;
    // No mode of the fixture has depth 24, so the depth has to survive without a matching row, as
    // the size does.
    Prefs.FullscreenColorDepth3D = 24;
    Dialog->InitForm();
    Dialog->cmdOkClick();
    const TPreferences stored = Stored();
    EXPECT_EQ(stored.FullscreenX3D, 1600);
    EXPECT_EQ(stored.FullscreenY3D, 1200);
    EXPECT_EQ(stored.FullscreenColorDepth3D, 24);
}

// Follows an edited scheme when the user moves to another one: the edit belongs to the scheme
// being left, not to the one being chosen.
TEST_F(OptionsDialogTest, SchemesAreNeverSavedUnderAnotherName) {
    // Each click on New takes the next name. "Default" exists already and is refused, then "Night"
    // is accepted and becomes the current scheme.
    Env->Inputs = {"Default", "Night"};
    Dialog->cmdNewClick();
    EXPECT_EQ(Env->Errors, std::vector<std::string>{"This scheme name already exists!"});
    Dialog->cmdNewClick();
    ASSERT_EQ(Dialog->Schemes()->currentText(), "Night");

    Dialog->AppearanceItems()->setCurrentRow(0); // Editor -> Background
    Dialog->SetItemColor(0, 0x102030);
    ASSERT_TRUE(Dialog->SchemeChanged());
    // Choosing another scheme while the current one has changes asks whether to save them. Yes has
    // to store them as "Night" before "Default" is loaded, or the new colour would be lost or land
    // in the wrong scheme.
    Env->Answers = {TAnswer::Yes};
    Dialog->cbSchemesSelect(Dialog->Schemes()->findText("Default"));
    EXPECT_EQ(Env->Questions.back(), "Do you want to save current changes to scheme?");
    EXPECT_FALSE(Dialog->SchemeChanged());
    EXPECT_EQ(LoadAppearanceScheme(*Store, "Night")[0].Color1, 0x102030);
    EXPECT_NE(LoadAppearanceScheme(*Store, "Default")[0].Color1, 0x102030);
    // The working copy now holds the colours of "Default", without the edit made in "Night".
    EXPECT_NE(Dialog->WorkingScheme()[0].Color1, 0x102030);
}

// Defaults selects the scheme "Default" and works on its stored values from then on: Ok stores the
// scheme shown under its own name, never the colours of the scheme in use before under "Default".
TEST_F(OptionsDialogTest, DefaultsThenOkKeepsTheStoredDefaultScheme) {
    // Taken before any edit, as the value that "Default" must still have at the end.
    const std::int32_t stored = LoadAppearanceScheme(*Store, "Default")[0].Color1;
    Env->Inputs = {"Night"};
    Dialog->cmdNewClick();
    Dialog->AppearanceItems()->setCurrentRow(0); // Editor -> Background
    Dialog->SetItemColor(0, 0x102030);
    Dialog->cmdOkClick();
    ASSERT_EQ(LoadAppearanceScheme(*Store, "Night")[0].Color1, 0x102030);

    // Ok has closed the dialog. It opens again with "Night" in use, which is the state in which
    // its 0x102030 could leak into "Default".
    Dialog->show();
    Env->Answers = {TAnswer::Yes};
    Dialog->cmdDefaultsClick();
    EXPECT_EQ(Dialog->Schemes()->currentText(), "Default");
    EXPECT_EQ(Dialog->WorkingScheme()[0].Color1, stored);
    Dialog->cmdOkClick();
    EXPECT_EQ(Prefs.Editor.BackgroundColor, stored);
    EXPECT_EQ(LoadAppearanceScheme(*Store, "Default")[0].Color1, stored);
    EXPECT_EQ(LoadAppearanceScheme(*Store, "Night")[0].Color1, 0x102030);
}

TEST_F(OptionsDialogTest, ThePreviewColoursTheSampleWithTheWorkingScheme) {
    TQ7ScriptEditor& preview = Dialog->Preview().Editor();
    // Blocks count from 0, so this is the sample's fourth line. It starts with three spaces, the
    // brace is at offset 3 and the "T" at offset 5, so the position asked for below lies inside
    // the comment.
    const QTextBlock comment = preview.document()->findBlockByNumber(3);
    ASSERT_EQ(comment.text(), "   { This is a comment }");
    EXPECT_EQ(preview.SlotAtPosition(comment.position() + 5), kSlotComment);
    EXPECT_EQ(preview.contextMenuPolicy(), Qt::NoContextMenu);

    Dialog->AppearanceItems()->setCurrentItem(
        Dialog->AppearanceItems()->findItems("Editor -> Comment", Qt::MatchExactly).front());
    Dialog->SetItemColor(0, 0x00FF00);
    // The colours are read from the format ranges of the block's layout, after the change. The
    // last range is the comment, since nothing follows it on the line. The assertion below keeps
    // back() from being called on an empty list.
    const auto formats = preview.document()->findBlockByNumber(3).layout()->formats();
    ASSERT_FALSE(formats.isEmpty());
    EXPECT_EQ(formats.back().format.foreground().color(), QColor(0, 255, 0));
    EXPECT_NE(Prefs.Editor.CommentColor1, 0x00FF00); // the program keeps its colour until OK
}

// A size that cannot be read leaves the item as it was and does not mark the scheme as changed, so
// no question about saving would follow from it.
TEST_F(OptionsDialogTest, SizesThatAreNoNumbersAreRefused) {
    const QList<QListWidgetItem*> grid = Dialog->AppearanceItems()->findItems("2D -> Grid", Qt::MatchExactly);
    ASSERT_EQ(grid.size(), 1);
    Dialog->AppearanceItems()->setCurrentItem(grid.front());
    // Entry 12 of the scheme belongs to the row "2D -> Grid". The old width is kept to show at the
    // end that 2.5 was a real change.
    const float before = Dialog->WorkingScheme()[12].Width;
    Dialog->SetItemSize(0, "wide");
    EXPECT_EQ(Env->Errors, std::vector<std::string>{"Size value must be a numeric value"});
    EXPECT_FALSE(Dialog->SchemeChanged());
    Dialog->SetItemSize(0, "2.5");
    EXPECT_TRUE(Dialog->SchemeChanged());
    EXPECT_FLOAT_EQ(Dialog->WorkingScheme()[12].Width, 2.5f);
    EXPECT_NE(before, 2.5f);
}

TEST_F(OptionsDialogTest, TheTreeChoosesThePages) {
    QStringList captions;
    // The iterator visits a parent before its children, and every level adds two spaces.
    // "Controls" lies under "Usage" under "3D Visualization", so its depth is 2 and its caption
    // gets four spaces. The comparison thus fixes the order as well as the nesting.
    for (QTreeWidgetItemIterator item(Dialog->Tree()); *item != nullptr; ++item) {
        int depth = 0;
        for (QTreeWidgetItem* parent = (*item)->parent(); parent != nullptr; parent = parent->parent())
            ++depth;
        captions << QString(depth * 2, ' ') + (*item)->text(0);
    }
    EXPECT_EQ(captions, (QStringList{"General", "Errors/Tracer", "Appearances", "2D Visualization", "  Usage",
                                     "  Performance", "  Fullscreen mode", "3D Visualization", "  Usage",
                                     "    Controls", "  Performance", "  Fullscreen mode", "Internet", "Q7 Script",
                                     "Editor", "Serial ports", "Database aliases"}));
    EXPECT_EQ(Dialog->CurrentPage(), Dialog->PageOf("General"));
    Dialog->Tree()->setCurrentItem(Dialog->Tree()->topLevelItem(1));
    EXPECT_EQ(Dialog->CurrentPage(), Dialog->PageOf("Errors/Tracer"));
    // Index 5 counts from 0, as the object name does. "C" is the secondary key of that control in
    // untouched settings.
    EXPECT_EQ(Dialog->KeyBox(false, 5)->objectName(), "cbSecondaryControl5");
    EXPECT_EQ(Dialog->KeyBox(false, 5)->currentText(), "C");
}

// One picture for every page, as in a tree whose nodes all show the first image of its list.
TEST_F(OptionsDialogTest, EveryNodeOfTheTreeShowsThePagePicture) {
    const QImage page = Dialog->Tree()->topLevelItem(0)->icon(0).pixmap(16, 16).toImage();
    // Two null images compare equal, so without this a tree with no pictures at all would pass.
    ASSERT_FALSE(page.isNull());
    for (QTreeWidgetItemIterator item(Dialog->Tree()); *item != nullptr; ++item)
        EXPECT_EQ((*item)->icon(0).pixmap(16, 16).toImage(), page) << (*item)->text(0).toStdString();
}

// File names are joined to the work folder as they stand, so every folder chosen ends with a slash,
// a short one such as "/ab" too; the root already does.
TEST_F(OptionsDialogTest, ThePasswordIsMaskedAndTheWorkFolderEndsWithASlash) {
    EXPECT_EQ(Dialog->Field("Password")->echoMode(), QLineEdit::Password);
    // The folder chosen and the text the field must show. The last two pairs see to it that a
    // slash already there is not doubled.
    const std::pair<const char*, const char*> folders[] = {
        {"/home/modeller/models", "/home/modeller/models/"}, {"/ab", "/ab/"}, {"/srv/", "/srv/"}, {"/", "/"}};
    for (const auto& [chosen, taken] : folders) {
        Env->Folder = chosen;
        Dialog->cmdBrowseWorkDirectoryClick();
        EXPECT_EQ(Dialog->Field("Work folder")->text(), taken) << chosen;
    }
}

// The captions of the dialog and its labels are the catalogue's texts of their tags.
TEST_F(OptionsDialogTest, TheLabelsFollowTheCatalogue) {
    // Number 3707 is left out on purpose: its label shows below what happens to a text that the
    // loaded catalogue lacks.
    const std::pair<int, QString> texts[] = {
        {3702, "Einstellungen"}, {3706, "Arbeitsordner:"}, {3711, "Farbe 1:"}, {3734, "Aufloesung"},
        {3747, "Erste Taste"},   {3758, "Kennwort:"},      {3760, "Hoechste &Verschachtelung:"},
        {3766, "1,5 s"},
    };
    const QString catalogue = QDir(Folder.path()).filePath("kq9.lang");
    QFile file(catalogue);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const auto& [id, text] : texts) file.write(QString("%1\t%2\n").arg(id).arg(text).toUtf8());
    // Closing writes out what is still buffered, so the catalogue is complete when it is loaded.
    file.close();
    ASSERT_TRUE(LoadLanguageCatalogue(catalogue.toStdString()));
    // The dialog takes its texts while it is built, so this has to stand between the two loads.
    // The catalogue in use is shared by the program, and the default goes back at once for the
    // later tests. This dialog gets by with an empty list of screen modes.
    TformOptions translated(Prefs, Scheme, *Store, [] { return TScreenModes(); });
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));

    EXPECT_EQ(translated.windowTitle(), "Einstellungen");
    QStringList shown;
    for (const QLabel* label : translated.findChildren<QLabel*>()) shown << label->text();
    for (const auto& [id, text] : texts) {
        if (id == 3702) continue; // the caption
        EXPECT_TRUE(shown.contains(text)) << id;
    }
    for (const QLabel* label : translated.findChildren<QLabel*>()) {
        if (Tag(*label) != 3707) continue;
        EXPECT_EQ(label->text(), QString::fromStdString(GetLangText(3707)))
            << "a text the catalogue lacks reads as the English catalogue's";
    }
    // The fixture's dialog was built before the other catalogue was loaded and keeps its first
    // title.
    EXPECT_EQ(Dialog->windowTitle(), QString::fromStdString(GetLangText(3702)));
}

} // namespace
} // namespace kq
