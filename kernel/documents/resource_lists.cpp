/*
 * Adds icons, textures, materials and 3D models to their lists, loads the objects behind them and
 * keeps track of the atoms that refer to them by id. The adds for files find the row of the file
 * type first; every add then answers a name already listed with its id, takes an entry, and fills
 * it under a guard that frees it again if loading throws. Objects come from the factory or from
 * the caller, and the list holds one reference to each. Where the factory makes no picture or
 * model object, an installed check is given the file instead. Ids and file type rows count from 1,
 * which leaves 0 free for "none".
 */
#include "kernel/documents/resource_lists.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <numbers>
#include <string_view>

#include <zlib.h>

#include "kernel/services/headless_support.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/simulation/simulator.h"

namespace kq {

// Entries store their row as index plus 1 and kDrawingRow counts on DXF being row 4, so reordering
// the rows changes what stored numbers mean. Patterns are separated by a comma without blanks,
// because FileTypeMatches compares each piece whole.
const std::array<R2DFileType, 15> k2DFileTypes = {{
    {"*.bmp,*.rle,*.dib", "Microsoft Windows Bitmap, uncompressed image.", "Bitmap", 0, 1},
    {"*.emf,*.wmf", "(Enhanced) Windows MetaFile, 2D vector drawing.", "MetaFile", 1, 2},
    {"*.jpg,*.jpeg,*.jpe,*.jfif", "Joint Photograph Experts Group (JPEG), compressed image.", "JPEG Image", 0,
     1},
    {"*.dxf", "Drawing Interchange File, CAD drawing.", "DXF CAD Drawing", 1, 2},
    {"*.gif", "Graphics Interchange File.", "GIF89a", 0, 1},
    {"*.tga,*.win,*.vst,*.vda,*.icb", "Targa Graphics Adaptor File, compressed image.", "Targa", 0, 1},
    {"*.pgm,*.pbm,*.ppm", "Portable Map Graphic, compressed image.", "Portable Map Graphic", 0, 1},
    {"*.tif,*.tiff,*.fax", "Tag Image File, compressed image.", "TIFF", 0, 1},
    {"*.psd,*.pdd", "Adobe Photoshop file, compressed image.", "Photoshop", 0, 1},
    {"*.psp", "Paintshop Pro file, compressed image.", "Paintshop Pro", 0, 1},
    {"*.png", "Portable Network Graphics file, compressed image.", "Portable Network Graphics", 0, 1},
    {"*.ico", "Windows Icon.", "Windows Icon", 0, 1},
    {"*.pcx,*.scr,*.pcc", "PCX, RLE encoded image.", "PCX", 0, 1},
    {"*.cel,*.pic", "Autodesk Image", "Autodesk", 0, 1},
    {"*.pcd", "Kodak PhotoCD, compressed image.", "Kodak PhotoCD", 0, 1},
}};

// The order is fixed by kVrmlFileType and k3dsFileType, and the first pattern of a row is the
// extension its loader is created with. The default transformations turn the model by -90 degrees
// about X; VRML is mirrored in Z as well, so its point (0, 1, 0) goes to (0, 0, -1) by the
// rotation and to (0, 0, 1) by the scale.
const std::array<R3DFileType, 3> k3DFileTypes = {{
    {"*.wrl", "VRML, Virtual Reality Modeling Language.", "VRML", {{0, 0, 0}, {1, 1, -1}, {-90, 0, 0}}},
    {"*.3ds", "3D Studio file.", "3DS", {{0, 0, 0}, {1, 1, 1}, {-90, 0, 0}}},
    {"*.dxf", "Data Exchange Format", "DXF", {{0, 0, 0}, {1, 1, 1}, {-90, 0, 0}}},
}};

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// An object handed to a list, which holds a reference of its own.
template <class T> T* Kept(T* object) {
    // Null passes through, so the result of a dynamic_cast that did not match can be handed in
    // directly.
    if (object != nullptr) object->AddRef();
    return object;
}

// Sets the caller's pointer to null as well, so that a second call on the same field does nothing.
template <class T> void ReleaseObject(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

// Frees a new entry when the scope ends without Keep: nothing of a failed add stays in the list.
class TEntryGuard {
public:
    TEntryGuard(std::function<void()> free) : Free_(std::move(free)) {}
    // Also runs while an exception unwinds the add, which is the case the guard is there for.
    ~TEntryGuard() {
        if (Free_) Free_();
    }
    void Keep() { Free_ = nullptr; }

private:
    std::function<void()> Free_;
};

int FilterOrDefault(int filter, std::int32_t preference) {
    // 255 stands for "use the preference". It is resolved when the object is loaded, while the
    // entry goes on holding 255.
    return filter == 255 ? preference : filter;
}

// The sprite takes the colour key with red in bits 16..23.
std::int32_t SwapRedAndBlue(std::int32_t color) {
    // Bits 8 to 15 and 24 to 31 stay, the two other bytes change places: 0x00112233 becomes
    // 0x00332211. The work is done unsigned so that the shifts do not involve a sign bit.
    const auto c = static_cast<std::uint32_t>(color);
    return static_cast<std::int32_t>((c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu));
}

// Matrices are indexed M[column][row]. The product applies b to a point first and a after it,
// which decides the order of the calls in BuildStandardTransformation.
Matrix4f Multiply(const Matrix4f& a, const Matrix4f& b) {
    Matrix4f m;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.M[k][row] * b.M[col][k];
            m.M[col][row] = sum;
        }
    return m;
}

// A rotation by Degrees about axis (0 X, 1 Y, 2 Z), column-major.
Matrix4f Rotation(float degrees, int axis) {
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // The two axes that turn, taken in cyclic order so that the direction of rotation is the same
    // for all three: for Z they are X and Y, and 90 degrees takes X to Y. The other elements keep
    // their default values, so a default Matrix4f has to be the identity.
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    Matrix4f m;
    m.M[i][i] = c;
    m.M[i][j] = s;
    m.M[j][i] = -s;
    m.M[j][j] = c;
    return m;
}

} // namespace

