/*
 * Builds DXF drawings as text in memory and records what a loaded drawing paints, so that a test
 * can go from group pairs to checked output without a reference image. The pairs are put together
 * section by section, turned into lines and handed to the loader by the test. The drawing then
 * paints on the recording device, which keeps the current font and position as state and copies
 * them into each text it records. Tests that need files on disk write them to a temporary folder
 * that lives as long as its object.
 */
#pragma once
// Helpers of the DXF tests: drawings written as text, a temporary folder and a paint device that
// records what the entities draw.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "importers/dxf/dxf_model.h"

namespace kq::dxf::test {

// Pairs "code", "value" as DXF lines with CR LF (or LF only) line ends.
inline std::string DxfText(const std::vector<std::pair<std::string, std::string>>& pairs, bool crlf = true) {
    std::string text;
    const char* end = crlf ? "\r\n" : "\n";
    // Both halves of a pair get a line of their own: {"0", "EOF"} becomes "0", line end, "EOF",
    // line end. No pairs give an empty text.
    for (const auto& [code, value] : pairs) text += code + end + value + end;
    return text;
}

// A drawing with a layer table (layer "0" and "L1"), a STANDARD style, the given header pairs and
// the given entity pairs.
inline std::string Drawing(const std::vector<std::pair<std::string, std::string>>& entities,
                           const std::vector<std::pair<std::string, std::string>>& header = {},
                           const std::vector<std::pair<std::string, std::string>>& blocks = {}) {
    // The HEADER section is opened here and stays open until the first pair of the tables below,
    // so the caller's header pairs must not bring section pairs of their own.
    std::vector<std::pair<std::string, std::string>> pairs = {{"0", "SECTION"}, {"2", "HEADER"}};
    pairs.insert(pairs.end(), header.begin(), header.end());
    // The leading ENDSEC closes HEADER and the last one closes TABLES. Layer L1 has colour number
    // 1 and layer 0 has 7, which tests of colours depend on.
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"0", "ENDSEC"},   {"0", "SECTION"}, {"2", "TABLES"},    {"0", "TABLE"},  {"2", "LAYER"},
        {"0", "LAYER"},    {"2", "0"},       {"70", "0"},        {"62", "7"},     {"6", "CONTINUOUS"},
        {"0", "LAYER"},    {"2", "L1"},      {"70", "0"},        {"62", "1"},     {"6", "CONTINUOUS"},
        {"0", "ENDTAB"},   {"0", "TABLE"},   {"2", "STYLE"},     {"0", "STYLE"},  {"2", "STANDARD"},
        {"70", "0"},       {"40", "0"},      {"41", "1"},        {"50", "0"},     {"71", "0"},
        {"42", "2.5"},     {"3", "txt"},     {"4", ""},          {"5", "11"},     {"0", "ENDTAB"},
        {"0", "ENDSEC"}};
    pairs.insert(pairs.end(), tables.begin(), tables.end());
    pairs.insert(pairs.end(), {{"0", "SECTION"}, {"2", "BLOCKS"}});
    // The section pairs around the blocks come from here, while BLOCK and ENDBLK have to be among
    // the caller's pairs.
    pairs.insert(pairs.end(), blocks.begin(), blocks.end());
    pairs.insert(pairs.end(), {{"0", "ENDSEC"}, {"0", "SECTION"}, {"2", "ENTITIES"}});
    pairs.insert(pairs.end(), entities.begin(), entities.end());
    pairs.insert(pairs.end(), {{"0", "ENDSEC"}, {"0", "EOF"}});
    return DxfText(pairs);
}

// The extents header of a view window from (0, 0) to (W, H).
inline std::vector<std::pair<std::string, std::string>> Extents(const std::string& w, const std::string& h) {
    // Width and height are texts, not numbers, so they reach the drawing exactly as the test
    // spells them.
    return {{"9", "$EXTMIN"}, {"10", "0"}, {"20", "0"}, {"30", "0"},
            {"9", "$EXTMAX"}, {"10", w},   {"20", h},   {"30", "0"}};
}

// Extents headers as real writers leave them, none of which makes a view window.
struct TBadExtents {
    const char* Form;
    std::vector<std::pair<std::string, std::string>> Header;
};

