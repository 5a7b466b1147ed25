/*
 * Runs the dialog that adds or edits a 2D icon or a texture, with a live preview beside it. A
 * chosen or stored file becomes one drawing object, held in DrawObject_, whose kind follows from
 * TextureMode and IsVector_; the Apply methods push the controls' values into that object and
 * repaint it. Prepare must run before the dialog is used, which the first show sees to. Confirm
 * writes the result into the icon or texture list and decides whether the dialog closes.
 * EditIconOrTexture and AddIconOrTexture wrap the dialog for callers and turn its exceptions into
 * error messages.
 */
#include "environment/resources/icon_texture_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "environment/main/busy_cursor.h"
#include "environment/main/color_box.h"
#include "environment/main/window_fit.h"
#include "environment/resources/resource_previews.h"
#include "kernel/base/number_text.h"
#include "kernel/documents/icon_texture_editing.h"
#include "kernel/documents/resource_lists.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/settings/preferences.h"
#include "platform/window_translation.h"
#include "views/2d/screen_2d.h"
#include "views/gl/anim_globals.h"
#include "views/gl/ogl_globals.h"

namespace kq {

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

std::string Std(const QString& text) {
    return text.toStdString();
}

// "Description|patterns|..." as Qt's file dialogs take filters: "Description (pattern pattern)".
QString QtFilter(const std::string& filter) {
    // "Bitmaps (*.bmp)|*.bmp;*.png" becomes "Bitmaps (*.bmp *.png)". Empty parts are skipped, so a
    // closing "|" does no harm, and a description left without patterns is dropped.
    QStringList parts = Text(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList entries;
    for (int index = 0; index + 1 < parts.size(); index += 2) {
        QString patterns = parts[index + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString name = parts[index];
        // The patterns a description already carries are cut off, as they are added again below in
        // Qt's form. The test for a position above 0 keeps a name that starts with " (" from
        // becoming empty.
        if (const int open = name.indexOf(QStringLiteral(" (")); open > 0) name.truncate(open);
        entries << name + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

// The status window with "Loading <file>" and the loader's progress, for the time a vector
// picture loads.
class TLoadingStatus {
public:
    // Shows the status form for as long as the object lives, so it must be made before the load
    // starts. The loader's fraction is scaled to the maximum of 1000 and cut, not rounded: 0.4567
    // gives 456.
    TLoadingStatus(IVectorImage& picture, const std::string& fileName) : Picture_(picture) {
        EnvironmentServices& environment = Environment();
        environment.ShowStatusForm(true);
        environment.SetStatusLine("Loading " + Std(QFileInfo(Text(fileName)).fileName()));
        environment.SetStatusProgressMax(1000);
        environment.SetStatusProgress(0);
        Picture_.OnProgress = [](float fraction) {
            Environment().SetStatusProgress(static_cast<int>(std::trunc(fraction * 1000)));
        };
    }
    ~TLoadingStatus() {
        // Runs also when the load throws. The picture outlives this object, so its progress
        // callback is taken away before the status form is hidden.
        Picture_.OnProgress = nullptr;
        Environment().HideStatusForm(true);
    }
    // A copy would hide the status form a second time and clear the callback while the first
    // object is still in use.
    TLoadingStatus(const TLoadingStatus&) = delete;
    TLoadingStatus& operator=(const TLoadingStatus&) = delete;

private:
    IVectorImage& Picture_;
};

// Throws instead of returning a result; the callers run it inside their own try blocks and show
// the text.
void CheckGraphicsInterface() {
    if (gPreferences.GraphicsApi != 0) throw std::runtime_error("Unknown animation api selected.");
}

// The order of the entries matters: the code passes on the position in the list, and 0 stands for
// "Default" in LoadPicture and in the filter functions.
QComboBox* FilterList() {
    auto* list = new QComboBox;
    list->addItems({QStringLiteral("Default"), QStringLiteral("Nearest"), QStringLiteral("Bilinear")});
    return list;
}

QString Fixed3(float value) {
    return Text(FormatFixed(value, 3));
}

// Reads the number stored with the entry, not its text. An empty list, or one with no current
// entry, gives 0.
int ListValue(const QComboBox& list) {
    return list.currentData().toInt();
}

} // namespace

// An id above 0 edits that entry; 0 makes a new one. An id that is not in the list throws, so the
// dialog is never shown for it; EditIconOrTexture catches this. The picture is not loaded here but
// in Prepare.
TAddIconForm::TAddIconForm(QWidget* owner, std::int32_t id, bool textureMode)
    : QDialog(owner), TextureMode(textureMode), Editing(id > 0), Id_(id) {
    if (Editing) {
        if (textureMode)
            TextureEntry_ = Views().Textures().Get(id);
        else
            Icon_ = Views().Icons2D().Get(id);
        if (TextureEntry_ == nullptr && Icon_ == nullptr) throw std::runtime_error("Invalid icon index.");
    }
    BuildControls();
}

TAddIconForm::~TAddIconForm() {
    // The preview goes first, because its paint callback draws the object released next.
    ClosePreview();
    ReleaseDrawObject();
}

void TAddIconForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    // Ties the window's size to its layout, so the dialog shrinks and grows as option groups are
    // hidden and shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* fileGroup = new QGroupBox;
    auto* fileForm = new QFormLayout(fileGroup);
    auto* fileRow = new QHBoxLayout;
    FileName_ = new QLineEdit;
    FileName_->setMinimumWidth(260);
    Browse_ = new QPushButton(QStringLiteral("&Browse.."));
    fileRow->addWidget(FileName_);
    fileRow->addWidget(Browse_);
    fileForm->addRow(LabelWithTag(QStringLiteral("Filename"), 11102), fileRow);
    Name_ = new QLineEdit;
    fileForm->addRow(LabelWithTag(QStringLiteral("Name"), 11104), Name_);
    layout->addWidget(fileGroup);

    auto* transparency = new QGroupBox(QStringLiteral("Transparency"));
    auto* transparencyForm = new QFormLayout(transparency);
    None_ = new QRadioButton(QStringLiteral("None"));
    // The three buttons become children of one group box, so Qt keeps a single one of them
    // checked.
    None_->setChecked(true);
    ByColor_ = new QRadioButton(QStringLiteral("by Color"));
    ByAlphaMap_ = new QRadioButton(QStringLiteral("by Alpha map"));
    Color_ = new TColorBox;
    AlphaMap_ = new QLineEdit;
    BrowseAlphaMap_ = new QPushButton(QStringLiteral("&Browse.."));
    auto* alphaRow = new QHBoxLayout;
    alphaRow->addWidget(AlphaMap_);
    alphaRow->addWidget(BrowseAlphaMap_);
    transparencyForm->addRow(None_);
    transparencyForm->addRow(ByColor_, Color_);
    transparencyForm->addRow(ByAlphaMap_, alphaRow);
    layout->addWidget(transparency);

    auto* vector = new QGroupBox(QStringLiteral("Vector "));
    auto* vectorForm = new QFormLayout(vector);
    IconWidth_ = new QLineEdit;
    IconHeight_ = new QLineEdit;
    UnitWidth_ = new QLineEdit;
    UnitHeight_ = new QLineEdit;
    const auto unitRow = [](QLineEdit* edit, const char* unit) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(new QLabel(QString::fromLatin1(unit)));
        return row;
    };
    vectorForm->addRow(LabelWithTag(QStringLiteral("Icon Width"), 11120), unitRow(IconWidth_, "px"));
    vectorForm->addRow(LabelWithTag(QStringLiteral("Icon Height"), 11122), unitRow(IconHeight_, "px"));
    vectorForm->addRow(LabelWithTag(QStringLiteral("Width"), 11124), unitRow(UnitWidth_, "m"));
    vectorForm->addRow(LabelWithTag(QStringLiteral("Height"), 11126), unitRow(UnitHeight_, "m"));
    DrawInPixels_ = new QCheckBox(QStringLiteral("Draw preview in pixels"));
    vectorForm->addRow(DrawInPixels_);
    layout->addWidget(vector);

    auto* zoom = new QGroupBox(QStringLiteral("Zoom types"));
    auto* zoomForm = new QFormLayout(zoom);
    Magnification_ = FilterList();
    Minification_ = FilterList();
    zoomForm->addRow(LabelWithTag(QStringLiteral("Magnification"), 11132), Magnification_);
    zoomForm->addRow(LabelWithTag(QStringLiteral("Minification"), 11134), Minification_);
    layout->addWidget(zoom);

    auto* asTexture = new QGroupBox(QStringLiteral("Icon as texture"));
    auto* asTextureLayout = new QVBoxLayout(asTexture);
    AddAsTexture_ = new QCheckBox(QStringLiteral("Add as texture"));
    asTextureLayout->addWidget(AddAsTexture_);
    layout->addWidget(asTexture);

    auto* texture = new QGroupBox(QStringLiteral("Texture"));
    auto* textureForm = new QFormLayout(texture);
    TextureWidth_ = new QComboBox;
    TextureHeight_ = new QComboBox;
    textureForm->addRow(LabelWithTag(QStringLiteral("Texture Width"), 11142), TextureWidth_);
    textureForm->addRow(LabelWithTag(QStringLiteral("Texture Height"), 11144), TextureHeight_);
    layout->addWidget(texture);

    auto* miscellaneous = new QGroupBox(QStringLiteral("Vector Miscellaneous"));
    auto* miscellaneousLayout = new QVBoxLayout(miscellaneous);
    Invert_ = new QCheckBox(QStringLiteral("Invert black and white"));
    miscellaneousLayout->addWidget(Invert_);
    layout->addWidget(miscellaneous);

    // UpdateGroups addresses the groups by these same positions, so the two places must change
    // together.
    Groups_[0] = transparency;
    Groups_[1] = vector;
    Groups_[2] = zoom;
    Groups_[3] = asTexture;
    Groups_[4] = texture;
    Groups_[5] = miscellaneous;

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    NumberTexts({{Browse_, 11106},
                 {transparency, 11108},
                 {None_, 11110},
                 {ByColor_, 11112},
                 {ByAlphaMap_, 11114},
                 {BrowseAlphaMap_, 11106},
                 {vector, 11118},
                 {DrawInPixels_, 11128},
                 {zoom, 11130},
                 {asTexture, 11136},
                 {AddAsTexture_, 11138},
                 {texture, 11140},
                 {miscellaneous, 11146},
                 {Invert_, 11148},
                 {ok, 10004},
                 {cancel, 10006}});
    // Both calls work on the finished form, so they come after the controls are laid out and have
    // their numbers.
    SetRowBuddies(*this);
    TranslateForm(this);
    // accept is virtual, so a click on OK, or Enter through the default button, reaches the
    // override below and with it Confirm.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Browse_, &QPushButton::clicked, this, [this] { BrowsePicture(); });
    // A name typed into the field loads as a chosen one does, when the modeller leaves the field.
    connect(FileName_, &QLineEdit::editingFinished, this, [this] { LoadTypedPicture(); });
    connect(BrowseAlphaMap_, &QPushButton::clicked, this, [this] { BrowseAlphaMap(); });
    // The clicked signal comes from the modeller alone. Code that calls setChecked on these
    // buttons must call ApplyTransparency itself, as PrepareEntry and BrowseAlphaMap do.
    for (QRadioButton* button : {None_, ByColor_, ByAlphaMap_})
        connect(button, &QRadioButton::clicked, this, [this] { ApplyTransparency(); });
    Color_->OnChange = [this](std::int32_t) { ApplyTransparency(); };
    // Unlike clicked, this signal also comes when code changes the list, which is why the methods
    // that fill in values block it and then call ApplyFilters once.
    connect(Magnification_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilters(); });
    connect(Minification_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilters(); });
    // Setting the text from code triggers this too. PrepareEntry makes use of it to apply the
    // stored sizes, while LoadPicture blocks it.
    for (QLineEdit* edit : {IconWidth_, IconHeight_, UnitWidth_, UnitHeight_})
        connect(edit, &QLineEdit::textChanged, this, [this] { ApplyVectorEdits(); });
    connect(Invert_, &QCheckBox::toggled, this, [this] { ApplyVectorEdits(); });
    connect(DrawInPixels_, &QCheckBox::clicked, this, [this] {
        // Switching to pixels returns to zoom 1, both here and in the preview's own control;
        // switching back leaves the zoom as it is.
        if (DrawInPixels_->isChecked()) {
            ZoomFactor_ = 1;
            if (Preview_ != nullptr) Preview_->SetZoom(1);
        }
        Repaint();
    });
    connect(AddAsTexture_, &QCheckBox::clicked, this, [this] { AddAsTextureClicked(); });
    connect(TextureWidth_, &QComboBox::currentIndexChanged, this, [this] { TextureSizeChanged(); });
    connect(TextureHeight_, &QComboBox::currentIndexChanged, this, [this] { TextureSizeChanged(); });
}

