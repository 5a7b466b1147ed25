/*
 * Passes the CAD import call on to the importer's free function, and prepares the DXF library by
 * running the headless preparation before naming the same file to the loader.
 */
#include "importers/cadimport/cad_import_services.h"

#include "importers/cadimport/cad_import.h"
#include "importers/cadimport/library_loader.h"

namespace kq::cadimport {

bool TCadImportServices::RunCadImport(const std::string& fileName, const std::string& scriptName, bool deriveScale,
                                      const TCadImportSettings& settings) {
    // The qualifier is needed: the bare name would find this method and call it again without end.
    return cadimport::RunCadImport(fileName, scriptName, deriveScale, settings);
}

void TCadImportServices::PrepareDxfLibrary(const std::string& fileName) {
    HeadlessImportServices::PrepareDxfLibrary(fileName);
    SetDllObject(fileName);
}

} // namespace kq::cadimport
