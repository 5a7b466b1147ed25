#pragma once
// The import services of a program with a display: the CAD import of the scripts and the CAD
// import wizard as a modal window.

#include "importers/cadimport/cad_import_services.h"

namespace kq::cadimport {

class TCadImportWindowServices : public TCadImportServices {
public:
    bool ShowCadImportWizard() override;
};

} // namespace kq::cadimport
