#pragma once
// CAD import scripts (".cis"): pieces of Q7 Script for the layers and blocks of a drawing, chosen
// by name or by regular expression, and event sections run at fixed points of the import.

#include <cstdint>
#include <string>
#include <vector>

#include "dxflib/kelvacad_interface.h"

namespace kq::cadimport {

enum TCisKind : std::uint8_t { kCisLayer = 0, kCisBlock = 1 };

struct TCIScript {
    std::string Code;
    std::string Name; // "pre", "post", or empty for a special part
};

struct TCIScriptPart {
    TCisKind Kind = kCisLayer;
    std::string Pattern; // a name, or "regex:" and an ECMAScript regular expression
    std::string Description;
    std::vector<TCIScript> Scripts;
};

struct TCISpecialScriptPart {
    std::string Name;
    std::string Code;
};

using TIndexList = std::vector<std::int32_t>;

struct TCadConversion {
    TCisKind Kind = kCisLayer;
    std::int32_t Index = 0; // of the layer or block in the drawing
    std::int32_t Part = -1; // of the script part, -1 = none
};
using TCadConversions = std::vector<TCadConversion>;

// Parse results.
enum : std::int32_t { kCisOk = 0, kCisCannotOpen = 1, kCisNoClosingBraces = 2, kCisNoColon = 3, kCisBadKind = 4 };

// The event sections, in this order.
inline constexpr const char* kCisSpecialNames[] = {"OnStartup",           "OnClose",
                                                   "OnBeforeBlockExecute", "OnBeforeLayerExecute",
                                                   "OnAfterLayerExecute",  "OnAfterBlockExecute",
                                                   "OnBeforeExecute",      "OnAfterExecute"};

class TCIS {
public:
    explicit TCIS(std::string fileName) : FileName(std::move(fileName)) {}
    std::int32_t Parse();
    // The same from the script's text (lines end with CR LF or LF).
    std::int32_t ParseText(const std::string& text);
    std::int32_t FindPart(TCisKind kind, const std::string& name) const;
    TIndexList GetPartIndices(TCisKind kind) const;
    TCadConversions BuildConversions(kelvacad::IDxf* dxf) const;
    std::string GetPartCode(std::int32_t part, const std::string& subSection) const;

    std::string FileName;
    std::string Description;
    std::vector<TCIScriptPart> Parts;
    std::vector<TCISpecialScriptPart> SpecialParts;

private:
    std::int32_t ParseLines(const std::vector<std::string>& lines);
};

// The script description of a file (its first line's "{...}", possibly over several lines).
std::string ReadCisDescription(const std::string& fileName);
// The language text of a parse result (8543 to 8546 for 1 to 4), empty for any other.
std::string CisErrorText(std::int32_t code);
// The longest name a "regex:" pattern is tried on; DXF names hold 255 characters at most.
constexpr std::size_t kCisMaxNameLength = 4096;
// Whether Pattern ("regex:..." or an exact name) matches Name. Longer names than kCisMaxNameLength
// match no "regex:" pattern and are traced.
bool CisPatternMatches(const std::string& pattern, const std::string& name);

} // namespace kq::cadimport
