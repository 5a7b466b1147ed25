#pragma once
// The dialog that loads a picture file as a new 2D icon or texture, or changes how an existing one
// is loaded: transparency, zoom filters, vector sizes, texture sizes. Icon mode takes raster and
// vector pictures, texture mode raster pictures only. The rules it follows apart from its widgets
// are in kernel/documents/icon_texture_editing.h.

#include <QDialog>
#include <QRect>

#include <cstdint>
#include <functional>
#include <string>

#include "kernel/services/view_services.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kq {

class TColorBox;
class TPreview2DForm;

class TAddIconForm : public QDialog {
public:
    // Id 0 loads a new icon (or texture in TextureMode); an id above 0 edits that entry. Raises
    // std::runtime_error "Invalid icon index." for an id that names no entry.
    TAddIconForm(QWidget* owner, std::int32_t id, bool textureMode);
    ~TAddIconForm() override;

    const bool TextureMode;
    const bool Editing;
    // Results of OK.
    bool AddedTexture = false;
    std::int32_t NewIconId = 0, NewTextureId = 0;
    std::string ResultFileName, ResultName;

    // What showing the dialog does; false, with the error shown, when the dialog has to close.
    bool Prepare();
    // Loads the picture file as "&Browse.." does; false, with the error shown and the dialog back
    // to its empty state, when it cannot be loaded.
    bool LoadPicture(const std::string& fileName);
    enum class TOutcome { StayOpen, Accepted, Cancelled };
    // The steps of OK: errors of the input keep the dialog open, an error of the list cancels it.
    TOutcome Confirm();

    // The picture files the two "&Browse.." buttons take; a file dialog unless set.
    std::function<std::string(const std::string& filter, bool alphaMap)> ChooseFile;

    // The preview window's zoom and background colour (0x00BBGGRR) changes: the picture is drawn
    // again at the new zoom or on the new background.
    void SetZoomFactor(float zoom);
    void SetPreviewBackground(std::int32_t color);

    TAnimObject* DrawObject() const { return DrawObject_; }
    bool IsVector() const { return IsVector_; }
    bool DrawTransparent() const { return DrawTransparent_; }
    float ZoomFactor() const { return ZoomFactor_; }
    const std::string& Filter() const { return Filter_; }
    const std::string& AlphaMapFilter() const { return AlphaMapFilter_; }

    QLineEdit& FileNameEdit() const { return *FileName_; }
    QLineEdit& NameEdit() const { return *Name_; }
    QPushButton& BrowseButton() const { return *Browse_; }
    QRadioButton& NoneButton() const { return *None_; }
    QRadioButton& ByColorButton() const { return *ByColor_; }
    QRadioButton& ByAlphaMapButton() const { return *ByAlphaMap_; }
    TColorBox& ColorBox() const { return *Color_; }
    QLineEdit& AlphaMapEdit() const { return *AlphaMap_; }
    QComboBox& MagnificationList() const { return *Magnification_; }
    QComboBox& MinificationList() const { return *Minification_; }
    QComboBox& TextureWidthList() const { return *TextureWidth_; }
    QComboBox& TextureHeightList() const { return *TextureHeight_; }
    QLineEdit& IconWidthEdit() const { return *IconWidth_; }
    QLineEdit& IconHeightEdit() const { return *IconHeight_; }
    QLineEdit& UnitWidthEdit() const { return *UnitWidth_; }
    QLineEdit& UnitHeightEdit() const { return *UnitHeight_; }
    QCheckBox& DrawInPixelsBox() const { return *DrawInPixels_; }
    QCheckBox& AddAsTextureBox() const { return *AddAsTexture_; }
    QCheckBox& InvertBox() const { return *Invert_; }
    // The option groups, in the order "Transparency", "Vector ", "Zoom types", "Icon as texture",
    // "Texture", "Vector Miscellaneous".
    QGroupBox& Group(int index) const;
    // The preview window and its 2D screen, from the first picture shown until the dialog closes or
    // a picture fails to load.
    TPreview2DForm* Preview() const { return Preview_; }
    IScreen2D* PreviewScreen() const { return Screen_; }