QGroupBox& TAddIconForm::Group(int index) const {
    return *Groups_[index];
}

// Sprite, VectorImage and Texture give the drawing object as the kind that the two mode flags call
// for, and null otherwise or while nothing is loaded. IsVector_ must therefore be set before they
// are used on a new object.
ISprite* TAddIconForm::Sprite() const {
    return TextureMode || IsVector_ ? nullptr : dynamic_cast<ISprite*>(DrawObject_);
}

IVectorImage* TAddIconForm::VectorImage() const {
    return IsVector_ ? dynamic_cast<IVectorImage*>(DrawObject_) : nullptr;
}

ITexture* TAddIconForm::Texture() const {
    return TextureMode ? dynamic_cast<ITexture*>(DrawObject_) : nullptr;
}

bool TAddIconForm::Prepare() {
    // Set before the work starts, so that showEvent does not prepare a second time when the caller
    // did so before showing the dialog, or when preparing failed.
    Prepared_ = true;
    Filter_ = PictureFilter(TextureMode);
    AlphaMapFilter_ = PictureFilter(true);
    setWindowTitle(Text(IconEditorCaption(TextureMode, Editing)));
    try {
        CheckGraphicsInterface();
        Views().AnimClassFactory().Initialize();
        for (QComboBox* list : {TextureWidth_, TextureHeight_}) {
            // The first entry added to an empty list becomes the current one and would otherwise
            // signal a change of size.
            const QSignalBlocker quiet(list);
            list->clear();
            for (const int size : TextureSizes(gMaxTextureSize))
                list->addItem(QString::number(size), size);
        }
        if (!Editing) {
            // A new entry has no picture yet, so its options stay hidden until LoadPicture
            // succeeds.
            HideOptionGroups();
            return true;
        }
        PrepareEntry();
        UpdateGroups();
        // Once the dialog has come up where the window manager put it, so that the preview comes up
        // beside it and above it.
        WhenExposed(*this, [this] { OpenPreview(); });
        return true;
    } catch (const std::exception& error) {
        // The message is shown here, so a caller that gets false has only to close the dialog.
        Environment().ShowError(error.what());
        return false;
    }
}