inline std::vector<TBadExtents> BadExtents() {
    // A null z leaves group 30 out altogether, which makes a point of two coordinates instead of
    // one with z = 0.
    auto point = [](const char* name, const char* x, const char* y, const char* z) {
        std::vector<std::pair<std::string, std::string>> pairs = {{"9", name}, {"10", x}, {"20", y}};
        if (z) pairs.push_back({"30", z});
        return pairs;
    };
    // The first list is taken by value, so it can be extended and returned while the pairs keep
    // their order.
    auto both = [](std::vector<std::pair<std::string, std::string>> a,
                   const std::vector<std::pair<std::string, std::string>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The inverted form has its minimum (90, 60) above its maximum (10, 20). The 2D form has the
    // corners of the frame drawn below and lacks just the z of $EXTMIN.
    return {{"missing", {}},
            {"no $EXTMIN", point("$EXTMAX", "90", "60", "0")},
            {"zero width", Extents("0", "0")},
            {"inverted", both(point("$EXTMIN", "90", "60", "0"), point("$EXTMAX", "10", "20", "0"))},
            {"empty marker", both(point("$EXTMIN", "1e20", "1e20", "1e20"), point("$EXTMAX", "-1e20", "-1e20", "-1e20"))},
            {"2D $EXTMIN", both(point("$EXTMIN", "10", "20", nullptr), point("$EXTMAX", "90", "60", "0"))}};
}

// What the drawings with bad extents draw: a red frame on layer L1 from (10, 20) to (90, 60) and
// a black diagonal on layer 0.
inline std::vector<std::pair<std::string, std::string>> FrameFrom10x20To90x60() {
    std::vector<std::pair<std::string, std::string>> pairs;
    const char* corners[][2] = {{"10", "20"}, {"90", "20"}, {"90", "60"}, {"10", "60"}};
    // The index wraps at 4, so the last line runs from (10, 60) back to (10, 20) and closes the
    // frame.
    for (int i = 0; i < 4; ++i)
        pairs.insert(pairs.end(), {{"0", "LINE"}, {"8", "L1"}, {"10", corners[i][0]}, {"20", corners[i][1]},
                                   {"11", corners[(i + 1) % 4][0]}, {"21", corners[(i + 1) % 4][1]}});
    pairs.insert(pairs.end(), {{"0", "LINE"}, {"8", "0"}, {"10", "10"}, {"20", "20"}, {"11", "90"}, {"21", "60"}});
    return pairs;
}

// A folder of its own for one test. The constructor creates it and the destructor removes it with
// its content, so paths returned by Write are valid only while the object lives.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X in place with characters that make the name unique, so it
        // needs a writable buffer and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "kqdxfXXXXXX").string();
        Path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With an error code remove_all reports a failure there instead of throwing a filesystem
        // error, which would end the program if it left a destructor.
        std::error_code error;
        std::filesystem::remove_all(Path, error);
    }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = (std::filesystem::path(Path) / name).string();
        // Binary mode keeps the CR LF line ends as given. The stream is a temporary that is closed
        // at the end of this statement, so the bytes are written before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::filesystem::path Path;
};

// Filled by position in DrawLine, so the order of the fields has to match the braces there.
struct TRecordedLine {
    TVec3 From, To;
    std::int32_t Colour;
    float FromWidth, ToWidth;
};

// Records lines, points, quads and texts; the text extent of a text is its length × the height.
class RecordingDevice : public IDxfPaintDevice {
public:
    void PushMatrix() override { Calls.push_back("push"); }
    // The numbers are written by std::to_string with six decimals, so a test has to look for texts
    // such as "rotate 360.000000". Positions recorded elsewhere are not changed by these calls.
    void Translate(float x, float y, float z) override {
        Calls.push_back("translate " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    }
    void Rotate(float degrees, float, float, float) override { Calls.push_back("rotate " + std::to_string(degrees)); }
    void Scale(float, float, float) override { Calls.push_back("scale"); }
    void PopMatrix() override { Calls.push_back("pop"); }
    void SelectFont(const TDxfTextStyle*, const std::string& face, float height, bool bold) override {
        // The font stays set until the next call, as the measuring and drawing calls below do not
        // name one.
        Face = face, Height = height, Bold = bold;
    }
    void SetTextPosition(const TVec3& point) override { Position = point; }
    void GetTextExtent(const std::string& text, float& width, float& height) override {
        // The size counts bytes, not characters: "ABCD" at height 2 is 8 wide, and a degree sign
        // in UTF-8 counts as two.
        width = static_cast<float>(text.size()) * Height;
        height = Height;
    }
    void DrawText(const std::string& text, std::int32_t colour, float oblique, float rotation, float, float,
                  bool) override {
        // Takes a copy of the font and position set last, so both have to be set before the text
        // is drawn. The fields follow the order of TText.
        Texts.push_back({text, Face, Height, Bold, colour, oblique, rotation, Position});
    }
    void FillQuad(const TVec3& a, const TVec3& b, const TVec3& c, const TVec3& d, std::int32_t) override {
        Quads.push_back({a, b, c, d});
    }
    // Strips are dropped, so a test cannot see them on this device.
    void FillStrip(const TVec3*, int, std::int32_t) override {}
    void DrawLine(const TVec3& from, const TVec3& to, std::int32_t colour, float fromWidth, float toWidth,
                  TDxfLineType*) override {
        Lines.push_back({from, to, colour, fromWidth, toWidth});
    }
    void DrawPoint(const TVec3& point, std::int32_t) override { Points.push_back(point); }

    struct TText {
        std::string Text, Face;
        float Height;
        bool Bold;
        std::int32_t Colour;
        float Oblique, Rotation;
        TVec3 Position;
    };
    std::vector<std::string> Calls;
    std::vector<TRecordedLine> Lines;
    std::vector<TVec3> Points;
    std::vector<std::vector<TVec3>> Quads;
    std::vector<TText> Texts;
    std::string Face;
    float Height = 0;
    bool Bold = false;
    TVec3 Position;
};

} // namespace kq::dxf::test
