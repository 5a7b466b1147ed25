#include "builtins/cad_import.h"

#include <string>

#include "kernel/files/file_conversion.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/import_services.h"
#include "kernel/services/service_registry.h"

namespace kq {

namespace {

// ConvertFile(source [, target, overwrite, quality, ignored]): the result text is the target
// written, or the reason nothing was written. Only an overwrite of 1 replaces an existing target
// unasked; without it the modeller is asked first (and without a display nothing is replaced).
long double ConvertFile(int paramCount, TScriptNode* node, std::string& result) {
    const std::string source = Text(node, 1, result);
    const std::string target = Text(node, 2, result);
    const int overwrite = paramCount >= 3 && Int(node, 3, result) == 1 ? 1 : 0;
    const int quality = Int(node, 4, result);
    ConvertFileByExtension(source, target, overwrite, quality, result);
    return 0;
}

long double ShowCadImportWizard(int, TScriptNode*, std::string& result) {
    result.clear();
    return Importers().ShowCadImportWizard() ? 1 : 0;
}

// CadImport(file, script [, x, y, z, scale, name, switch, switch]): a scale of 0 or less, or none,
// is worked out from the drawing's units.
long double CadImport(int paramCount, TScriptNode* node, std::string& result) {
    const std::string fileName = Text(node, 1, result);
    const std::string scriptName = Text(node, 2, result);
    TCadImportSettings settings;
    settings.Value1 = Num(node, 3, result);
    settings.Value2 = Num(node, 4, result);
    settings.Value3 = Num(node, 5, result);
    settings.Scale = Num(node, 6, result);
    const bool deriveScale = paramCount < 6 || settings.Scale <= 0;
    if (paramCount >= 7) {
        settings.Name = Text(node, 7, result);
        settings.Flag = true;
    }
    settings.Switch1 = paramCount < 8 || Num(node, 8, result) > 0;
    settings.Switch2 = paramCount < 9 || Num(node, 9, result) > 0;
    result.clear();
    return Importers().RunCadImport(fileName, scriptName, deriveScale, settings) ? 1 : 0;
}

const TFunctionTableRow kCadImportRoutines[] = {
    {675, ConvertFile},
    {956, ShowCadImportWizard},
    {957, CadImport},
};

} // namespace

void RegisterCadImportBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kCadImportRoutines);
}

} // namespace kq
