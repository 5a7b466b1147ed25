#pragma once
// Text for the converter library: faces found through fontconfig, font files added for the
// running program, and glyphs measured and rasterised by FreeType at 96 dots per inch.

#include <cstdint>
#include <functional>
#include <string>

namespace kq::kelvacad {

inline constexpr double kDotsPerInch = 96;

struct TFontRequest {
    std::string Face;
    double EmPixels = 1;    // the character height in pixels
    double Rotation = 0;    // degrees, counter-clockwise on the screen
    bool Bold = false, Italic = false, Underline = false;
};

struct TTextMetrics {
    double Width = 0;    // the advance of the whole text
    double Ascent = 0, Descent = 0, LineGap = 0;
    double LeftBearing = 0;  // of the first character
    double RightBearing = 0; // of the last character
};

// One engine serves every drawing of the library: each call takes its lock, so that drawings painted
// on several threads at once take turns at FreeType and fontconfig. Render's Plot runs under that
// lock and must not call the engine.
class TFontEngine {
public:
    static TFontEngine& Instance();
    // Whether fontconfig reports Face back as an installed family (case ignored).
    bool FaceInstalled(const std::string& face);
    // Makes a font file usable by its family name and by Face for the running program, until it
    // is removed.
    bool AddFontFile(const std::string& path, const std::string& face);
    void RemoveFontFile(const std::string& path);
    // False when no font serves the request.
    bool Measure(const TFontRequest& request, const std::string& text, TTextMetrics& metrics);
    // Runs Plot for every pixel the text covers inside the picture [0, Width) × [0, Height), its
    // unturned top-left corner at (X, Y). Glyphs are clipped to the picture before they are
    // rasterised, and glyphs wholly outside it are not rasterised at all.
    void Render(const TFontRequest& request, const std::string& text, double x, double y, std::int32_t width,
                std::int32_t height, const std::function<void(std::int32_t, std::int32_t)>& plot);

    TFontEngine(const TFontEngine&) = delete;
    TFontEngine& operator=(const TFontEngine&) = delete;

private:
    TFontEngine();
    ~TFontEngine();
    struct TState;
    TState* State_;
};

} // namespace kq::kelvacad
