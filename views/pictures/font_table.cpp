/*
 * Registers font files with fontconfig as application fonts and records which face name each file
 * was added under. The functions share one table, created on first use. Additions are counted by
 * path, and a file leaves fontconfig only when its last addition is removed. AddedFontFile reads
 * the table alone, while FontFaceInstalled asks fontconfig and does not look at the table.
 */
#include "views/pictures/font_table.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <map>
#include <set>
#include <string_view>

namespace kq {

namespace {

struct TCaseless {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// Every addition of a file, and the file each added face names.
struct TFontTable {
    // A multiset holds one entry per addition, so a file added twice needs two removals.
    std::multiset<std::string> Added;
    std::map<std::string, std::string, TCaseless> Faces;
};

TFontTable& Table() {
    static TFontTable table;
    return table;
}

// Comparing lengths first makes this a match of whole names, not of a prefix.
bool SameFace(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

bool FontFaceInstalled(const std::string& face) {
    if (face.empty()) return false;
    for (const char* substituted : {"Arial", "Times New Roman", "Courier New"})
        if (SameFace(face, substituted)) return true;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // fontconfig answers with the nearest font even when the family is absent, so a match alone
    // proves nothing and its family names are compared with the one asked for.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    bool same = false;
    FcChar8* family = nullptr;
    // A font can carry several family names, and any of them counts. The strings belong to the
    // match, so it is destroyed only after the loop.
    for (int i = 0; !same && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        same = SameFace(reinterpret_cast<const char*>(family), face);
    FcPatternDestroy(match);
    return same;
}

bool AddFontFileAs(const std::string& path, const std::string& face) {
    if (FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())) != FcTrue) return false;
    Table().Added.insert(path);
    // A face name added again points to the newest file; the older file's entry in Added stays
    // until it is removed.
    Table().Faces[face] = path;
    return true;
}

void RemoveAddedFontFile(const std::string& path) {
    TFontTable& table = Table();
    const auto found = table.Added.find(path);
    if (found == table.Added.end()) return;
    // Erasing through the iterator takes out one entry; erasing by value would drop every addition
    // of the path.
    table.Added.erase(found);
    if (table.Added.count(path) != 0) return;
    std::erase_if(table.Faces, [&](const auto& face) { return face.second == path; });
    // fontconfig drops application fonts only all at once: the others are added again.
    FcConfigAppFontClear(nullptr);
    // The set collapses repeated additions, so each remaining file is registered once.
    for (const std::string& other : std::set<std::string>(table.Added.begin(), table.Added.end()))
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(other.c_str()));
}

std::string AddedFontFile(const std::string& face) {
    const auto found = Table().Faces.find(face);
    return found == Table().Faces.end() ? std::string() : found->second;
}

} // namespace kq
