#include "importers/dxf/dxf_styles.h"

#include <algorithm>
#include <filesystem>

namespace kq::dxf {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

// The ".ttf" file name a primary font value stands for.
std::string FontFileName(const std::string& primary) {
    const std::string lower = Lower(primary);
    const std::size_t dot = lower.find('.');
    if (dot == std::string::npos) return lower + ".ttf";
    const std::string extension = primary.substr(dot + 1);
    if (extension == "fnt" || extension == "ttf" || extension == "fot" || extension == "fon") return lower;
    return lower.substr(0, dot) + ".ttf";
}

// The first "*.ttf" file of Folder whose lower-case name is Name; empty when none. The extension
// is compared ignoring case as well, so that font folders copied from Windows, where "*.ttf" also
// lists "ROMANS.TTF", serve the same files.
std::string FindFontFile(const std::string& folder, const std::string& name) {
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) return {};
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (Lower(entry.path().extension().string()) == ".ttf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        if (Lower(file.filename().string()) == name) return file.string();
    return {};
}

} // namespace

TDxfTextStyle::~TDxfTextStyle() {
    if (!AddedFontPath.empty() && Owner->RemoveFont) Owner->RemoveFont(AddedFontPath);
}

void TDxfTextStyle::ResolveFont() {
    if (Owner->FontExists && !PrimaryFont.empty() && Owner->FontExists(PrimaryFont)) {
        FaceName = PrimaryFont;
        return;
    }
    const std::string path = FindFontFile(Owner->FontFolder, FontFileName(PrimaryFont));
    if (path.empty()) return;
    if (Owner->AddFont && Owner->AddFont(path, PrimaryFont)) {
        AddedFontPath = path;
        FaceName = PrimaryFont;
    }
}

// Made rather than refusing the drawing with code 8: writers of plain drawings leave the STYLE
// table out, and a text then needs no more than the standard font.
TDxfTextStyle* DxfStyleOfText(TDxf& drawing, const std::string& name) {
    if (TDxfTextStyle* style = drawing.FindTextStyle(name)) return style;
    auto style = std::make_unique<TDxfTextStyle>(&drawing, true);
    style->Name = "STANDARD";
    style->WidthFactor = 1;
    style->PrimaryFont = "txt";
    style->ResolveFont();
    drawing.TextStyles.push_back(std::move(style));
    return drawing.TextStyles.back().get();
}

void BuildTextStyle(TDxf& drawing, const TDxfRecord& record) {
    const TDxfValues v(drawing, record, {{2}, {70}, {40}, {41}, {50}, {71}, {42}, {3}, {4, ""}, {5}}, 8);
    auto style = std::make_unique<TDxfTextStyle>(&drawing, RecordVisible(record));
    style->Name = v.Text(2);
    style->Flags = v.Int(70);
    style->FixedHeight = v.Single(40);
    style->WidthFactor = v.Single(41);
    style->Oblique = v.Single(50);
    style->GenerationFlags = v.Int(71);
    style->LastHeight = v.Single(42);
    style->PrimaryFont = v.Text(3);
    style->BigFont = v.Text(4);
    style->Handle = v.Text(5);
    style->ResolveFont();
    drawing.TextStyles.push_back(std::move(style));
}

void BuildLineType(TDxf& drawing, const TDxfRecord& record) {
    // No minimum: writers leave out the pattern length and the element count of a line type without
    // dashes, which is a solid line (length 0, no elements), not a reason to refuse the drawing.
    const TDxfValues v(drawing, record, {{2}, {40}, {73}}, 0);
    auto lineType = std::make_unique<TDxfLineType>(&drawing, RecordVisible(record), v.Text(2), v.Single(40));
    const std::int32_t limit = v.Int(73);
    struct TSlots {
        TDxfPair Values[6] = {{49, ""}, {74, "0"}, {75, "-1"}, {50, "0"}, {340, ""}, {9, ""}};
        bool HasLength = false;
    } current;
    constexpr std::int32_t kCodes[6] = {49, 74, 75, 50, 340, 9};
    auto finish = [&] {
        if (static_cast<std::int32_t>(lineType->Elements.size()) >= limit) return;
        TDxfLineTypeElement element;
        element.Length = static_cast<float>(ReadRealOrFail(drawing, current.Values[0]));
        element.Type = ReadIntOrFail(drawing, current.Values[1]);
        element.Shape = ReadIntOrFail(drawing, current.Values[2]);
        element.Rotation = static_cast<float>(ReadRealOrFail(drawing, current.Values[3]));
        element.StyleHandle = current.Values[4].Value;
        element.Text = current.Values[5].Value;
        lineType->AddElement(element);
    };
    bool started = false;
    for (const TDxfPair& pair : record) {
        const auto* code = std::find(std::begin(kCodes), std::end(kCodes), pair.Code);
        if (code == std::end(kCodes)) continue;
        if (pair.Code == 49 && current.HasLength) {
            finish();
            current = TSlots();
        }
        current.Values[code - std::begin(kCodes)] = pair;
        if (pair.Code == 49) current.HasLength = true;
        started = true;
    }
    if (started) finish();
    drawing.LineTypes.push_back(std::move(lineType));
}

} // namespace kq::dxf
