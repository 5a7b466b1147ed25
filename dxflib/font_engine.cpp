#include "dxflib/font_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <numbers>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <strings.h>
#include <tuple>
#include <utility>
#include <vector>

namespace kq::kelvacad {

namespace {

// Larger glyphs would only cost memory: a text this tall fills any preview.
constexpr double kMaxEmPixels = 2000;

// The code points of a UTF-8 text; a broken sequence gives U+FFFD.
std::vector<char32_t> CodePoints(const std::string& text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (lead >= 0x80 && (lead < 0xC2 || i + length > text.size())) {
            points.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(cp);
        i += length;
    }
    return points;
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

} // namespace

struct TFontEngine::TState {
    // FreeType's library and faces, and fontconfig's configuration, serve one caller at a time.
    std::mutex Lock;
    FT_Library Library = nullptr;
    // A configuration of our own: the host's fontconfig state stays untouched.
    FcConfig* Config = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> Faces;
    // The font files added, each as often as it was added, and the face names given to them.
    std::multiset<std::string> Added;
    std::map<std::string, std::string> Aliases; // lower-case face name -> file
    // Faces by request (face name, bold, italic): fontconfig is asked once each.
    std::map<std::tuple<std::string, bool, bool>, FT_Face> Matches;

    // The face of the best match for Request, sized; nullptr when none.
    FT_Face Open(const TFontRequest& request) {
        const auto key = std::make_tuple(request.Face, request.Bold, request.Italic);
        auto known = Matches.find(key);
        if (known == Matches.end()) known = Matches.emplace(key, Match(request)).first;
        FT_Face face = known->second;
        if (!face) return nullptr;
        // Not a number counts as the smallest size, and is never converted.
        const double pixels = request.EmPixels >= 1 ? std::min(std::round(request.EmPixels), kMaxEmPixels) : 1.0;
        const auto em = static_cast<FT_UInt>(pixels);
        if (FT_Set_Pixel_Sizes(face, 0, em) != 0) return nullptr;
        return face;
    }