void TAddIconForm::PrepareEntry() {
    // The file of an existing entry is fixed. The disabled field is also what makes
    // LoadTypedPicture do nothing while editing.
    Browse_->setEnabled(false);
    FileName_->setEnabled(false);
    IAnimClassFactory& factory = Views().AnimClassFactory();
    if (TextureEntry_ != nullptr) {
        FileName_->setText(Text(TextureEntry_->FileName));
        Name_->setText(Text(TextureEntry_->Name));
        IsVector_ = false;
        {
            // Without the blockers, setting the positions would reload the texture or apply
            // filters step by step; ApplyFilters below does it once, when the object exists.
            const QSignalBlocker quietWidth(TextureWidth_), quietHeight(TextureHeight_);
            TextureWidth_->setCurrentIndex(TextureSizePosition(TextureEntry_->Width, TextureWidth_->count()));
            TextureHeight_->setCurrentIndex(
                TextureSizePosition(TextureEntry_->Height, TextureHeight_->count()));
            const QSignalBlocker quietMag(Magnification_), quietMin(Minification_);
            Magnification_->setCurrentIndex(FilterPosition(TextureEntry_->MagFilter));
            Minification_->setCurrentIndex(FilterPosition(TextureEntry_->MinFilter));
        }
        DrawObject_ = factory.CreateTexture(FileExtension(TextureEntry_->FileName));
        if (DrawObject_ == nullptr)
            throw std::runtime_error("Could not load filename '" + TextureEntry_->FileName + "'.");
        LoadTexture(0, 0); // at the picture's own size; the size lists are for OK to store
        ApplyFilters();
        return;
    }
    FileName_->setText(Text(Icon_->FileName));
    Name_->setText(Text(Icon_->Name));
    const int row = Find2DFileType(Icon_->FileName);
    // Find2DFileType counts from 1 and gives 0 for an unknown type, so row 3 is element 2 of the
    // table. An unknown type counts as not vector.
    IsVector_ = row > 0 && k2DFileTypes[static_cast<std::size_t>(row) - 1].IsVector != 0;
    if (IsVector_) {
        IVectorImage* picture = factory.CreateVectorImage(FileExtension(Icon_->FileName));
        if (picture == nullptr)
            throw std::runtime_error("Could not load filename '" + Icon_->FileName + "'.");
        // Set before LoadFile, which finds the picture through VectorImage and loads nothing while
        // that is null.
        DrawObject_ = picture;
        LoadFile();
        const TVectorInfo* stored = std::get_if<TVectorInfo>(&Icon_->ExtraInfo);
        // Without stored vector information this is all zeros, and a zero field falls back on the
        // picture's own size below. With a stored 64 and 0 for the pixel sizes, the fields show 64
        // and the picture's height.
        const TVectorInfo info = stored != nullptr ? *stored : TVectorInfo{};
        Invert_->setChecked(info.Flag != 0);
        // These texts are set with signals on, so ApplyVectorEdits runs after each change. While a
        // field is still empty the natural size stands in for it; after the last one the picture
        // has the stored sizes.
        IconWidth_->setText(QString::number(info.I1 != 0 ? info.I1 : picture->PixelWidth));
        IconHeight_->setText(QString::number(info.I2 != 0 ? info.I2 : picture->PixelHeight));
        UnitWidth_->setText(Fixed3(info.F1 != 0 ? info.F1 : picture->UnitWidth));
        UnitHeight_->setText(Fixed3(info.F2 != 0 ? info.F2 : picture->UnitHeight));
        return;
    }
    DrawObject_ = factory.CreateSprite(FileExtension(Icon_->FileName));
    if (DrawObject_ == nullptr)
        throw std::runtime_error("Could not load filename '" + Icon_->FileName + "'.");
    LoadFile();
    const TResourceExtraInfo loading =
        LoadingInfo(Icon_->ExtraInfo, k2DFileTypes[static_cast<std::size_t>(row) - 1]);
    // Throws when the information is not that of a sprite, which Prepare reports like a failed
    // load.
    const TSpriteInfo info = std::get<TSpriteInfo>(loading);
    {
        const QSignalBlocker quietMag(Magnification_), quietMin(Minification_);
        Magnification_->setCurrentIndex(FilterPosition(info.Setting1));
        Minification_->setCurrentIndex(FilterPosition(info.Setting2));
    }
    ApplyFilters();
    // The numbers are those that ExtraInfo writes: 0 for none, 1 for the colour, 2 for the alpha
    // map. Another number stops the editing with an error.
    switch (info.Mode) {
    case 0:
        None_->setChecked(true);
        break;
    case 1:
        Color_->Select(info.Value);
        ByColor_->setChecked(true);
        break;
    case 2:
        AlphaMap_->setText(Text(info.FileName));
        ByAlphaMap_->setChecked(true);
        break;
    default:
        throw std::runtime_error("Unsupported transparency type.");
    }
    // setChecked does not raise clicked, so the option just restored is applied to the sprite
    // here.
    ApplyTransparency();
}

