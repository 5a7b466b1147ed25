/*
 * Gathers independent helpers around two pieces of global state, the print target and the shade
 * tables. A file listing corrects the mask's folder with ResolvePath, filters the names with
 * MatchesFileMask and then sorts them by time. Shading depends on order: the caller sets the
 * channel weights, BuildShadeTables fills the tables, and ShadeColor then only adds up three
 * lookups.
 */
#include "kernel/settings/preferences_routines.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <system_error>

#include "kernel/settings/paths.h"

namespace kq {

TPrintTarget gPrintTarget;
TShadeTables gShadeTables;

namespace {

std::string FileNamePart(const std::string& path) {
    std::string::size_type slash = path.find_last_of("/\\");
    // A path that ends in a separator yields an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameBytes(std::ifstream& a, std::ifstream& b) {
    constexpr std::streamsize kBlock = 60000;
    std::vector<char> bufferA(kBlock), bufferB(kBlock);
    // The last, short block sets end-of-file on both streams and ends the loop. A file of exactly
    // 60000 bytes takes a second read of 0 bytes to get there.
    while (a && b) {
        a.read(bufferA.data(), kBlock);
        b.read(bufferB.data(), kBlock);
        if (a.gcount() != b.gcount()) return false;
        if (!std::equal(bufferA.begin(), bufferA.begin() + a.gcount(), bufferB.begin())) return false;
    }
    return !a.bad() && !b.bad() && a.eof() && b.eof();
}

struct TListedFile {
    std::string Name;
    std::filesystem::file_time_type Time;
};

void FillShadeTable(TShadeTables::TTable& table, std::int32_t weight, int minPercent, int maxPercent) {
    for (int i = 0; i < 33; ++i) {
        for (int level = 0; level <= 100; ++level) {
            long double percent =
                level * static_cast<long double>(maxPercent - minPercent) / 100 + minPercent;
            // With percentages 50 to 100, level 50 gives 75 percent, and channel step 31 becomes
            // 23.25, rounded to 23 before the weight is applied. In the default rounding mode
            // halves go to the even number.
            table[i][level] = static_cast<std::int32_t>(std::nearbyint(percent * i / 100)) * weight;
        }
    }
}

} // namespace

void SetPrintTarget(TWindowHandle control, std::uint8_t flag) {
    gPrintTarget = {control, flag};
}

std::string GetApplicationName(const std::string& commandLine, const std::string& programPath) {
    std::string::size_type end = commandLine.size();
    if (end > 0 && commandLine[end - 1] == '"') --end;
    // For the command line kq "demo" the end moves from 9 to 8, the opening quote is found at 3,
    // and the four characters from 4 on are the result. A trailing blank leaves nothing, so the
    // program's name is used.
    std::string::size_type start = commandLine.find_last_of(" \"", end == 0 ? 0 : end - 1);
    start = start == std::string::npos || end == 0 ? 0 : start + 1;
    if (end > start) return commandLine.substr(start, end - start);
    // The program's file name loses its extension, when it has one ("kq" has none), not always its
    // last four characters.
    return FileBaseName(programPath);
}

std::string FileBaseName(const std::string& path) {
    std::string name = FileNamePart(path);
    // Without a dot rfind gives npos and the whole name is kept; "a.tar.gz" becomes "a.tar".
    return name.substr(0, name.rfind('.'));
}

bool FilesEqual(const std::string& fileA, const std::string& fileB) {
    std::error_code error;
    // Sizes are compared first, which settles files of different length without reading them.
    auto sizeA = std::filesystem::file_size(fileA, error);
    if (error) return false;
    auto sizeB = std::filesystem::file_size(fileB, error);
    if (error || sizeA != sizeB) return false;
    std::ifstream a(fileA, std::ios::binary);
    std::ifstream b(fileB, std::ios::binary);
    return a && b && SameBytes(a, b);
}

bool MatchesFileMask(const std::string& mask, const std::string& name) {
    // No flag singles out leading dots, so "*" matches hidden names as well.
    if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    if (name.find('.') != std::string::npos || mask.size() < 2 || mask.compare(mask.size() - 2, 2, ".*") != 0)
        return false;
    const std::string stem = mask.substr(0, mask.size() - 2);
    return fnmatch(stem.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

void ListFilesNewestFirst(const std::string& mask, std::vector<std::string>& list) {
    list.clear();
    std::string path = ResolvePath(mask);
    std::string::size_type slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string pattern = path.substr(slash == std::string::npos ? 0 : slash + 1);
    std::vector<TListedFile> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!MatchesFileMask(pattern, name)) continue;
        auto time = it->last_write_time(error);
        // One entry whose time cannot be read empties the whole result; names reach the list only
        // after the scan has succeeded.
        if (error) return;
        files.push_back({name, time});
    }
    if (error) return;
    std::sort(files.begin(), files.end(), [](const TListedFile& a, const TListedFile& b) {
        return a.Time != b.Time ? a.Time > b.Time : a.Name < b.Name;
    });
    for (const TListedFile& file : files)
        list.push_back(file.Name);
}

int AtomCategoryIndex(const std::string& name) {
    static const char* const kCategories[] = {"General", "Information", "Things",   "Money",
                                              "People",  "Special",     "Invisible"};
    for (int i = 0; i < 7; ++i) {
        // The comparison is exact, case included. A result of 0 does not tell "General" from an
        // unknown name.
        if (name == kCategories[i]) return i;
    }
    return 0;
}

void BuildShadeTables(int minPercent, int maxPercent) {
    FillShadeTable(gShadeTables.Red, gShadeTables.RedWeight, minPercent, maxPercent);
    FillShadeTable(gShadeTables.Green, gShadeTables.GreenWeight, minPercent, maxPercent);
    FillShadeTable(gShadeTables.Blue, gShadeTables.BlueWeight, minPercent, maxPercent);
}

std::int32_t ShadeColor(std::int32_t color, int level) {
    // The clamp keeps the level inside the 101 columns, and the mask of 31 keeps each row inside
    // the 33. A green byte of 128 selects row 16.
    level = std::clamp(level, 0, 100);
    return gShadeTables.Red[(color >> 3) & 31][level] + gShadeTables.Green[(color >> 11) & 31][level] +
           gShadeTables.Blue[(color >> 19) & 31][level];
}

} // namespace kq
