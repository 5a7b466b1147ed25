#include <gtest/gtest.h>

#include <filesystem>

#include "guibuilder/core/design/design_values.h"
#include "guibuilder/core/design/form_designer.h"
#include "guibuilder/core/forms/gui_binary_form.h"
#include "guibuilder/core/forms/gui_text_form.h"
#include "guibuilder/core/forms/image_picture.h"
#include "guibuilder/core/instances/instance.h"
#include "guibuilder/core/design/property_editing.h"
#include "tests/guibuilder/gui_form_fixture.h"
#include "tests/guibuilder/gui_script_fixture.h"
#include "tests/guibuilder/picture_bytes.h"

namespace kq::gui {
namespace image_picture_test {

const std::string kRedBlue = BitmapBytes(4, 4, 0xFF0000, 0x0000FF);
const std::string kGreen = BitmapBytes(2, 2, 0x00FF00, 0x00FF00);

TEST(ImagePictures, GraphicClassesAreKnownByTheirSignature) {
    const struct {
        std::string Bytes;
        const char* Class;
    } cases[] = {
        {kRedBlue, "Bitmap"},
        {std::string("\xD7\xCD\xC6\x9A", 4) + std::string(40, '\0'), "Metafile"},
        {std::string("\x01\x00\x00\x00", 4) + std::string(36, '\0') + " EMF", "Metafile"},
        {std::string("\x00\x00\x01\x00\x01\x00", 6), "Icon"},
        {"\xFF\xD8\xFF\xE0", "JPEGImage"},
        {"\x89PNG\r\n\x1A\n....", "PngImage"},
        {"GIF89a....", "GIFImage"},
        {"plain text", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GraphicClassOf(c.Bytes), c.Class) << c.Bytes;
}

TEST(ImagePictures, AStreamLoadsOnlyAsAGraphicOfItsClass) {
    TImagePicture picture{"Icon", "kept"};
    // Letter case does not matter; the known name is kept.
    ASSERT_TRUE(LoadPictureStream("bitmap", kRedBlue, picture));
    EXPECT_EQ(picture.ClassName, "Bitmap");
    EXPECT_EQ(picture.Bytes, kRedBlue);
    const TImagePicture before = picture;
    // An unknown class, and bytes of another class, leave the picture as it was.
    for (const char* name : {"Foo", "JPEGImage", ""}) {
        EXPECT_FALSE(LoadPictureStream(name, kGreen, picture)) << name;
        EXPECT_EQ(picture.Bytes, before.Bytes) << name;
        EXPECT_EQ(picture.ClassName, before.ClassName) << name;
    }
}

TEST(ImagePictures, FileNamesAreKeptRelativeToTheDefinitionsFolder) {
    const struct {
        const char* Base;
        const char* Name;
        const char* Relative;
    } cases[] = {
        {"/models/forms/main.gui", "/models/forms/pics/logo.bmp", "pics/logo.bmp"},
        {"/models/forms/main.gui", "/models/logo.bmp", "../logo.bmp"},
        {"/models/forms/main.gui", "/models/forms/./pics/../logo.bmp", "logo.bmp"},
        {"", "/models/logo.bmp", "/models/logo.bmp"},
        {"/models/forms/main.gui", "pics/logo.bmp", "pics/logo.bmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RelativeFileName(c.Base, c.Name), c.Relative) << c.Base << " " << c.Name;
    EXPECT_EQ(FullPictureFileName("/models/forms/main.gui", "  pics\\logo.bmp \r\n"), "/models/forms/pics/logo.bmp");
    EXPECT_EQ(FullPictureFileName("/models/forms/main.gui", " \t "), "");
}

// A form class file with one Image control beside its picture file pics/logo.bmp.
class ImageControlTest : public GuiScriptTest {
protected:
    void SetUp() override {
        GuiScriptTest::SetUp();
        std::filesystem::create_directories(sandbox->Folder / "pics");
        sandbox->Put("pics/logo.bmp", kRedBlue);
        sandbox->Put("pics/other.bmp", kGreen);
        sandbox->Put("pics/notes.txt", "no picture");
    }
    // Registers a form class of one Image control with the given property lines and stream blocks
    // and makes an instance of it current; the Image control.
    TLiveControl& CreateImage(const std::string& imageLines, const std::string& streams = {}) {
        sandbox->Put("logo.gui", "KQControl(EditForm: Name = str('Pictures'), Caption = str(''), ShowHint = False,"
                                 " Visible = False, Controls(KQControl(Image: Name = str('Logo'), Left = 8,"
                                 " Top = 8" +
                                     imageLines + ")))" + streams);
        EXPECT_EQ(Run("GuiRegister(" + sandbox->Q("logo.gui") + ")").Number, 1);
        const auto handle = static_cast<std::int32_t>(Run("GuiCreate([Pictures], [main])").Number);
        return inspector->InstanceFromHandle(handle)->Control(1);
    }
    std::string Get(const std::string& property) {
        return Run("GuiControl([Logo], GuiGet([" + property + "]))").Text;
    }
    bool InMemory() {
        const TResult result = Run("GuiControl([Logo], GuiGet([InMemory]))");
        return result.Text.empty() ? result.Number != 0 : result.Text == "True";
    }
    void Set(const std::string& property, const std::string& value) {
        Run("GuiControl([Logo], GuiSet([" + property + "], " + value + "))");
    }
};

TEST_F(ImageControlTest, ARelativeNameLoadsThePictureBesideTheDefinition) {
    TLiveControl& logo = CreateImage(", Image = str('pics\\logo.bmp')");
    EXPECT_EQ(logo.Items().Image.Picture.Bytes, kRedBlue);
    EXPECT_EQ(logo.Items().Image.Picture.ClassName, "Bitmap");
    EXPECT_EQ(logo.Items().Image.FileName, sandbox->PathOf("pics/logo.bmp"));
    EXPECT_EQ(Get("Image"), "pics/logo.bmp");
    // A full name is resolved and read back relative; a name elsewhere reads back as the way there.
    Set("Image", sandbox->Q("pics/other.bmp"));
    EXPECT_EQ(Get("Image"), "pics/other.bmp");
    EXPECT_EQ(logo.Items().Image.Picture.Bytes, kGreen);
}

TEST_F(ImageControlTest, AFileThatDoesNotLoadKeepsThePictureAndTheName) {
    TLiveControl& logo = CreateImage(", Image = str('pics/logo.bmp')");
    for (const std::string& name : {std::string("[pics/missing.bmp]"), std::string("[pics/notes.txt]")}) {
        Set("Image", name);
        EXPECT_EQ(Get("Image"), "pics/logo.bmp") << name;
        EXPECT_EQ(logo.Items().Image.Picture.Bytes, kRedBlue) << name;
    }
}

TEST_F(ImageControlTest, TheSameNameInOtherLettersDoesNotReload) {
    TLiveControl& logo = CreateImage(", Image = str('pics/logo.bmp')");
    sandbox->Put("pics/logo.bmp", kGreen);
    Set("Image", "[PICS/LOGO.BMP]");
    EXPECT_EQ(logo.Items().Image.Picture.Bytes, kRedBlue);
    Set("Image", "[pics/logo.bmp]");
    EXPECT_EQ(logo.Items().Image.Picture.Bytes, kRedBlue);
}

TEST_F(ImageControlTest, InMemoryIsRefusedWhileAFileIsNamed) {
    TLiveControl& logo = CreateImage(", Image = str('pics/logo.bmp')");
    Set("InMemory", "[True]");
    EXPECT_FALSE(InMemory());
    EXPECT_EQ(Get("Image"), "pics/logo.bmp");
    // An empty name clears the picture; memory may then hold one, and leaving memory without a
    // file clears it again.
    Set("Image", "[  ]");
    EXPECT_TRUE(logo.Items().Image.Picture.Empty());
    EXPECT_EQ(Get("Image"), "");
    Set("InMemory", "[True]");
    EXPECT_TRUE(InMemory());
    logo.Items().Image.Picture = {"Bitmap", kGreen};
    Set("InMemory", "[False]");
    EXPECT_FALSE(InMemory());
    EXPECT_TRUE(logo.Items().Image.Picture.Empty());
}

TEST_F(ImageControlTest, APictureKeptInMemoryComesFromTheStreamBlock) {
    std::string hex;
    for (unsigned char c : kGreen) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    // The class name's letter case does not matter.
    TLiveControl& logo = CreateImage(", Image = Stream(1), InMemory = True",
                                     ",\r\nStream(1) = bitmap(" + std::to_string(kGreen.size()) + ":" + hex + ")");
    EXPECT_TRUE(InMemory());
    EXPECT_EQ(Get("Image"), "");
    EXPECT_EQ(logo.Items().Image.Picture.Bytes, kGreen);
    EXPECT_EQ(logo.Items().Image.Picture.ClassName, "Bitmap");
}

TEST_F(ImageControlTest, StreamDataOfAnUnknownClassLeavesThePictureEmpty) {
    TLiveControl& logo = CreateImage(", Image = Stream(1), InMemory = True", ",\r\nStream(1) = Sketch(2:4142)");
    EXPECT_TRUE(logo.Items().Image.Picture.Empty());
}

// An Image control placed in a new form class that was saved as forms/pictures.gui.
class DesignedImageTest : public ImageControlTest {
protected:
    void SetUp() override {
        ImageControlTest::SetUp();
        form = NewFormDefinition();
        editor = std::make_unique<TFormEditor>(*form);
        editor->Form().SetUniqueName("Pictures");
        std::filesystem::create_directories(sandbox->Folder / "forms");
        ASSERT_TRUE(inspector->SaveFormClass(*form, sandbox->PathOf("forms/pictures.gui"), true));
        editor->PaletteKind = kKindImage;
        editor->MouseDown({16, 16}, kDesignLeft);
        editor->MouseUp({16, 16}, 0);
        image = &editor->Primary()->Entry;
    }
    void TearDown() override {
        editor.reset();
        FreeFormInfo(form);
        ImageControlTest::TearDown();
    }
    std::string Stored(int propertyId) const {
        return StoredValue(form, *image, image->Kind->IndexOfProperty(propertyId)).Text;
    }
    std::int32_t StoredInt(int propertyId) const {
        return StoredValue(form, *image, image->Kind->IndexOfProperty(propertyId)).Int;
    }

    TFormInfo* form = nullptr;
    std::unique_ptr<TFormEditor> editor;
    TControlInfo* image = nullptr;
};

TEST_F(DesignedImageTest, TheNameIsStoredRelativeToTheDefinitionsFolder) {
    editor->SetSelectionValue(kPropImage, TVariant::OfText(sandbox->PathOf("pics/logo.bmp")));
    EXPECT_EQ(Stored(kPropImage), "../pics/logo.bmp");
    EXPECT_EQ(DesignValue(*form, *image, kPropImage).Text, "../pics/logo.bmp");
    // A file that does not load changes nothing.
    editor->SetSelectionValue(kPropImage, TVariant::OfText(sandbox->PathOf("pics/notes.txt")));
    EXPECT_EQ(Stored(kPropImage), "../pics/logo.bmp");
    // Saved elsewhere, the name is written relative to the new folder.
    ASSERT_TRUE(inspector->SaveFormClass(*form, sandbox->PathOf("pictures.gui"), true));
    EXPECT_EQ(Stored(kPropImage), "pics/logo.bmp");
    EXPECT_NE(sandbox->Contents("pictures.gui").find("Image = str('pics/logo.bmp')"), std::string::npos);
}

TEST_F(DesignedImageTest, KeepingThePictureInMemoryCapturesItsBytes) {
    editor->SetSelectionValue(kPropImage, TVariant::OfText(sandbox->PathOf("pics/logo.bmp")));
    EXPECT_TRUE(image->StreamData.empty());
    editor->SetSelectionValue(kPropInMemory, TVariant::Of(1));
    EXPECT_EQ(image->StreamData, kRedBlue);
    EXPECT_EQ(image->StreamClass, "Bitmap");
    EXPECT_EQ(DesignValue(*form, *image, kPropImage).Text, ""); // a picture in memory names no file
    // The picture travels in the file, as a stream block of the text form or in the binary form.
    for (const bool binary : {false, true}) {
        editor->Select(editor->Form(), true);
        editor->SetSelectionValue(kPropBinary, TVariant::Of(binary ? 1 : 0));
        ASSERT_TRUE(inspector->SaveFormClass(*form, sandbox->PathOf("forms/pictures.gui"), true));
        const std::string written = sandbox->Contents("forms/pictures.gui");
        EXPECT_EQ(written.find("Image = Stream(1)") != std::string::npos, !binary) << written;
        std::filesystem::remove(sandbox->PathOf("pics/logo.bmp"));
        TReadForms again(written);
        ASSERT_EQ(again.Count, 1) << binary;
        const TControlInfo& read = *FindControl(again.Form(), image->Name);
        EXPECT_EQ(read.StreamData, kRedBlue) << binary;
        EXPECT_EQ(read.StreamClass, "Bitmap") << binary;
        sandbox->Put("pics/logo.bmp", kRedBlue);
    }
    // Out of memory again, the control keeps no bytes; the file still names the picture.
    editor->Select(editor->Form().Of(*image), true);
    editor->SetSelectionValue(kPropInMemory, TVariant::Of(0));
    EXPECT_TRUE(image->StreamData.empty());
    EXPECT_EQ(DesignValue(*form, *image, kPropImage).Text, "../pics/logo.bmp");
}

TEST_F(DesignedImageTest, StoringValuesCapturesAPictureReadWithoutBytes) {
    // As a definition read from a file may have it: in memory, named, but without bytes.
    SetStoredValue(form, *image, image->Kind->IndexOfProperty(kPropImage), TVariant::OfText("../pics/logo.bmp"));
    SetStoredValue(form, *image, image->Kind->IndexOfProperty(kPropInMemory), TVariant::Of(1));
    const std::string copied = editor->CopySelection();
    EXPECT_EQ(image->StreamData, kRedBlue);
    EXPECT_NE(copied.find("Image = Stream(1)"), std::string::npos) << copied;
    // Stream data keep their bytes when they load as a graphic of their class; bytes that do not
    // load are no picture and give way to the named file's, or to none.
    const struct {
        const char* Class;
        std::string Bytes;
        const char* Name;
        const char* KeptClass;
        std::string KeptBytes;
    } cases[] = {
        {"bitmap", kGreen, "../pics/logo.bmp", "Bitmap", kGreen},
        {"Sketch", "AB", "../pics/logo.bmp", "Bitmap", kRedBlue},
        {"JPEGImage", kGreen, "", "", ""},
    };
    for (const auto& c : cases) {
        image->StreamClass = c.Class;
        image->StreamData = c.Bytes;
        SetStoredValue(form, *image, image->Kind->IndexOfProperty(kPropImage), TVariant::OfText(c.Name));
        StorePictures(*form);
        EXPECT_EQ(image->StreamClass, c.KeptClass) << c.Class;
        EXPECT_EQ(image->StreamData, c.KeptBytes) << c.Class;
    }
    // A control that does not keep its picture in memory keeps no bytes once stored.
    image->StreamData = kGreen;
    SetStoredValue(form, *image, image->Kind->IndexOfProperty(kPropInMemory), TVariant::Of(0));
    StorePictures(*form);
    EXPECT_TRUE(image->StreamData.empty());
}

TEST_F(DesignedImageTest, ThePictureDialogStartsBesideThePicture) {
    std::vector<std::pair<std::string, std::string>> opened;
    PropertyEditors().ImageFile = [&](const std::string& folder, const std::string& name) -> std::optional<std::string> {
        opened.emplace_back(folder, name);
        return sandbox->PathOf("pics/other.bmp");
    };
    const TPropertyInfo& property = *Vocabulary().Property(kPropImage);
    // Without a picture: the definition's folder.
    std::optional<TVariant> chosen = EditValue(property, DesignValue(*form, *image, kPropImage), form->FileName);
    ASSERT_TRUE(chosen);
    editor->SetSelectionValue(kPropImage, *chosen);
    EXPECT_EQ(Stored(kPropImage), "../pics/other.bmp");
    chosen = EditValue(property, DesignValue(*form, *image, kPropImage), form->FileName);
    PropertyEditors().ImageFile = nullptr;
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], std::make_pair((sandbox->Folder / "forms").string(), std::string()));
    EXPECT_EQ(opened[1], std::make_pair((sandbox->Folder / "pics").string(), std::string("other.bmp")));
}

} // namespace image_picture_test
} // namespace kq::gui
