#pragma once
// The importers in a run without a display: the import scripts build the drawing into the views,
// so the CAD import says that it is not available and fails; the wizard is cancelled.

#include "kernel/services/headless_support.h"
#include "kernel/services/import_services.h"

namespace kq {

class HeadlessImportServices : public ImportServices {
public:
    bool RunCadImport(const std::string&, const std::string&, bool, const TCadImportSettings&) override {
        Reporter_.Report("CAD import is");
        return false;
    }
    bool ShowCadImportWizard() override {
        Reporter_.Report("The CAD Import Wizard is");
        return false;
    }
    void PrepareDxfLibrary(const std::string& fileName) override { LibraryFileName_ = fileName; }
    std::string DxfLibraryFileName() const override { return LibraryFileName_; }

private:
    TUnavailableReporter Reporter_;
    std::string LibraryFileName_;
};

} // namespace kq
