#pragma once
// Small routines shared across the program: the print target, the application name, file
// comparison and listing, atom categories and colours.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/services/view_types.h"

namespace kq {

// The window that the print and window-command built-ins act on, with its flag (1: the window may
// be resized, minimised and maximised). No window (0) at start.
struct TPrintTarget {
    TWindowHandle Control = 0;
    std::uint8_t Flag = 0;
};

extern TPrintTarget gPrintTarget;

void SetPrintTarget(TWindowHandle control, std::uint8_t flag);

// The last word of CommandLine: scanning from its end, past one closing double quote, the
// characters up to the nearest blank or double quote. When that is empty, the file name of
// ProgramPath as FileBaseName gives it.
std::string GetApplicationName(const std::string& commandLine, const std::string& programPath);

// The file name of Path without folder ("/" or "\") and without extension (from the last "." on).
std::string FileBaseName(const std::string& path);

// True when both files exist, have the same size and the same bytes; false on any file error.
bool FilesEqual(const std::string& fileA, const std::string& fileB);

// True when Name matches Mask: "*" and "?" wildcards, case ignored. As in the file searches that
// models were written for, a mask ending in ".*" also matches names without a dot ("*.*" every name,
// "data.*" also "data").
bool MatchesFileMask(const std::string& mask, const std::string& name);

// The names (without folder) of the entries of Mask's folder whose names match Mask's last part
// (MatchesFileMask), newest modification first, equal times in name order.
// Empty on any file error. "\" separates folders as "/" does.
void ListFilesNewestFirst(const std::string& mask, std::vector<std::string>& list);

// 0 to 6 for "General", "Information", "Things", "Money", "People", "Special", "Invisible"; 0 for
// any other name.
int AtomCategoryIndex(const std::string& name);

// R + 256 * G + 65536 * B for channels 0 to 255.
constexpr std::int32_t RgbToColor(std::int32_t r, std::int32_t g, std::int32_t b) {
    return r | (g << 8) | (b << 16);
}

// Colour shading for screens of 15 or 16 bits per pixel: for each channel a table of 33 x 101
// entries (channel level 0 to 32, shade 0 to 100). The caller sets the three channel weights (the
// value of one step of the channel in the screen's pixel layout) before building.
struct TShadeTables {
    std::int32_t RedWeight = 0, GreenWeight = 0, BlueWeight = 0;
    using TTable = std::array<std::array<std::int32_t, 101>, 33>;
    TTable Red{}, Green{}, Blue{};
};

extern TShadeTables gShadeTables;

// Entry (i, level) = round((level * (MaxPercent - MinPercent) / 100 + MinPercent) * i / 100) times
// the channel's weight.
void BuildShadeTables(int minPercent, int maxPercent);

// The pixel value of Color at shade Level (clamped to 0 to 100): the top five bits of its red,
// green and blue bytes index the three tables.
std::int32_t ShadeColor(std::int32_t color, int level);

} // namespace kq