TResourceExtraInfo DefaultExtraInfo(int kind) {
    TResourceExtraInfo info = NewResourceExtraInfo(kind);
    // Only sprites get values of their own here: both filters follow the preferences, and mode 1
    // loads with a colour key, which is white. Other kinds stay as NewResourceExtraInfo makes
    // them.
    if (auto* sprite = std::get_if<TSpriteInfo>(&info)) {
        sprite->Setting1 = 255;
        sprite->Setting2 = 255;
        sprite->Mode = 1;
        sprite->Value = 0xFFFFFF;
    }
    return info;
}

// What an icon loads with: its own extra information, or the file type's default where it has none
// or information of the other kind (which is kept, so that the model saves it back unchanged).
TResourceExtraInfo LoadingInfo(const TResourceExtraInfo& stored, const R2DFileType& type) {
    return ResourceExtraInfoKind(stored) == type.ExtraInfoKind ? stored
                                                               : DefaultExtraInfo(type.ExtraInfoKind);
}

// The result includes the dot, and only the last one counts: "a.tar.gz" gives ".gz". A dot before
// the last slash belongs to a folder, so "data.v2/plan" has no extension.
std::string FileExtension(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return fileName.substr(dot);
}

// Whole extensions, not any part of a listed one: "x.p" would otherwise be a Portable Map Graphic
// and "drawing.ps" a Photoshop picture, kept under a type the file does not have.
bool FileTypeMatches(const std::string& extension, const char* patterns) {
    if (extension.empty()) return false;
    // The extension is brought into the form of the patterns: ".JPG" becomes "*.jpg", which then
    // equals the first piece of "*.jpg,*.jpeg,*.jpe,*.jfif".
    const std::string wanted = "*" + Lower(extension);
    std::string_view rest(patterns);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        if (Lower(std::string(rest.substr(0, comma))) == wanted) return true;
        // Without a further comma the rest becomes empty, which ends the loop after the last
        // pattern.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return false;
}

// Goes by the name alone and does not open the file. The first matching row wins; the result is
// its index plus 1, or 0 when none matches.
int Find2DFileType(const std::string& fileName) {
    const std::string extension = FileExtension(fileName);
    for (std::size_t row = 0; row < k2DFileTypes.size(); ++row)
        if (FileTypeMatches(extension, k2DFileTypes[row].Patterns)) return static_cast<int>(row) + 1;
    return 0;
}

