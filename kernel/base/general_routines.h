#pragma once
// General routines shared across the core: text trimming, replacing and splitting, the splitting of
// script text into statements, number reading and formatting, the motion formulas of the trip
// planner, small vector helpers and a buffered file copy. Texts are byte strings of UTF-8, and the
// routines that count, cut or pad count characters; CR is character 13, LF character 10.

#include "kernel/base/vector3d.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

// Texts

// A copy of a label text with every entry's name lower-cased (values kept).
std::string LowerCaseAfterMarker(std::string_view text);

// Every character that is not a digit 0-9 becomes Sep.
std::string DigitsOnly(std::string_view text, char sep);

// The date separator and time separator without regional settings.
inline constexpr char kDateSeparator = '-';
inline constexpr char kTimeSeparator = ':';

// Splits at the first blank: the date part through DigitsOnly with DateSeparator, the time part
// with TimeSeparator, joined by one blank; a text without a blank is returned unchanged.
std::string LocalDateTimeText(std::string_view text, char dateSeparator = kDateSeparator,
                              char timeSeparator = kTimeSeparator);

// Text without the leading and trailing characters that occur in Chars (a set of characters).
std::string TrimChars(std::string_view text, std::string_view chars);

// Exactly Width characters: Text cut or padded with blanks; empty when Width <= 0.
std::string PadRight(std::string_view text, std::int64_t width);

// A text of more than 50 characters becomes its first 12, "..." and its last 35.
std::string ShortenText(std::string_view text);

// "." and the first 50 characters without CR and LF, then " ..." when the text is longer; empty
// for an empty text.
std::string CodePreview(std::string_view text);

// Text without the characters 0, 8 to 15 and blank.
std::string StripControlChars(std::string_view text);

// Every "/" and "\" becomes Ch.
std::string ReplacePathDelimiters(std::string_view text, char ch);

// Every blank becomes "_".
std::string BlanksToUnderscores(std::string_view text);

// The text begins with exactly Prefix.
bool StartsWithText(std::string_view prefix, std::string_view text);

// List := the non-empty pieces of Text between occurrences of Separator (an empty Separator
// splits nothing).
void SplitByText(std::string_view text, std::string_view separator, std::vector<std::string>& list);

// Strings := one line per CR of Text; a CR LF ends one line, an LF alone stays in its line, and the
// text after the last CR is a last line when not empty.
void SetStringsText(std::vector<std::string>& strings, std::string_view text);

// The lines appended in order, a CR after each whenever the text so far is not empty and does not
// already end in CR.
std::string StringsToCRText(const std::vector<std::string>& strings);

// Splits script text into its statements at ";" outside brackets and comments, keeping comments in
// the statements. With a Filter, only statements whose first section header "{{Filter}}" matches
// are kept; without, all of them, empty ones included.
void SplitStatements(std::vector<std::string>& list, std::string_view text, std::string_view filter);

// Numbers

// The number when Text is a complete number as the built-in Value reads it, else 0.
long double StrToFloatOrZero(std::string_view text);

// The number when Text is a complete number as the built-in Value reads it, else Default.
long double StrToFloatDef(std::string_view text, long double defaultValue);

// Fixed notation with Precision decimals, right-aligned in at least Width characters.
std::string FormatFloatWP(std::int64_t width, int precision, long double value);

bool InRangeInt(std::int64_t value, std::int64_t min, std::int64_t max);

// The sample standard deviation sqrt((SumOfSquares - Sum^2/N) / (N - 1)); 0 when N < 2 or when
// rounding leaves the variance below 0.
long double StdDevFromSums(long double n, long double sumOfSquares, long double sum);

// The sums of a sample taken about its first value: the deviation from sums of values far from 0
// (1e9 + a fraction) would otherwise cancel to nothing, as the sums keep only the large part.
struct TShiftedSums {
    long double Count = 0;
    long double Shift = 0;
    long double Sum = 0;          // of the values minus Shift
    long double SumOfSquares = 0; // of the same

    void Add(long double value) {
        if (Count == 0) Shift = value;
        const long double d = value - Shift;
        Sum += d;
        SumOfSquares += d * d;
        Count += 1;
    }
    long double Mean() const { return Count == 0 ? 0 : Shift + Sum / Count; }
    long double StdDev() const { return StdDevFromSums(Count, SumOfSquares, Sum); }
};

// Vectors

Vector3d AddVectors(const Vector3d& a, const Vector3d& b);
Vector3d OffsetPoint(const Vector3d& base, double dx, double dy, double dz);

// Point rotated about the vertical axis by the angle of Sin and Cos, then moved by Origin.
Vector3d RotatePointXY(const Vector3d& origin, const Vector3d& point, double sinA, double cosA);

bool IsNonZeroVector(const Vector3d& v);

// Angle + Delta; when Delta is not 0 also its sine and cosine (otherwise SinOut and CosOut stay).
double AddAngle(double& sinOut, double& cosOut, double angle, double delta);

// The factor of acceleration in the distance formula of uniformly accelerated motion.
inline constexpr double kMotionConstant = 0.5;

// Distance covered in time T from Speed under Acceleration.
double TravelDistance(double t, double acceleration, double speed);

// Speed after Distance from Speed under Acceleration; 0 when the motion stops before.
double SpeedAfterDistance(double distance, double acceleration, double speed);

// Time to cover Distance from Speed under Acceleration; 0 when the mean speed is 0.
double TimeForDistance(double distance, double acceleration, double speed);

// Files

} // namespace kq
