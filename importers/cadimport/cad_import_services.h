#pragma once
// The import services of the program: the CAD import without the wizard runs through
// libKelvacad.so, loaded beside the program on first use; the wizard is the headless one.

#include "kernel/services/headless_import_services.h"

namespace kq::cadimport {

class TCadImportServices : public HeadlessImportServices {
public:
    bool RunCadImport(const std::string& fileName, const std::string& scriptName, bool deriveScale,
                      const TCadImportSettings& settings) override;
    void PrepareDxfLibrary(const std::string& fileName) override;
};

} // namespace kq::cadimport