// Loads the file of the drawing object, the hourglass showing meanwhile.
void TAddIconForm::LoadFile() {
    const TBusyCursor busy;
    // The name comes from the field, so callers fill in FileName_ before they call this.
    const std::string fileName = Std(FileName_->text());
    if (ITexture* texture = Texture()) {
        texture->LoadFromFile(fileName, 0, 0);
    } else if (IVectorImage* picture = VectorImage()) {
        const TLoadingStatus status(*picture, fileName);
        // The limit has to be known to the picture before it loads.
        picture->SetMaxPixels(MetafileMaxPixels(gPreferences));
        picture->LoadFromFile(fileName);
        // The sizes found in the file are kept, as the size edits overwrite those in the picture
        // and an emptied field must find its way back to them.
        Natural_ = {picture->PixelWidth, picture->PixelHeight, picture->UnitWidth, picture->UnitHeight, 0};
    } else if (ISprite* sprite = Sprite()) {
        sprite->LoadFromFile(fileName);
    }
}

// Does nothing outside texture mode. A width and height of 0 load the picture at its own size.
void TAddIconForm::LoadTexture(int width, int height) {
    const TBusyCursor busy;
    if (ITexture* texture = Texture()) texture->LoadFromFile(Std(FileName_->text()), width, height);
}

// Replaces the current picture by that of the file and resets the options that depend on it. The
// old picture is given up before the new one is tried, so a failure leaves the dialog empty,
// without preview or option groups, and not with the earlier picture.
bool TAddIconForm::LoadPicture(const std::string& fileName) {
    try {
        OpenPreview();
        DrawTransparent_ = false;
        {
            const QSignalBlocker quietMag(Magnification_), quietMin(Minification_);
            Magnification_->setCurrentIndex(0);
            Minification_->setCurrentIndex(0);
        }
        const int row = Find2DFileType(fileName);
        IsVector_ = row > 0 && k2DFileTypes[static_cast<std::size_t>(row) - 1].IsVector != 0;
        ReleaseDrawObject();
        IAnimClassFactory& factory = Views().AnimClassFactory();
        const std::string extension = FileExtension(fileName);
        FileName_->setText(Text(fileName));
        if (TextureMode) {
            CheckGraphicsInterface();
            // Checked after the old object is gone and before a new one is made, so the error path
            // has nothing half loaded to deal with.
            if (IsVector_)
                throw std::runtime_error("Cannot create texture of vector based image with extension " +
                                         extension);
            DrawObject_ = factory.CreateTexture(extension);
            if (DrawObject_ == nullptr)
                throw std::runtime_error("Could not load filename '" + fileName + "'.");
            LoadFile();
            // The lists show the size nearest to what was loaded; without the blockers that would
            // load the file again at the listed size.
            const QSignalBlocker quietWidth(TextureWidth_), quietHeight(TextureHeight_);
            TextureWidth_->setCurrentIndex(TextureSizePosition(Texture()->Width, TextureWidth_->count()));
            TextureHeight_->setCurrentIndex(TextureSizePosition(Texture()->Height, TextureHeight_->count()));
            ApplyFilters();
        } else if (IsVector_) {
            IVectorImage* picture = factory.CreateVectorImage(extension);
            if (picture == nullptr) throw std::runtime_error("Could not load filename '" + fileName + "'.");
            DrawObject_ = picture;
            LoadFile();
            // Otherwise the first text set would be applied together with the sizes of the
            // previous picture still standing in the other fields.
            const QSignalBlocker quiet1(IconWidth_), quiet2(IconHeight_), quiet3(UnitWidth_),
                quiet4(UnitHeight_);
            IconWidth_->setText(QString::number(picture->PixelWidth));
            IconHeight_->setText(QString::number(picture->PixelHeight));
            UnitWidth_->setText(Fixed3(picture->UnitWidth));
            UnitHeight_->setText(Fixed3(picture->UnitHeight));
            // With the signals blocked, ApplyVectorEdits does not run, so the state of the check
            // box is passed on here.
            picture->SetInvertBlackAndWhite(Invert_->isChecked());
        } else {
            DrawObject_ = factory.CreateSprite(extension);
            if (DrawObject_ == nullptr)
                throw std::runtime_error("Cannot add 2D icon with extension '" + extension + "'.");
            LoadFile();
            ApplyFilters();
        }
        UpdateGroups();
        // The file's name without its folder is proposed as the entry's name and replaces what
        // stood there.
        Name_->setText(QFileInfo(Text(fileName)).fileName());
        // Remembered so that leaving the field with the same name in it does not load the file
        // again.
        LoadedFile_ = fileName;
        // An option left over from the previous picture is applied to the new sprite as well. For
        // textures and vector pictures this sets just the enabled states, and the Repaint below
        // draws them.
        ApplyTransparency();
        Repaint();
        // The option groups shown may have changed the dialog's height, and the preview follows
        // it.
        if (Preview_ != nullptr) GivePreviewTheDialogsHeight();
        return true;
    } catch (const std::exception& error) {
        Environment().ShowError(error.what());
        ClosePreview();
        ReleaseDrawObject();
        FileName_->clear();
        LoadedFile_.clear();
        HideOptionGroups();
        return false;
    }
}