    // OK, the dialog closing as Confirm says.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void PrepareEntry();
    void LoadFile();
    void LoadTexture(int width, int height);
    void UpdateGroups();
    void HideOptionGroups();
    void ApplyTransparency();
    void ApplyFilters();
    void ApplyVectorEdits();
    void AddAsTextureClicked();
    void TextureSizeChanged();
    void BrowsePicture();
    void BrowseAlphaMap();
    // Loads the picture whose name the modeller typed into the file name field, once.
    void LoadTypedPicture();
    TResourceExtraInfo ExtraInfo();
    void ReleaseDrawObject();
    void OpenPreview();
    void GivePreviewTheDialogsHeight();
    void ClosePreview();
    void Repaint();
    ISprite* Sprite() const;
    IVectorImage* VectorImage() const;
    ITexture* Texture() const;

    std::int32_t Id_;
    const R2DIcon* Icon_ = nullptr;
    const RTexture* TextureEntry_ = nullptr;
    TAnimObject* DrawObject_ = nullptr;
    bool IsVector_ = false;
    bool DrawTransparent_ = false;
    bool Prepared_ = false;
    float ZoomFactor_ = 1;
    TVectorInfo Natural_; // the sizes a vector picture loaded with: taken for 0 or an unreadable edit
    std::string Filter_, AlphaMapFilter_;
    std::string LoadedFile_; // the picture file loaded last
    TPreview2DForm* Preview_ = nullptr;
    IScreen2D* Screen_ = nullptr;

    QLineEdit *FileName_ = nullptr, *Name_ = nullptr, *AlphaMap_ = nullptr;
    QPushButton *Browse_ = nullptr, *BrowseAlphaMap_ = nullptr;
    QRadioButton *None_ = nullptr, *ByColor_ = nullptr, *ByAlphaMap_ = nullptr;
    TColorBox* Color_ = nullptr;
    QComboBox *Magnification_ = nullptr, *Minification_ = nullptr;
    QComboBox *TextureWidth_ = nullptr, *TextureHeight_ = nullptr;
    QLineEdit *IconWidth_ = nullptr, *IconHeight_ = nullptr, *UnitWidth_ = nullptr, *UnitHeight_ = nullptr;
    QCheckBox *DrawInPixels_ = nullptr, *AddAsTexture_ = nullptr, *Invert_ = nullptr;
    QGroupBox* Groups_[6] = {};
};

// Runs the editor modally on Id (0 for a new entry); true on OK. AddedTexture, when given, tells
// whether a texture was added with an icon. Run shows the dialog (exec() when empty).
using TAddIconFormRunner = std::function<int(TAddIconForm&)>;
bool EditIconOrTexture(QWidget* parent, std::int32_t id, bool textureMode, bool* addedTexture,
                       const TAddIconFormRunner& run = {});
// The new entry's id after OK (the texture's in TextureMode), 0 when cancelled.
std::int32_t AddIconOrTexture(QWidget* parent, bool textureMode, const TAddIconFormRunner& run = {});

// Where the dialog's frame and the preview's frame stand side by side on Screen (the tops stay).
struct TPreviewPlace {
    int DialogLeft, PreviewLeft, PreviewWidth;
    bool operator==(const TPreviewPlace&) const = default;
};
// The preview, as wide as Dialog's frame, right of it where the screen has room, else left of it
// where that has room; else, where the screen is wide enough for both, the dialog moves left until
// the preview fits at its right; else the preview takes the wider room beside the dialog, narrower
// than it. A window manager pushes a frame that leaves the screen back onto it, where the preview
// would cover the dialog's fields and buttons.
TPreviewPlace PlacePreview(const QRect& dialog, const QRect& screen);

} // namespace kq
