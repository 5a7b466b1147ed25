#include "builtins/view_pictures.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "builtins/gantt.h"
#include "kernel/files/picture_conversion.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/guibuilder_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"

namespace kq {

namespace {

enum class TOverlays { BeforePicture, AfterPicture };

// Keeps the current-engine globals of the script while a view draws for a picture.
class TCurrentEnginesKept {
public:
    explicit TCurrentEnginesKept(TEngineGlobals& engines) : Engines_(engines) { Engines_.PushCurrentEngines(); }
    ~TCurrentEnginesKept() { Engines_.PopCurrentEngines(); }
    TCurrentEnginesKept(const TCurrentEnginesKept&) = delete;
    TCurrentEnginesKept& operator=(const TCurrentEnginesKept&) = delete;

private:
    TEngineGlobals& Engines_;
};

// The view that Window, a top-level window, holds: the last active view when it is there, else the
// first open view there. A form's image cannot show what an OpenGL view draws on its window (it
// comes out blank), so a form whose view is not the last active one, as when a view on another
// form was opened after it, still gives its view's picture. A view in full screen is still its
// form's: the form's own image is then an empty window.
IDrawEngine* ViewHeldBy(TWindowHandle window) {
    const auto holds = [window](IDrawEngine* view) {
        return view != nullptr && view->Screen() != nullptr &&
               Views().GetTopLevelWindow(view->HostWindowHandle()) == window;
    };
    if (IDrawEngine* last = Views().Engines().LastActive; holds(last)) return last;
    const std::vector<IDrawEngine*>& open = Views().DrawEngines();
    const auto found = std::find_if(open.begin(), open.end(), holds);
    return found != open.end() ? *found : nullptr;
}

// The view's scene freshly drawn; its overlays are drawn before or after the picture is taken.
std::unique_ptr<TBitmap> ViewPicture(IDrawEngine& view, TOverlays overlays) {
    TCurrentEnginesKept kept(Views().Engines());
    view.DrawScene();
    view.Screen()->Flush();
    if (overlays == TOverlays::BeforePicture) view.DrawOverlays();
    std::unique_ptr<TBitmap> picture = view.Screen()->GetBitmap();
    if (overlays == TOverlays::AfterPicture) view.DrawOverlays();
    return picture;
}

enum class TPictureFormat { Bitmap, Jpeg, Other };

// The format the file name asks for: a JPEG for .jpg and .jpeg, a bitmap for .bmp, .dib and a name
// without an extension; any other extension names a format these built-ins do not write.
TPictureFormat FormatOf(const std::string& fileName) {
    const std::filesystem::path path(fileName);
    if (!path.has_extension()) return TPictureFormat::Bitmap;
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".bmp" || extension == ".dib") return TPictureFormat::Bitmap;
    if (extension == ".jpg" || extension == ".jpeg") return TPictureFormat::Jpeg;
    return TPictureFormat::Other;
}

// Empty when written, else why not.
std::string WritePicture(const std::string& fileName, TPictureFormat format, TBitmap& bitmap) {
    TRgbPicture picture{bitmap.Width, bitmap.Height, std::move(bitmap.Pixels)};
    errno = 0;
    const bool written =
        format == TPictureFormat::Jpeg ? WriteJpegFile(fileName, picture, 0) : WriteBitmapFile(fileName, picture);
    if (written) return {};
    return errno != 0 ? std::strerror(errno) : "the picture could not be encoded";
}

// Writes the picture of the window with the reference number Form, or reports why there is none.
// A name that asks for a format other than a bitmap or a JPEG is refused: written as a bitmap under
// such a name, the file would not open as what its name says.
long double SaveWindowPicture(TScriptNode* node, std::unique_ptr<TBitmap> picture, std::int32_t form,
                            const std::string& fileName) {
    const TPictureFormat format = FormatOf(fileName);
    if (format == TPictureFormat::Other)
        return ReportBuiltinError(node, "The picture cannot be saved as '" + fileName +
                                            "': pictures are saved as bitmaps (.bmp) or JPEG files (.jpg).");
    if (picture == nullptr) return ReportBuiltinError(node, "The window " + std::to_string(form) + " gave no picture.");
    const std::string failure = WritePicture(fileName, format, *picture);
    if (!failure.empty())
        return ReportBuiltinError(node, "Could not write the picture to '" + fileName + "': " + failure + ".");
    return 0;
}

// Saves the form with the reference number Form to FileName; nothing for the number 0.
// A view that the script has only just opened is not on the screen yet, and what it drew would not
// be in its picture (which came out black): the windows handle what is pending first, before the
// form and its view are looked up.
long double SavePicture(TScriptNode* node, std::int32_t form, const std::string& fileName, TOverlays overlays) {
    if (form == 0) return 0;
    Environment().ProcessMessages();
    // The Gantt chart window holds no view: its picture is its chart.
    if (form == kGanttWindowReference) return SaveWindowPicture(node, Environment().Gantt().ChartPicture(), form, fileName);
    const TWindowHandle window = GuiBuilder().FormWindow(form);
    if (window == 0) return ReportBuiltinError(node, "There is no window with the reference number " + std::to_string(form) + ".");
    IDrawEngine* view = ViewHeldBy(window);
    // A 3D view has no overlays: the end of its scene draws the transparent faces collected in the
    // frame, which belong in every picture of it.
    if (view != nullptr && view->Screen3D() != nullptr) overlays = TOverlays::BeforePicture;
    return SaveWindowPicture(node, view != nullptr ? ViewPicture(*view, overlays) : Environment().WindowImage(window), form,
                           fileName);
}

// Window, file name.
long double SaveAsBitmap(int, TScriptNode* node, std::string& text) {
    const std::int32_t form = Int(node, 1, text);
    const std::string fileName = Text(node, 2, text);
    text.clear();
    return SavePicture(node, form, fileName, TOverlays::BeforePicture);
}

// File name, window: SaveAsBitmap's parameters the other way round; its picture of a 2D view leaves
// out the overlays.
long double SaveAsBmp(int, TScriptNode* node, std::string& text) {
    const std::string fileName = Text(node, 1, text);
    const std::int32_t form = Int(node, 2, text);
    text.clear();
    return SavePicture(node, form, fileName, TOverlays::AfterPicture);
}

const TFunctionTableRow kViewPictureRoutines[] = {
    {895, SaveAsBitmap},
    {728, SaveAsBmp},
};

} // namespace

void RegisterViewPictureBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kViewPictureRoutines);
}

} // namespace kq