// The pointer is cleared, so a second call does nothing and Repaint knows that there is nothing to
// draw.
void TAddIconForm::ReleaseDrawObject() {
    if (DrawObject_ != nullptr) DrawObject_->Release();
    DrawObject_ = nullptr;
}

void TAddIconForm::HideOptionGroups() {
    for (QGroupBox* group : Groups_)
        group->setVisible(false);
    adjustSize();
}

void TAddIconForm::UpdateGroups() {
    // What is shown depends on the kind of picture and on the "Add as texture" box, so this must
    // run again after either changes.
    const TIconEditorGroups shown =
        IconEditorGroups(TextureMode, IsVector_, Editing, AddAsTexture_->isChecked());
    Groups_[0]->setVisible(shown.Transparency);
    Groups_[1]->setVisible(shown.Vector);
    Groups_[2]->setVisible(shown.ZoomTypes);
    Groups_[3]->setVisible(shown.IconAsTexture);
    Groups_[4]->setVisible(shown.Texture);
    Groups_[5]->setVisible(shown.VectorMiscellaneous);
    adjustSize();
}

// The transparency option of a raster icon, applied to its sprite: "None" loads the plain picture,
// "by Color" keys the chosen colour out, "by Alpha map" takes the alpha of the map's picture.
void TAddIconForm::ApplyTransparency() {
    // The enabled states are set before the test for a sprite, so they are right even with no
    // picture loaded.
    Color_->setEnabled(ByColor_->isChecked());
    AlphaMap_->setEnabled(ByAlphaMap_->isChecked());
    BrowseAlphaMap_->setEnabled(ByAlphaMap_->isChecked());
    ISprite* sprite = Sprite();
    if (sprite == nullptr) return;
    try {
        DrawTransparent_ = true;
        if (None_->isChecked()) {
            // Loading the file again removes a colour key or alpha map that was applied to the
            // sprite before.
            sprite->LoadFromFile(Std(FileName_->text()));
            DrawTransparent_ = false;
        } else if (ByColor_->isChecked()) {
            // Swaps the lowest byte with the third one and leaves the other two in place:
            // 0x00112233 becomes 0x00332211.
            const auto color = static_cast<std::uint32_t>(Color_->Selected());
            sprite->SetTransparentColor(static_cast<std::int32_t>(
                (color & 0xFF00FF00u) | (color & 0xFFu) << 16 | (color >> 16 & 0xFFu)));
        } else if (!AlphaMap_->text().isEmpty()) {
            sprite->SetAlphaMap(Std(AlphaMap_->text()));
        }
        Repaint();
    } catch (const std::exception& error) {
        Environment().ShowError(error.what());
    }
}

void TAddIconForm::ApplyFilters() {
    // A position of 0 is resolved with the preferences' filter, so the preview shows what
    // "Default" means at the moment.
    const int mag = Magnification_->currentIndex(), min = Minification_->currentIndex();
    if (ISprite* sprite = Sprite()) {
        sprite->SetMagFilter(AppliedFilterCode(mag, gPreferences.DefMagFilter));
        sprite->SetMinFilter(AppliedFilterCode(min, gPreferences.DefMinFilter));
    } else if (ITexture* texture = Texture()) {
        // Textures are 3D resources: their "Default" is the 3D settings' filter.
        texture->SetMagFilter(AppliedFilterCode(mag, gPreferences.DefMagFilter3D));
        texture->SetMinFilter(AppliedFilterCode(min, gPreferences.DefMinFilter3D));
    }
    Repaint();
}

// The size edits apply at once: 0 or a text that is no number gives the natural size.
void TAddIconForm::ApplyVectorEdits() {
    IVectorImage* picture = VectorImage();
    if (picture == nullptr) return;
    try {
        const TVectorInfo edits{
            PixelEditValue(Std(IconWidth_->text())), PixelEditValue(Std(IconHeight_->text())),
            UnitEditValue(Std(UnitWidth_->text())), UnitEditValue(Std(UnitHeight_->text())), 0};
        // A width of "64" with an empty height gives 64 by the natural height kept by LoadFile.
        // The picture's own fields cannot serve as the fallback, as earlier edits have changed
        // them.
        picture->SetPixelWidth(edits.I1 != 0 ? edits.I1 : Natural_.I1);
        picture->SetPixelHeight(edits.I2 != 0 ? edits.I2 : Natural_.I2);
        picture->SetUnitWidth(edits.F1 != 0 ? edits.F1 : Natural_.F1);
        picture->SetUnitHeight(edits.F2 != 0 ? edits.F2 : Natural_.F2);
        picture->SetInvertBlackAndWhite(Invert_->isChecked());
    } catch (const std::exception& error) {
        Environment().ShowError(error.what());
    }
    Repaint();
}

