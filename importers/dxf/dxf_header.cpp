/*
 * Builds one table that gives each known header variable its kind and its offset in the header
 * record, and looks names up in it. BuildTable walks the name lists in turn and works out an
 * offset from the list's start and the name's position, so the order of the names is part of the
 * record's layout. The table is built once and only read afterwards.
 */
#include "importers/dxf/dxf_header.h"

#include <array>

namespace kq::dxf {

namespace {

// The offset divided by 4 is the index into TDxfHeaderInfo::Texts: CLAYER, the third name, gets
// offset 8 and so Texts[2].
constexpr std::string_view kTexts[] = {"ACADVER",  "CELTYPE",  "CLAYER",  "DIMBLK",      "DIMBLK1",
                                       "DIMBLK2",  "DIMPOST",  "DWGCODEPAGE", "DIMAPOST", "HANDSEED",
                                       "DIMSTYLE", "PUCSNAME", "MENU",    "UCSNAME",     "TEXTSTYLE"};
// From offset 60, 4 bytes each; ANGBASE, DIMALTD and PSLTSCALE are reals.
constexpr std::string_view kWords[] = {
    "ANGBASE",  "ANGDIR",   "ATTDIA",   "ATTMODE",   "ATTREQ",    "AUNITS",    "AUPREC",   "AXISMODE",
    "BLIPMODE", "CECOLOR",  "COORDS",   "DIMALT",    "DIMALTD",   "DIMASO",    "DIMCLRD",  "DIMCLRE",
    "DIMCLRT",  "DIMLIM",   "DIMSAH",   "DIMSE1",    "DIMSE2",    "DIMSHO",    "DIMSOXD",  "DIMTAD",
    "DIMTIH",   "DIMTIX",   "DIMTOFL",  "DIMTOH",    "DIMTOL",    "DIMZIN",    "DRAGMODE", "FILLMODE",
    "HANDLING", "LUNITS",   "LUPREC",   "MAXACTVP",  "MIRRTEXT",  "ORTHOMODE", "OSMODE",   "PDMODE",
    "LIMCHECK", "PLIMCHECK", "PLINEGEN", "PSLTSCALE", "QTEXTMODE", "REGENMODE", "SHADEDGE", "SHADEDIF",
    "SKPOLY",   "SPLFRAME", "SPLINESEGS", "SPLINETYPE", "SURFTAB1", "SURFTAB2", "SURFTYPE", "SURFU",
    "SURFV",    "TILEMODE", "UNITMODE", "USRTIMER",  "VISRETAIN", "WORLDVIEW", "INSUNITS"};
// These names also stand in kWords, because their place there fixes their offsets; this list
// changes only their kind.
constexpr std::string_view kRealWords[] = {"ANGBASE", "DIMALTD", "PSLTSCALE"};
constexpr std::string_view kReals[] = {
    "CHAMFERA", "CHAMFERB", "DIMALTF",  "DIMASZ",   "DIMCEN",    "DIMDLE",     "DIMDLI",   "DIMEXE", "DIMEXO",
    "DIMGAP",   "DIMLFAC",  "DIMRND",   "DIMSCALE", "DIMTFAC",   "DIMTM",      "DIMTP",    "DIMTSZ", "DIMTVP",
    "DIMTXT",   "ELEVATION", "FILLETRAD", "LTSCALE", "PDSIZE",   "PELEVATION", "PLINEWID", "SKETCHINC",
    "TDCREATE", "TDINDWG",  "TDUPDATE", "TDUSRTIMER", "TEXTSIZE", "THICKNESS", "TRACEWID"};
constexpr std::string_view kPoints2[] = {"AXISUNIT", "LIMMAX", "LIMMIN", "PLIMMAX", "PLIMMIN"};
// EXTMAX must stay first and EXTMIN second, since kHeaderExtMax (484) and kHeaderExtMin (496) are
// written out separately.
constexpr std::string_view kPoints3[] = {"EXTMAX",  "EXTMIN",   "INSBASE",  "PEXTMAX", "PEXTMIN", "PUCSORG",
                                         "PUCSXDIR", "PUCSYDIR", "UCSORG", "UCSXDIR", "UCSYDIR"};

// This checks the number of names, not the offsets: after adding a name, the start of each later
// list in BuildTable has to move too.
static_assert(std::size(kTexts) + std::size(kWords) + std::size(kReals) + std::size(kPoints2) +
                  std::size(kPoints3) == kHeaderVariableCount);

bool IsRealWord(std::string_view name) {
    for (std::string_view real : kRealWords)
        if (real == name) return true;
    return false;
}

std::array<THeaderVariable, kHeaderVariableCount> BuildTable() {
    std::array<THeaderVariable, kHeaderVariableCount> table{};
    std::size_t n = 0;
    auto add = [&](const auto& names, THeaderKind kind, std::uint16_t start, std::uint16_t step) {
        std::uint16_t offset = start;
        for (std::string_view name : names) {
            const THeaderKind own = kind == THeaderKind::Int && IsRealWord(name) ? THeaderKind::Real : kind;
            table[n++] = {name, own, offset};
            offset = static_cast<std::uint16_t>(offset + step);
        }
    };
    add(kTexts, THeaderKind::Text, 0, 4);
    // The 63 words end at 60 + 63 * 4 = 312, where the reals start; 33 reals then reach 444, five
    // pairs 484 and eleven triples 616, which is kHeaderSize.
    add(kWords, THeaderKind::Int, 60, 4);
    add(kReals, THeaderKind::Real, 312, 4);
    add(kPoints2, THeaderKind::Point2, 444, 8);
    add(kPoints3, THeaderKind::Point3, 484, 12);
    return table;
}

const std::array<THeaderVariable, kHeaderVariableCount> kTable = BuildTable();

} // namespace

const THeaderVariable* HeaderVariables() { return kTable.data(); }

const THeaderVariable* FindHeaderVariable(std::string_view name) {
    for (const THeaderVariable& variable : kTable)
        if (variable.Name == name) return &variable;
    return nullptr;
}

} // namespace kq::dxf
