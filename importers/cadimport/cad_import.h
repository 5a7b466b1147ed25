#pragma once
// The CAD import run: the placeholders of import-script code filled with values of the drawing in
// model coordinates, the code executed through the interpreter, and the import without the wizard
// that the built-in CadImport starts.
//
// Texts of the drawing (names, handles, descriptions, attribute values, header texts) reach the
// code only inside a text constant ("[...]") and only when they cannot end it; any other use is
// refused and traced, and that piece of code is not run.

#include <cstdint>
#include <string>
#include <vector>

#include "importers/cadimport/cis_script.h"
#include "importers/cadimport/library_loader.h"
#include "kernel/services/import_services.h"

namespace kq::cadimport {

// What the run needs of a conversion into model coordinates.
struct TModelFrame {
    double ViewWidth = 0, ViewHeight = 0, ViewDepth = 0;
    double Size = 0;          // the square model size
    double Bx = 0, By = 0, Bz = 0;
    double Ox = 0, Oy = 0, Oz = 0; // the view window's minimum corner ($EXTMIN)
};

// Drawing positions and sizes as model texts ("." decimals, up to 15 digits; 0 on failure).
std::string ConvertPositionX(const TModelFrame& f, double x);
std::string ConvertPositionY(const TModelFrame& f, double y);
std::string ConvertPositionZ(const TModelFrame& f, double z);
std::string ConvertSizeX(const TModelFrame& f, double value);
std::string ConvertSizeY(const TModelFrame& f, double value);
std::string ConvertSizeZ(const TModelFrame& f, double value);

// Placeholder values for one expansion step: each name is replaced wherever it occurs, case ignored.
class TPlaceholders {
public:
    void Number(const std::string& name, const std::string& value) { Items_.push_back({name, value, false}); }
    void Value(const std::string& name, const std::string& text) { Items_.push_back({name, text, true}); }
    // Replaces every placeholder in Code; false (and Refused names the placeholder) when a
    // drawing text would stand outside a text constant or could end it.
    bool Expand(std::string& code, std::string& refused) const;

private:
    struct TItem {
        std::string Name, Value;
        bool IsText;
    };
    std::vector<TItem> Items_;
};

// Metres per $INSUNITS code (taken modulo 128); above 20 unchanged.
double CadUnitToMetres(std::uint8_t code, double length);

// The progress procedure of loads: the status window's progress bar.
void DxfLoadProgress(std::int32_t position, std::int32_t total);

// Loads the file into the drawing while the status window shows "Loading <file>..." and the
// progress, and puts the load's warning in the error tracer; the drawing's error code.
std::int32_t LoadDrawingFile(IDxf* dxf, const std::string& fileName);

// The pieces of import-script code that a run left out because a drawing text could not stand in
// them: each as "<pattern> for <element>: <placeholder>" ("#n" after a block's name counts its
// inserts), or "<event section>: <placeholder>".
using TLeftOutPieces = std::vector<std::string>;

// What a run made not: the pieces left out, and why the background atom asked for is missing
// (empty when it was made or not asked for).
struct TImportResult {
    TLeftOutPieces LeftOut;
    std::string Failure;
    bool Done() const { return LeftOut.empty() && Failure.empty(); }
};

// Runs the import while the status window shows its progress. Every other piece runs when one is
// refused for a drawing text, so the run has always imported; what it left out comes back, so that
// the caller learns that part of the model was never made. The background atom is made in the
// model; when no model is open before the script's OnStartup, right after it, and without a model
// then, not at all. Errors of the script's code name the script file and the piece.
TImportResult ExecuteImport(IDxf* dxf, const TCIS& script, const TCadConversions& conversions,
                            const TCadImportSettings& settings);

// The import without the wizard: loads the DXF file through the converter library and runs the
// import script; failures are reported through the interpreter and give false, as does a run that
// left pieces out.
bool RunCadImport(const std::string& fileName, const std::string& scriptName, bool deriveScale,
                  const TCadImportSettings& settings);

} // namespace kq::cadimport