void TAddIconForm::AddAsTextureClicked() {
    // Comes first, because ticking the box brings up the size lists whether or not a sprite is
    // loaded.
    UpdateGroups();
    ISprite* sprite = Sprite();
    if (sprite == nullptr) return;
    const QSignalBlocker quietWidth(TextureWidth_), quietHeight(TextureHeight_);
    // The sizes nearest to the sprite's are proposed anew at each click on the box, over a choice
    // made before.
    TextureWidth_->setCurrentIndex(NearestTextureSizePosition(sprite->Width, TextureWidth_->count()));
    TextureHeight_->setCurrentIndex(NearestTextureSizePosition(sprite->Height, TextureHeight_->count()));
}

void TAddIconForm::TextureSizeChanged() {
    // For an icon the lists are read at OK alone; just an edited or new texture is reloaded at the
    // chosen size, so that the preview shows the result.
    if (!TextureMode || Texture() == nullptr) return;
    try {
        LoadTexture(ListValue(*TextureWidth_), ListValue(*TextureHeight_));
    } catch (const std::exception& error) {
        Environment().ShowError(error.what());
    }
    Repaint();
}

void TAddIconForm::BrowsePicture() {
    // ChooseFile, when set, stands in for Qt's file dialog and gets the filter in its "|" form. An
    // empty answer means nothing was chosen, and the current picture stays.
    const std::string chosen =
        ChooseFile ? ChooseFile(Filter_, false)
                   : Std(QFileDialog::getOpenFileName(this, QString(), QString(), QtFilter(Filter_)));
    if (!chosen.empty()) LoadPicture(chosen);
}

void TAddIconForm::LoadTypedPicture() {
    const std::string typed = Std(FileName_->text().trimmed());
    // Leaving the field loads only a name that is new. A failed load empties both the field and
    // LoadedFile_, so the same error does not come back on the next leaving.
    if (!FileName_->isEnabled() || typed.empty() || typed == LoadedFile_) return;
    LoadPicture(typed);
}

void TAddIconForm::BrowseAlphaMap() {
    const std::string chosen =
        ChooseFile ? ChooseFile(AlphaMapFilter_, true)
                   : Std(QFileDialog::getOpenFileName(this, QString(), QString(), QtFilter(AlphaMapFilter_)));
    if (chosen.empty()) return;
    AlphaMap_->setText(Text(chosen));
    // Choosing a map selects its option too; as setChecked raises no clicked, the change is
    // applied by hand.
    ByAlphaMap_->setChecked(true);
    ApplyTransparency();
}

// A vector icon whose size edits are not numbers keeps no information of its own, so that the file
// type's defaults apply.
TResourceExtraInfo TAddIconForm::ExtraInfo() {
    if (IsVector_) {
        const std::optional<TVectorInfo> info =
            VectorInfoFromEdits({Std(IconWidth_->text()), Std(IconHeight_->text()), Std(UnitWidth_->text()),
                                 Std(UnitHeight_->text()), Invert_->isChecked()});
        if (info) return *info;
        // The icon is still stored after this message; the caller goes on with the empty
        // information.
        Environment().ShowError(kVectorSizeError);
        return {};
    }
    // The same numbers that PrepareEntry reads back.
    const int transparency = ByColor_->isChecked() ? 1 : ByAlphaMap_->isChecked() ? 2 : 0;
    return SpriteInfoFromDialog(Magnification_->currentIndex(), Minification_->currentIndex(), transparency,
                                Color_->Selected(), Std(AlphaMap_->text()));
}

TAddIconForm::TOutcome TAddIconForm::Confirm() {
    const std::string name = Std(Name_->text());
    const std::string fileName = Std(FileName_->text());
    // A missing picture or an unacceptable name can be put right by the modeller, so the dialog
    // stays open. An exception from the lists further down closes it as cancelled.
    if (const std::string error = IconOkError(DrawObject_ != nullptr, name); !error.empty()) {
        Environment().ShowError(error);
        return TOutcome::StayOpen;
    }
    T2DIcons& icons = Views().Icons2D();
    TTextures& textures = Views().Textures();
    const int mag = Magnification_->currentIndex(), min = Minification_->currentIndex();
    // A name is refused when another entry of the list has it already, also on a rename: a saved model
    // registers each atom's icon by name, and two icons of one name would come back as one.
    if (!TextureMode && icons.IndexOfName(name) != 0 && icons.IndexOfName(name) != Id_) {
        // The entry's own number is let through: icon 4 may keep its name, but not take that of
        // icon 7. For a new icon Id_ is 0, so a name found anywhere in the list is refused.
        Environment().ShowError(kIconNameTaken);
        return TOutcome::StayOpen;
    }
    try {
        if (Editing && TextureMode) {
            textures.ChangeTexture(Id_, ListValue(*TextureWidth_), ListValue(*TextureHeight_),
                                   AppliedFilterCode(mag, gPreferences.DefMagFilter3D),
                                   AppliedFilterCode(min, gPreferences.DefMinFilter3D), Texture());
        } else if (Editing) {
            icons.ChangeIcon(Id_, name, DrawObject_, ExtraInfo());
        } else {
            if (!TextureMode) {
                // The icon is added first, because the texture made from it below is linked to it
                // by its new number.
                NewIconId = icons.AddIcon(fileName, name, ExtraInfo(), DrawObject_);
            }
            // A vector icon gives no texture even with the box ticked, since Sprite is null for
            // it. For a raster icon the texture call gets the file name and no object, as the
            // object held is a sprite.
            if (TextureMode || (AddAsTexture_->isChecked() && Sprite() != nullptr)) {
                NewTextureId = textures.AddTexture(fileName, name, ListValue(*TextureWidth_),
                                                   ListValue(*TextureHeight_), StoredFilterCode(mag),
                                                   StoredFilterCode(min), TextureMode ? Texture() : nullptr);
                AddedTexture = true;
                if (NewIconId != 0) icons.SetTextureId(NewIconId, NewTextureId);
            }
        }
    } catch (const std::exception& error) {
        Environment().ShowError(error.what());
        return TOutcome::Cancelled;
    }
    // Set on success alone, so a cancelled dialog leaves no result behind.
    ResultFileName = fileName;
    ResultName = name;
    return TOutcome::Accepted;
}

void TAddIconForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Prepared_) return;
    // exec shows the dialog before it starts its event loop, so a direct reject would come too
    // early to end that loop; queued, it runs once the loop does.
    if (!Prepare()) QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TAddIconForm::accept() {
    switch (Confirm()) {
    case TOutcome::StayOpen:
        return;
    case TOutcome::Accepted:
        QDialog::accept();
        return;
    case TOutcome::Cancelled:
        QDialog::reject();
        return;
    }
}

// Tries the right side, then the left, then moving the dialog, then a narrower preview. QRect's
// right is the last pixel inside, hence the + 1: on a screen from 0 to 1919, a dialog at 100 with
// width 400 ends at 499 and the preview starts at 500. With the dialog at 1500 the right side is
// too narrow, and the preview goes to 1100.
TPreviewPlace PlacePreview(const QRect& dialog, const QRect& screen) {
    const int width = dialog.width();
    if (dialog.right() + width <= screen.right()) return {dialog.left(), dialog.right() + 1, width};
    if (dialog.left() - width >= screen.left()) return {dialog.left(), dialog.left() - width, width};
    if (2 * width <= screen.width()) {
        // The pair is set against the right edge: on a screen of 1000 pixels, a dialog at 300 with
        // width 400 moves to 200 and the preview takes 600 to 999.
        const int left = screen.right() + 1 - 2 * width;
        return {left, left + width, width};
    }
    // The dialog stays and the preview takes the wider gap: on 700 pixels, a dialog of 400 at 100
    // leaves 200 on the right and 100 on the left, so the preview is 200 wide at 500. The minimum
    // of 1 covers a dialog that leaves no gap.
    const int roomRight = screen.right() - dialog.right(), roomLeft = dialog.left() - screen.left();
    if (roomRight >= roomLeft) return {dialog.left(), dialog.right() + 1, std::max(1, roomRight)};
    return {dialog.left(), screen.left(), std::max(1, roomLeft)};
}

