#pragma once
// The texture fonts that the text built-ins draw with, found or made once per window: gTextureFonts
// is asked first, then the fonts recorded for the drawing window (gWindowFonts), and only then is a
// new font made and recorded.

#include <cstdint>
#include <string>

namespace kq {

struct TFontRequest {
    std::string Face;
    int Height = 0; // pixels; negative asks for the character height
    bool Bold = false;
    double Size = 0;            // the size the script gave, which tells the recorded fonts apart
    std::int32_t WindowKey = 0; // the drawing view's window
    bool CompareBold = true;    // whether a recorded font must have the same weight
};

// The font id; 0 without texture fonts.
int CachedTextureFont(const TFontRequest& request);

} // namespace kq