    FT_Face Match(const TFontRequest& request) {
        const auto alias = Aliases.find(LowerAscii(request.Face));
        if (alias != Aliases.end()) return Face(alias->second, 0);
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.Face.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, request.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, request.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(Config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(Config, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        FT_Face face = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            face = Face(reinterpret_cast<const char*>(file), index);
        }
        FcPatternDestroy(match);
        return face;
    }

    // The opened face of a font file, opened once; nullptr when FreeType cannot read it.
    FT_Face Face(const std::string& file, int index) {
        const auto key = std::make_pair(file, index);
        auto found = Faces.find(key);
        if (found == Faces.end()) {
            FT_Face opened = nullptr;
            if (FT_New_Face(Library, file.c_str(), index, &opened) != 0) return nullptr;
            found = Faces.emplace(key, opened).first;
        }
        return found->second;
    }
};

TFontEngine& TFontEngine::Instance() {
    static TFontEngine engine;
    return engine;
}

TFontEngine::TFontEngine() : State_(new TState) {
    State_->Config = FcInitLoadConfigAndFonts();
    FT_Init_FreeType(&State_->Library);
}

TFontEngine::~TFontEngine() {
    for (auto& [key, face] : State_->Faces) FT_Done_Face(face);
    FT_Done_FreeType(State_->Library);
    if (State_->Config) FcConfigDestroy(State_->Config);
    delete State_;
}

bool TFontEngine::FaceInstalled(const std::string& face) {
    const std::lock_guard lock(State_->Lock);
    if (face.empty()) return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcConfigSubstitute(State_->Config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(State_->Config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    bool same = false;
    FcChar8* family = nullptr;
    for (int i = 0; !same && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        same = strcasecmp(reinterpret_cast<const char*>(family), face.c_str()) == 0;
    FcPatternDestroy(match);
    // Metric-compatible substitutes ("Arial" served by Liberation Sans) count as installed.
    return same || face == "Arial" || face == "Times New Roman" || face == "Courier New";
}

bool TFontEngine::AddFontFile(const std::string& path, const std::string& face) {
    const std::lock_guard lock(State_->Lock);
    State_->Matches.clear(); // a new face may now answer an earlier request
    if (FcConfigAppFontAddFile(State_->Config, reinterpret_cast<const FcChar8*>(path.c_str())) != FcTrue) return false;
    State_->Added.insert(path);
    State_->Aliases[LowerAscii(face)] = path;
    return true;
}

void TFontEngine::RemoveFontFile(const std::string& path) {
    const std::lock_guard lock(State_->Lock);
    const auto found = State_->Added.find(path);
    if (found == State_->Added.end()) return;
    State_->Added.erase(found);
    if (State_->Added.count(path) != 0) return; // another style still uses it
    std::erase_if(State_->Aliases, [&](const auto& alias) { return alias.second == path; });
    // fontconfig drops application fonts only all at once: the others are added again.
    FcConfigAppFontClear(State_->Config);
    for (const std::string& other : std::set<std::string>(State_->Added.begin(), State_->Added.end()))
        FcConfigAppFontAddFile(State_->Config, reinterpret_cast<const FcChar8*>(other.c_str()));
    State_->Matches.clear();
}

bool TFontEngine::Measure(const TFontRequest& request, const std::string& text, TTextMetrics& metrics) {
    const std::lock_guard lock(State_->Lock);
    FT_Face face = State_->Open(request);
    if (!face) return false;
    FT_Set_Transform(face, nullptr, nullptr);
    metrics = TTextMetrics();
    metrics.Ascent = face->size->metrics.ascender / 64.0;
    metrics.Descent = -face->size->metrics.descender / 64.0;
    metrics.LineGap = std::max(0.0, face->size->metrics.height / 64.0 - metrics.Ascent - metrics.Descent);
    const std::vector<char32_t> points = CodePoints(text);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (FT_Load_Char(face, points[i], FT_LOAD_DEFAULT) != 0) continue;
        const FT_Glyph_Metrics& g = face->glyph->metrics;
        metrics.Width += face->glyph->advance.x / 64.0;
        if (i == 0) metrics.LeftBearing = g.horiBearingX / 64.0;
        if (i + 1 == points.size()) metrics.RightBearing = (g.horiAdvance - g.horiBearingX - g.width) / 64.0;
    }
    return true;
}

namespace {

// Pen positions further out than this lie outside every picture; clamping them keeps the pixel
// arithmetic inside 32 bits.
constexpr double kFarOutside = 1 << 28;

double ClampPen(double value) { return std::isfinite(value) ? std::clamp(value, -kFarOutside, kFarOutside) : kFarOutside; }

// The picture and the glyph origin for the span callback of FreeType's rasteriser.
struct TSpanTarget {
    std::int64_t OriginX, OriginY;
    const std::function<void(std::int32_t, std::int32_t)>* Plot;
};

// Spans come in the outline's coordinates, y upwards from the origin; a pixel is set from half coverage.
void PlotSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto& target = *static_cast<const TSpanTarget*>(user);
    const auto row = static_cast<std::int32_t>(target.OriginY - y - 1);
    for (int i = 0; i < count; ++i) {
        if (spans[i].coverage < 128) continue;
        for (int k = 0; k < spans[i].len; ++k) (*target.Plot)(static_cast<std::int32_t>(target.OriginX + spans[i].x + k), row);
    }
}

// Rasterises the loaded outline of Glyph with its origin at pixel (OriginX, OriginY), clipped to
// the picture: only the part inside is ever scanned.
void RenderClipped(FT_Library library, FT_GlyphSlot glyph, std::int64_t originX, std::int64_t originY,
                   std::int32_t width, std::int32_t height, const std::function<void(std::int32_t, std::int32_t)>& plot) {
    FT_BBox box;
    FT_Outline_Get_CBox(&glyph->outline, &box);
    // The picture in the outline's whole pixels (y upwards).
    const std::int64_t left = -originX, right = width - originX, bottom = originY - height, top = originY;
    if (box.xMax / 64 + 1 < left || box.xMin / 64 - 1 > right || box.yMax / 64 + 1 < bottom || box.yMin / 64 - 1 > top)
        return;
    TSpanTarget target{originX, originY, &plot};
    FT_Raster_Params params{};
    params.source = &glyph->outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = PlotSpans;
    params.user = &target;
    params.clip_box = {static_cast<FT_Pos>(left), static_cast<FT_Pos>(bottom), static_cast<FT_Pos>(right),
                       static_cast<FT_Pos>(top)};
    FT_Outline_Render(library, &glyph->outline, &params);
}

} // namespace

void TFontEngine::Render(const TFontRequest& request, const std::string& text, double x, double y, std::int32_t width,
                         std::int32_t height, const std::function<void(std::int32_t, std::int32_t)>& plot) {
    const std::lock_guard lock(State_->Lock);
    FT_Face face = State_->Open(request);
    if (!face || width <= 0 || height <= 0) return;
    const auto inside = [&](std::int32_t px, std::int32_t py) {
        if (px >= 0 && px < width && py >= 0 && py < height) plot(px, py);
    };
    const double angle = std::isfinite(request.Rotation) ? request.Rotation * std::numbers::pi / 180 : 0.0;
    const double c = std::cos(angle), s = std::sin(angle);
    FT_Matrix matrix{static_cast<FT_Fixed>(c * 0x10000), static_cast<FT_Fixed>(-s * 0x10000),
                     static_cast<FT_Fixed>(s * 0x10000), static_cast<FT_Fixed>(c * 0x10000)};
    if (request.Italic) matrix.xy += static_cast<FT_Fixed>(0.2 * 0x10000 * c);
    FT_Set_Transform(face, &matrix, nullptr);
    const double ascent = face->size->metrics.ascender / 64.0;
    x = ClampPen(x), y = ClampPen(y);
    // The baseline starts one ascent below the top-left corner, along the turned down direction.
    double penX = x + s * ascent, penY = y + c * ascent;
    for (char32_t cp : CodePoints(text)) {
        if (FT_Load_Char(face, cp, FT_LOAD_NO_BITMAP) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        const auto originX = static_cast<std::int64_t>(std::lround(penX)), originY = static_cast<std::int64_t>(std::lround(penY));
        if (glyph->format == FT_GLYPH_FORMAT_OUTLINE) RenderClipped(State_->Library, glyph, originX, originY, width, height, inside);
        penX = ClampPen(penX + glyph->advance.x / 64.0);
        penY = ClampPen(penY - glyph->advance.y / 64.0);
    }
    FT_Set_Transform(face, nullptr, nullptr);
    if (request.Underline) {
        const double length = std::min(std::hypot(penX - (x + s * ascent), penY - (y + c * ascent)), 4.0 * kFarOutside);
        // Only the stretch of the line that can cross the picture is walked.
        const double startX = x + s * (ascent + 1), startY = y + c * (ascent + 1);
        const double reach = std::hypot(static_cast<double>(width), static_cast<double>(height));
        const double nearest = c * (width / 2.0 - startX) - s * (height / 2.0 - startY);
        const double from = std::max(0.0, nearest - reach), to = std::min(length, nearest + reach);
        for (double t = from; t < to; t += 0.5)
            inside(static_cast<std::int32_t>(std::lround(startX + c * t)), static_cast<std::int32_t>(std::lround(startY - s * t)));
    }
}

} // namespace kq::kelvacad