// The preview opens beside the shown dialog, as large as the dialog, where PlacePreview puts it
// (moving the dialog where the screen has room for both only so). A hidden
// dialog has nothing to put it beside. It comes up above the dialog without taking the keyboard:
// the modal dialog keeps it, for its Escape, Enter and the name being typed; a click gives the
// preview its zoom bar and colour box. Its 2D screen draws at 15 pixels per unit on a white
// background.
void TAddIconForm::OpenPreview() {
    // Lets callers ask for the preview freely: an open one is kept.
    if (Preview_ != nullptr || !isVisible()) return;
    Preview_ = new TPreview2DForm(this, 0xFFFFFF, 1, 10);
    const QRect frame = frameGeometry();
    const TPreviewPlace place = PlacePreview(frame, screen()->availableGeometry());
    if (place.DialogLeft != frame.left()) move(place.DialogLeft, frame.top());
    // resize sets the size without the frame, while the place was worked out with it, so the width
    // of the dialog's own borders is taken off. move, below, does place the frame.
    Preview_->resize(std::max(1, place.PreviewWidth - (frame.width() - width())), height());
    Preview_->move(place.PreviewLeft, frame.top());
    Preview_->setAttribute(Qt::WA_ShowWithoutActivating);
    Preview_->show();
    Preview_->raise();
    QWindow& canvas = *Preview_->Canvas();
    try {
        // The native window must exist before the screen is initialised on it.
        canvas.create();
        IScreen2D* screen = Views().AnimClassFactory().CreateScreen2D();
        if (screen == nullptr) throw std::runtime_error("No 2D screen is available.");
        TScreen2DSettings settings;
        settings.Window = reinterpret_cast<TWindowHandle>(&canvas);
        settings.Width = static_cast<std::uint16_t>(std::max(1, canvas.width()));
        settings.Height = static_cast<std::uint16_t>(std::max(1, canvas.height()));
        settings.BackgroundColor = 0xFFFFFF;
        settings.Scale = 15;
        // A window surface shows what was drawn only after its buffers are swapped.
        settings.DoubleBuffered = true;
        try {
            screen->Initialize(settings);
        } catch (...) {
            // Screen_ is not set yet, so ClosePreview would not release this screen.
            screen->Release();
            throw;
        }
        Screen_ = screen;
    } catch (const std::exception& error) {
        Environment().ShowError(std::string("Could not create 2D preview window. ") + error.what());
        // The failure stays here: the dialog goes on without a preview, and a picture can still be
        // loaded and stored.
        ClosePreview();
        return;
    }
    // The callbacks are attached once Screen_ is set, as the one for resizing uses it without a
    // test.
    Preview_->OnPaint = [this] { Repaint(); };
    Preview_->OnResize = [this](int width, int height) {
        Screen_->SetSize(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
    };
    Preview_->OnZoom = [this](float zoom) { SetZoomFactor(zoom); };
    Preview_->OnBackgroundColor = [this](std::int32_t color) { SetPreviewBackground(color); };
    Repaint();
}

void TAddIconForm::SetZoomFactor(float zoom) {
    ZoomFactor_ = zoom;
    Repaint();
}

// Once the window manager has framed the preview: a size given before would move its client area to
// the place asked for its frame.
void TAddIconForm::GivePreviewTheDialogsHeight() {
    WhenExposed(*Preview_, [this] {
        // Tested again because the preview may have been closed between the request and this call.
        // The height is read now, after the layout has settled.
        if (Preview_ != nullptr) Preview_->resize(Preview_->width(), height());
    });
}

void TAddIconForm::SetPreviewBackground(std::int32_t color) {
    if (Screen_ == nullptr) return;
    Screen_->SetBackgroundColor(ColorToVector3f(color));
    Repaint();
}

void TAddIconForm::ClosePreview() {
    if (Preview_ != nullptr) {
        // Both callbacks lead to the screen that is released next, so they are cut off before
        // that. The screen in turn goes before the window it draws into. With no preview open the
        // call does nothing.
        Preview_->OnPaint = nullptr;
        Preview_->OnResize = nullptr;
    }
    if (Screen_ != nullptr) Screen_->Release();
    Screen_ = nullptr;
    delete Preview_;
    Preview_ = nullptr;
}

// The picture as the options make it look: a texture tiles the window in copies of 256 pixels, a
// vector picture and a raster icon sit in its middle; all at the zoom factor.
void TAddIconForm::Repaint() {
    IScreen2D* screen = Screen_;
    // Called after almost any change, also before a picture or a preview exists; then there is
    // nothing to do.
    if (screen == nullptr || DrawObject_ == nullptr) return;
    try {
        TActiveScreenGuard guard;
        screen->MakeCurrent();
        screen->BeginScene();
        if (ITexture* texture = Texture()) {
            screen->PushMatrix();
            // The size of one tile in screen units, at least 1. At 15 pixels per unit, 256 pixels
            // are about 17.07 units at zoom 1. The lower limit keeps the loops below moving: a
            // step of 0 would not end them.
            const float t = std::max(screen->PixelsToUnitsXf(ZoomFactor_ * 256), 1.0f);
            const float u = std::max(screen->PixelsToUnitsYf(ZoomFactor_ * 256), 1.0f);
            screen->Scale(t, u, 0);
            for (float row = 0; row < screen->VisibleHeight(); row += u) {
                // The scaling makes one tile the unit, so a step of 1 moves by a whole tile. The
                // inner push and pop bring the position back to the row's start before the move to
                // the next row. A window 40 units wide gets three tiles, at 0, 17.07 and 34.13.
                screen->PushMatrix();
                for (float column = 0; column < screen->VisibleWidth(); column += t) {
                    texture->DrawUnitQuad();
                    screen->Translate(1, 0, 0);
                }
                screen->PopMatrix();
                screen->Translate(0, 1, 0);
            }
            screen->PopMatrix();
        } else if (IVectorImage* picture = VectorImage()) {
            // Both branches centre the picture by taking half its zoomed size from half the
            // window: with 40 units visible, a picture 10 wide at zoom 2 starts at 10 and ends at
            // 30. They differ in the size used, the pixel size turned into units or the size in
            // units.
            if (DrawInPixels_->isChecked())
                picture->DrawScaled(screen->VisibleWidth() / 2 -
                                        screen->PixelsToUnitsX(picture->PixelWidth) * ZoomFactor_ / 2,
                                    screen->VisibleHeight() / 2 -
                                        screen->PixelsToUnitsY(picture->PixelHeight) * ZoomFactor_ / 2,
                                    ZoomFactor_, ZoomFactor_);
            else
                picture->DrawSizedScaled(screen->VisibleWidth() / 2 - picture->UnitWidth * ZoomFactor_ / 2,
                                         screen->VisibleHeight() / 2 - picture->UnitHeight * ZoomFactor_ / 2,
                                         ZoomFactor_, ZoomFactor_);
        } else if (ISprite* sprite = Sprite()) {
            // From here on coordinates are pixels. The zoomed size is rounded before it is halved:
            // in a window 400 wide, a sprite of 64 at zoom 1.5 is 96 wide and starts at 152.
            screen->SetPixelProjection();
            const auto x =
                screen->Width / 2 - static_cast<int>(std::nearbyint(sprite->Width * ZoomFactor_)) / 2;
            const auto y =
                screen->Height / 2 - static_cast<int>(std::nearbyint(sprite->Height * ZoomFactor_)) / 2;
            sprite->DrawScaledRotated(x, y, ZoomFactor_, ZoomFactor_, 0, DrawTransparent_);
        }
        screen->EndScene();
    } catch (const std::exception& error) {
        // Goes to the trace and not into a message box, since this also runs on paint events and a
        // box over the preview could bring on the next one.
        AddTraceLine(std::string("The icon preview could not be drawn: ") + error.what(), true);
    }
}

// Returns true when the dialog was accepted. An exception, such as that for an unknown id, is
// shown and gives false, with addedTexture left as it was. A given run takes the place of exec and
// must return a dialog result.
bool EditIconOrTexture(QWidget* parent, std::int32_t id, bool textureMode, bool* addedTexture,
                       const TAddIconFormRunner& run) {
    try {
        TAddIconForm form(parent, id, textureMode);
        const bool accepted = (run ? run(form) : form.exec()) == QDialog::Accepted;
        if (addedTexture != nullptr) *addedTexture = accepted && form.AddedTexture;
        return accepted;
    } catch (const std::exception& error) {
        Environment().ShowError(error.what());
        return false;
    }
}

std::int32_t AddIconOrTexture(QWidget* parent, bool textureMode, const TAddIconFormRunner& run) {
    std::int32_t id = 0;
    // The form lives inside EditIconOrTexture and is gone when that returns, so the new number is
    // copied out while it still exists.
    const TAddIconFormRunner keepId = [&](TAddIconForm& form) {
        const int result = run ? run(form) : form.exec();
        id = textureMode ? form.NewTextureId : form.NewIconId;
        return result;
    };
    // The id 0 asks for a new entry. A number read from a dialog that was not accepted is dropped
    // and 0 returned.
    return EditIconOrTexture(parent, 0, textureMode, nullptr, keepId) ? id : 0;
}

} // namespace kq