namespace {

// Rows of k3DFileTypes.
constexpr int kVrmlFileType = 1, k3dsFileType = 2;

// The first Count bytes of the file, inflated when it is compressed with gzip (zlib hands a plain
// file on as it is); Compressed tells which. Empty when the file cannot be read.
std::string FirstBytes(const std::string& fileName, unsigned count, bool& compressed) {
    gzFile file = gzopen(fileName.c_str(), "rb");
    // Compressed is left untouched here, so the caller has to initialise it.
    if (file == nullptr) return {};
    std::string bytes(count, '\0');
    const int got = gzread(file, bytes.data(), count);
    // Has to be asked while the file is still open, as gzclose ends the handle.
    compressed = gzdirect(file) == 0;
    gzclose(file);
    // gzread gives fewer bytes at the end of a short file and -1 on an error. Cutting the string
    // to what was read keeps the zero filling out of the comparisons.
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

// The 3D row that the file's first bytes show, 0 when they show none. VRML97 allows gzip; a 3DS
// file begins with its main chunk (id 0x4D4D); DXF text has no fixed start.
int Content3DFileType(const std::string& fileName) {
    bool compressed = false;
    const std::string bytes = FirstBytes(fileName, 8, compressed);
    if (bytes.starts_with("#VRML V")) return kVrmlFileType;
    // The bytes "MM" are 0x4D 0x4D. Content that only shows them after inflating is not taken as
    // 3DS; the extension decides then.
    if (!compressed && bytes.starts_with("MM")) return k3dsFileType;
    return 0;
}

} // namespace

// The content goes before the name: a VRML file called "house.3ds" gets row 1. A file that cannot
// be read, or whose start shows nothing, falls back on its extension. No match gives -1 here, not
// 0 as in Find2DFileType.
int Find3DFileType(const std::string& fileName) {
    if (const int row = Content3DFileType(fileName)) return row;
    const std::string extension = FileExtension(fileName);
    for (std::size_t row = 0; row < k3DFileTypes.size(); ++row)
        if (FileTypeMatches(extension, k3DFileTypes[row].Patterns)) return static_cast<int>(row) + 1;
    return -1;
}

std::string Model3DExtension(int row) {
    // Row counts from 1. Row 0 wraps to a huge index, for which at() throws as it does for a row
    // past the end.
    const std::string_view first = k3DFileTypes.at(static_cast<std::size_t>(row) - 1).Patterns;
    // Drops the "*" of the first pattern: "*.wrl" gives ".wrl". Without a comma the length is far
    // too large, and substr cuts it at the end of the text.
    return std::string(first.substr(1, first.find(',') - 1));
}

Matrix4f BuildStandardTransformation(const TModelTransformation& t) {
    Matrix4f translation;
    translation.M[3][0] = t.Translation.X;
    translation.M[3][1] = t.Translation.Y;
    translation.M[3][2] = t.Translation.Z;
    Matrix4f scale;
    scale.M[0][0] = t.Scale.X;
    scale.M[1][1] = t.Scale.Y;
    scale.M[2][2] = t.Scale.Z;
    // Each factor is multiplied on the right, so a point meets them in reverse: rotation about Z,
    // then Y, then X, then the scale and last the translation. The translation is therefore
    // neither scaled nor turned, and another order would place the same nine values differently.
    Matrix4f m = Multiply(Matrix4f{}, translation);
    m = Multiply(m, scale);
    m = Multiply(m, Rotation(t.Rotation.X, 0));
    m = Multiply(m, Rotation(t.Rotation.Y, 1));
    return Multiply(m, Rotation(t.Rotation.Z, 2));
}

bool SameStandardTransformation(const TModelTransformation& a, const TModelTransformation& b) {
    return SameVector3f(a.Translation, b.Translation) && SameVector3f(a.Scale, b.Scale) &&
           SameVector3f(a.Rotation, b.Rotation);
}

Vector3f GetModelCentre(const IModel3D& model) {
    // BoundsPosition is the corner with the lowest coordinates, not the middle: position -1 with
    // size 4 has its centre at 1.
    const Vector3f p = model.BoundsPosition;
    const Vector3f size = model.BoundsSize;
    return {p.X + size.X / 2, p.Y + size.Y / 2, p.Z + size.Z / 2};
}

// Places the camera on the negative Y side of the model, level with its centre in X and Z.
// FieldOfView is in degrees and covers the height (Z); the width (X) gets that angle times aspect.
// Each distance is half the size divided by the tangent of half the angle.
Vector3f FitCameraToModel(const IModel3D& model, float fieldOfView, float nearPlane, float aspect) {
    const Vector3f centre = GetModelCentre(model);
    const Vector3f size = model.BoundsSize;
    const float toRadians = std::numbers::pi_v<float> / 180.0f;
    const float distX = (size.X / 2) / std::tan(fieldOfView * aspect / 2 * toRadians);
    const float distZ = (size.Z / 2) / std::tan(fieldOfView / 2 * toRadians);
    // The sizes must fit at the face nearest to the camera, half the depth before the centre: fitted
    // at the centre, a deep model's front would be cut off.
    const float front = size.Y / 2 + nearPlane;
    // The front term keeps the near plane from cutting into the model when the angle alone would
    // allow a closer camera. For a cube of size 2, an angle of 90, aspect 1 and near plane 1, both
    // fits give 1, plus half the depth 2; front is 2 as well, and the camera stands 1.2 * 2 = 2.4
    // before the centre.
    const float distance = std::max({std::max(distX, distZ) + size.Y / 2, front, nearPlane});
    return {centre.X, centre.Y - 1.2f * distance, centre.Z};
}

TPreviewSize PreviewSize(int width, int height) {
    // Small pictures keep their size. Others are scaled until the longer side is 100: 400 x 200
    // gives 100 x 50, and 200 x 400 gives 50 x 100.
    if (width <= 100 && height <= 100) return {width, height};
    if (height > width) return {static_cast<int>(std::lround(width / (height / 100.0))), 100};
    return {100, static_cast<int>(std::lround(height / (width / 100.0)))};
}

namespace {
TPreviewReader gPreviewReader = nullptr;
} // namespace

void InstallPreviewReader(TPreviewReader reader) {
    gPreviewReader = reader;
}

TBitmap ReadPreview(const std::string& fileName) {
    // Until a reader is installed, each preview is an empty bitmap.
    return gPreviewReader != nullptr ? gPreviewReader(fileName) : TBitmap{};
}

namespace {
// These are called only where the factory returned no object for a file. Each may stay null, and
// then the entry is added without a check.
TPictureFileChecks gPictureFileChecks;
TModelFileCheck gModelFileCheck = nullptr;
} // namespace

void InstallPictureFileChecks(const TPictureFileChecks& checks) {
    gPictureFileChecks = checks;
}

void InstallModelFileCheck(TModelFileCheck check) {
    gModelFileCheck = check;
}

namespace {

// The icon of Atom when Kind is the icons', else nullptr.
std::int32_t* IconOf(TAtom& atom, ResourceKind kind) {
    return kind == ResourceKind::Icons2D ? &atom.Icon : nullptr;
}

// Atom's id list of Kind; nullptr for icons and for an atom without one.
RResourceIDs* IdsOf(TAtom& atom, ResourceKind kind) {
    // Materials lie in the atom itself, the other lists in RareParts, so this test has to come
    // before the one for missing rare parts.
    if (kind == ResourceKind::Materials) return &atom.Materials;
    if (atom.RareParts == nullptr) return nullptr;
    switch (kind) {
    case ResourceKind::Models3D: return &atom.RareParts->Models3D;
    case ResourceKind::Textures: return &atom.RareParts->Textures;
    case ResourceKind::Sounds: return &atom.RareParts->Sounds;
    default: return nullptr;
    }
}

} // namespace

// Sets the atoms' references to a resource to 0, in the main, library and clip trees.
void ForgetResourceReferences(ResourceKind kind, std::int32_t id) {
    if (gSimulator == nullptr) return;
    const TAtomHandler& handler = gSimulator->Handler;
    for (TAtom* root : {handler.MainRoot, handler.LibraryRoot, handler.ClipRoot}) {
        // A tree may be absent, and a root that has a parent is not the top of a tree, so neither
        // is walked.
        if (root == nullptr || root->Parent != nullptr) continue;
        for (TAtom* atom = root; atom != nullptr; atom = NextInPreOrder(root, atom)) {
            if (std::int32_t* icon = IconOf(*atom, kind); icon != nullptr && *icon == id) *icon = 0;
            // The id is overwritten and not erased, so the ids behind it keep their positions in
            // the list.
            if (RResourceIDs* ids = IdsOf(*atom, kind)) std::replace(ids->begin(), ids->end(), id, 0);
        }
    }
}

// Looks in the main tree only and stops at the first atom that refers to the id; references from
// the library or the clip tree do not count.
bool ResourceInUse(ResourceKind kind, std::int32_t id) {
    TAtom* root = gSimulator != nullptr ? gSimulator->Handler.MainRoot : nullptr;
    for (TAtom* atom = root; atom != nullptr; atom = NextInPreOrder(root, atom)) {
        if (const std::int32_t* icon = IconOf(*atom, kind); icon != nullptr && *icon == id) return true;
        if (const RResourceIDs* ids = IdsOf(*atom, kind); ids != nullptr && std::ranges::find(*ids, id) != ids->end())
            return true;
    }
    return false;
}

// --- 2D icons ---

namespace {
// A new atom shows icon 1, whatever takes that id. A CAD drawing, a whole plan (the background of a
// CAD import), never takes it: added to a list without icons it would be the icon of the model, the
// library, every class and atom, and a saved model would load it at id 1 again.
constexpr int kDrawingRow = 4;
} // namespace

std::int32_t TIconList::AddIcon(const std::string& fileName, const std::string& name,
                                TResourceExtraInfo extraInfo, TAnimObject* object) {
    // The type is checked before the name, so a file with an unknown extension raises even when
    // the name is listed.
    const int row = Find2DFileType(fileName);
    if (row == 0) throw MMException("Cannot add 2D icon with extension '" + FileExtension(fileName) + "'.");
    // A name in the list is that resource, whatever file is named now.
    if (const std::int32_t existing = IndexOfName(name)) return existing;
    const R2DFileType& type = k2DFileTypes[static_cast<std::size_t>(row) - 1];
    R2DIcon icon;
    icon.FileType = row;
    icon.Name = name;
    icon.FileName = fileName;
    icon.VectorFlag = type.IsVector;
    icon.ExtraInfo = std::move(extraInfo);
    const std::int32_t id = TakeEntry(std::move(icon), row == kDrawingRow ? kDefaultAtomIcon + 1 : 1);
    // Set up as soon as the id exists and before Load, which can throw for a file or for an
    // unknown transparency mode.
    TEntryGuard guard([this, id] { FreeEntry(id); });
    Load(Entry(id), type, object);
    guard.Keep();
    return id;
}

std::int32_t AddDrawingIcon(T2DIcons& icons, const std::string& fileName, const std::string& name, float size,
                            std::uint8_t flag) {
    // A drawing already listed keeps its size and flag; the ones given now are not applied.
    if (const std::int32_t existing = icons.IndexOfName(name)) return existing;
    TVectorInfo info;
    info.Flag = flag;
    const std::int32_t id = icons.AddIcon(fileName, name, info);
    IVectorImage* picture = icons.Get(id)->VectorImage;
    if (picture == nullptr) return id; // no view made the picture: the icon keeps its natural size
    // Both sides are read before either is set, so the proportion comes from the natural size. The
    // longer side becomes size: 4 x 2 units with size 10 gives 10 x 5.
    const float w = picture->UnitWidth, h = picture->UnitHeight;
    // Without a positive width and height there is no proportion to keep, and the division below
    // needs them.
    if (w <= 0 || h <= 0) return id;
    if (w > h) {
        picture->SetUnitWidth(size);
        picture->SetUnitHeight(size * h / w);
    } else {
        picture->SetUnitHeight(size);
        picture->SetUnitWidth(size * w / h);
    }
    // The sizes reached are stored with the icon, since Load sets them again from this information
    // when the drawing is next loaded.
    icons.SetExtraInfo(id, TVectorInfo{picture->PixelWidth, picture->PixelHeight, picture->UnitWidth,
                                       picture->UnitHeight, flag});
    return id;
}

void TIconList::SetExtraInfo(std::int32_t id, TResourceExtraInfo extraInfo) {
    // Entry is asked only for an id that Get knows. The check comes before the old information is
    // disposed of, so a wrong id changes nothing.
    if (Get(id) == nullptr) throw MMException("Invalid resource index.");
    R2DIcon& icon = Entry(id);
    DisposeResourceExtraInfo(icon.ExtraInfo);
    icon.ExtraInfo = std::move(extraInfo);
}

void TIconList::ChangeIcon(std::int32_t id, const std::string& name, TAnimObject* object,
                           TResourceExtraInfo extraInfo) {
    // Comes first because it raises for an unknown id, before any reference is taken.
    SetExtraInfo(id, std::move(extraInfo));
    R2DIcon& icon = Entry(id);
    icon.Name = name;
    // The object is a sprite or a vector picture, and the cast that does not fit gives null. Both
    // new references are taken before the old ones are released, as object may be the one the icon
    // holds now.
    ISprite* sprite = Kept(dynamic_cast<ISprite*>(object));
    IVectorImage* vector = Kept(dynamic_cast<IVectorImage*>(object));
    ReleaseObject(icon.Sprite);
    ReleaseObject(icon.VectorImage);
    icon.Sprite = sprite;
    icon.VectorImage = vector;
}

void TIconList::Load(R2DIcon& icon, const R2DFileType& type, TAnimObject* object) {
    icon.Preview = Factory_.CreatePreviewBitmap(icon.FileName);
    // An object handed in counts as loaded already: the list only takes its reference and applies
    // none of the extra information.
    if (object != nullptr) {
        icon.Sprite = Kept(dynamic_cast<ISprite*>(object));
        icon.VectorImage = Kept(dynamic_cast<IVectorImage*>(object));
        return;
    }
    const std::string extension = FileExtension(icon.FileName);
    if (type.IsVector != 0) {
        icon.VectorImage = Factory_.CreateVectorImage(extension);
        if (icon.VectorImage == nullptr) {
            if (gPictureFileChecks.VectorImage != nullptr) gPictureFileChecks.VectorImage(icon.FileName);
            return;
        }
        // A named copy, because info refers into it until the end of the block. LoadingInfo gives
        // it the kind of the row, which the std::get below needs.
        const TResourceExtraInfo loading = LoadingInfo(icon.ExtraInfo, type);
        const auto& info = std::get<TVectorInfo>(loading);
        icon.VectorImage->SetMaxPixels(MetafileMaxPixels(gPreferences));
        icon.VectorImage->LoadFromFile(icon.FileName);
        // The sizes are set after loading, so that they replace the natural ones of the file; 0
        // means keep the natural size.
        if (info.I1 != 0) icon.VectorImage->SetPixelWidth(info.I1);
        if (info.I2 != 0) icon.VectorImage->SetPixelHeight(info.I2);
        if (info.F1 != 0) icon.VectorImage->SetUnitWidth(info.F1);
        if (info.F2 != 0) icon.VectorImage->SetUnitHeight(info.F2);
        icon.VectorImage->SetInvertBlackAndWhite(info.Flag != 0);
        return;
    }
    const TResourceExtraInfo loading = LoadingInfo(icon.ExtraInfo, type);
    const auto& info = std::get<TSpriteInfo>(loading);
    // Refused before a sprite is created, so the last branch below can only mean mode 2.
    if (info.Mode > 2) throw MMException("Unknown transparency type selected");
    const auto magFilter = static_cast<std::uint8_t>(FilterOrDefault(info.Setting1, gPreferences.DefMagFilter));
    const auto minFilter = static_cast<std::uint8_t>(FilterOrDefault(info.Setting2, gPreferences.DefMinFilter));
    icon.Sprite = Factory_.CreateSprite(extension);
    if (icon.Sprite == nullptr) {
        if (gPictureFileChecks.Sprite != nullptr) gPictureFileChecks.Sprite(icon.FileName, magFilter, minFilter, info);
        return;
    }
    icon.Sprite->SetMagFilter(magFilter);
    icon.Sprite->SetMinFilter(minFilter);
    // Mode 0 loads the picture as it is, mode 1 with Value as the colour key, mode 2 with the
    // alpha map from the second file that info names.
    if (info.Mode == 0)
        icon.Sprite->LoadFromFile(icon.FileName);
    else if (info.Mode == 1)
        icon.Sprite->LoadFromFileColorKey(icon.FileName, SwapRedAndBlue(info.Value));
    else
        icon.Sprite->LoadFromFileAlphaMap(icon.FileName, info.FileName);
}

void TIconList::ReleaseObjects(R2DIcon& icon) {
    DisposeResourceExtraInfo(icon.ExtraInfo);
    ReleaseObject(icon.Sprite);
    ReleaseObject(icon.VectorImage);
}

bool TIconList::HoldsObject(const R2DIcon& icon, const void* object) const {
    // Compares plain addresses, so the caller has to pass the object as ISprite or IVectorImage:
    // another base of the same object can have another address.
    return object == icon.Sprite || object == icon.VectorImage;
}

// --- Textures ---

std::int32_t TTextureList::AddTexture(const std::string& fileName, const std::string& name, int width,
                                      int height, int magFilter, int minFilter, ITexture* object) {
    const int row = Find2DFileType(fileName);
    const std::string extension = FileExtension(fileName);
    if (row == 0) throw MMException("Cannot add 2D icon with extension " + extension);
    // Textures need pixels, so the vector rows, metafiles and DXF, are refused although
    // Find2DFileType knows them.
    if (k2DFileTypes[static_cast<std::size_t>(row) - 1].IsVector != 0)
        throw MMException("Cannot create texture of vector based image with extension " + extension);
    // A name in the list is that resource, whatever file is named now.
    if (const std::int32_t existing = IndexOfName(name)) return existing;
    RTexture record;
    record.FileType = row;
    record.Name = name;
    record.FileName = fileName;
    record.Width = width;
    record.Height = height;
    // The entry keeps the filters as given, 255 included, while the object gets the resolved ones
    // below.
    record.MagFilter = static_cast<std::uint8_t>(magFilter);
    record.MinFilter = static_cast<std::uint8_t>(minFilter);
    const std::int32_t id = TakeEntry(std::move(record));
    TEntryGuard guard([this, id] { FreeEntry(id); });
    RTexture& texture = Entry(id);
    texture.Preview = Factory_.CreatePreviewBitmap(fileName);
    texture.Texture = object != nullptr ? Kept(object) : Factory_.CreateTexture(FileExtension(fileName));
    const auto mag = static_cast<std::uint8_t>(FilterOrDefault(magFilter, gPreferences.DefMagFilter3D));
    const auto min = static_cast<std::uint8_t>(FilterOrDefault(minFilter, gPreferences.DefMinFilter3D));
    if (texture.Texture == nullptr && gPictureFileChecks.Texture != nullptr)
        gPictureFileChecks.Texture(fileName, mag, min, width, height);
    if (texture.Texture != nullptr) {
        // Only an object made here is set up and loaded; one handed in is taken as it stands.
        if (object == nullptr) {
            texture.Texture->SetMagFilter(mag);
            texture.Texture->SetMinFilter(min);
            texture.Texture->LoadFromFile(fileName, width, height);
        }
        // The entry takes the object's real size in place of the one asked for, which may be 0 x
        // 0, as from GetIconTexture.
        texture.Width = texture.Texture->Width;
        texture.Height = texture.Texture->Height;
    }
    guard.Keep();
    return id;
}

void TTextureList::ChangeTexture(std::int32_t id, int width, int height, std::uint8_t magFilter,
                                 std::uint8_t minFilter, ITexture* object) {
    if (Get(id) == nullptr) throw MMException("Invalid resource index.");
    RTexture& texture = Entry(id);
    // The values are only recorded. They are not passed on to the object, so the caller hands in
    // one that already has them.
    texture.Width = width;
    texture.Height = height;
    texture.MagFilter = magFilter;
    texture.MinFilter = minFilter;
    // Kept before the old texture is released, since both may be the same object.
    ITexture* kept = Kept(object);
    ReleaseObject(texture.Texture);
    texture.Texture = kept;
}

void TTextureList::ReleaseObjects(RTexture& texture) {
    ReleaseObject(texture.Texture);
}

bool TTextureList::HoldsObject(const RTexture& texture, const void* object) const {
    return object == texture.Texture;
}

// --- Materials ---

std::int32_t TMaterialList::AddMaterial(const std::string& name, const TMaterialSettings& settings,
                                        IMaterial* object) {
    if (const std::int32_t existing = IndexOfName(name)) return existing;
    const std::int32_t id = TakeEntry(RMaterial{name, nullptr, settings, {}});
    TEntryGuard guard([this, id] { FreeEntry(id); });
    RMaterial& record = Entry(id);
    record.Material = object != nullptr ? Kept(object) : Factory_.CreateMaterial();
    // A material handed in already carries its own values, so the settings are then only stored in
    // the entry; one from the factory gets them here.
    if (IMaterial* m = record.Material; m != nullptr && object == nullptr) {
        m->SetDiffuse(settings.Diffuse);
        m->SetEmission(settings.Emission);
        m->SetAmbient(settings.Ambient);
        m->SetSpecular(settings.Specular);
        m->SetShininess(settings.Shininess);
        m->SetTransparency(settings.Transparency);
        m->SetShadeModel(settings.Smooth);
        // WireFrame and TwoSided are negated, the reverse of MaterialSettingsOf, so that settings
        // read from one material build an equal one.
        m->SetSolid(!settings.WireFrame);
        m->SetCullingEnabled(true);
        m->SetCullFaces(!settings.TwoSided);
        m->SetCullBack(true);
        // The texture is looked up by its id at this moment, so it has to be in the texture list
        // before the material is added. An id the list does not know leaves the material without
        // one.
        if (const RTexture* texture = Textures_.Get(settings.TextureId); texture != nullptr)
            m->SetTexture(texture->Texture);
    }
    // Done last, after the values are set, and for handed-in and new objects alike; StoreMaterial
    // locks the objects it puts into an entry in the same way.
    if (record.Material != nullptr) record.Material->Lock();
    guard.Keep();
    return id;
}

void TMaterialList::ReleaseObjects(RMaterial& material) {
    ReleaseObject(material.Material);
}

bool TMaterialList::HoldsObject(const RMaterial& material, const void* object) const {
    return object == material.Material;
}

// --- 3D models ---

std::int32_t TModelList::AddModel(const std::string& fileName, const std::string& name,
                                  const std::optional<TModelTransformation>& transformation,
                                  IModel3D* object) {
    // May open the file, as the content is looked at before the extension.
    const int row = Find3DFileType(fileName);
    if (row < 0) throw MMException("Cannot add 3D model with extension '" + FileExtension(fileName) + "'.");
    // A name in the list is that resource, whatever file is named now.
    if (const std::int32_t existing = IndexOfName(name)) return existing;
    R3DModel record;
    record.Name = name;
    record.FileName = fileName;
    record.FileType = row;
    // The row's default is written into the entry when none is given, so the entry always shows
    // the transformation it was added with.
    record.Transformation =
        transformation.value_or(k3DFileTypes[static_cast<std::size_t>(row) - 1].DefaultTransformation);
    const std::int32_t id = TakeEntry(std::move(record));
    TEntryGuard guard([this, id] { FreeEntry(id); });
    R3DModel& model = Entry(id);
    // For a model handed in, the transformation is recorded but not applied, and the file is not
    // loaded.
    if (object != nullptr) {
        model.Model = Kept(object);
        guard.Keep();
        return id;
    }
    // Uses the extension of the row and not the one of the file: VRML content in a file called
    // "house.3ds" is created as ".wrl".
    model.Model = Factory_.CreateModel3D(Model3DExtension(row));
    if (model.Model != nullptr)
        model.Model->LoadFromFile(fileName, BuildStandardTransformation(model.Transformation));
    else if (gModelFileCheck != nullptr)
        gModelFileCheck(fileName);
    guard.Keep();
    return id;
}

void TModelList::ReleaseObjects(R3DModel& model) {
    ReleaseObject(model.Model);
}

bool TModelList::HoldsObject(const R3DModel& model, const void* object) const {
    return object == model.Model;
}

// --- Icon textures ---

std::int32_t GetIconTexture(TIconList& icons, TTextures& textures, std::int32_t iconId) {
    const R2DIcon* icon = icons.Get(iconId);
    if (icon == nullptr) return 0;
    // The id found on an earlier call is used again without a search.
    if (icon->TextureId != 0) return icon->TextureId;
    // A texture that already has the icon's name is shared. Otherwise one is made from the icon's
    // file, which raises for an icon with a vector file.
    std::int32_t texture = textures.IndexOfName(icon->Name);
    if (texture == 0)
        texture = textures.AddTexture(icon->FileName, icon->Name, 0, 0, gPreferences.DefMagFilter3D,
                                      gPreferences.DefMinFilter3D);
    // Remembered in the icon, so that the next call returns at the test above.
    icons.SetTextureId(iconId, texture);
    return texture;
}

} // namespace kq
