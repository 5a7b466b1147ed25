#pragma once
// What the core asks of the 3D model and drawing import: the CAD import of a DXF file through
// the converter library, its wizard, and the loader of that library.

#include <string>

namespace kq {

struct TCadImportSettings {
    long double Scale = 1;
    long double Value1 = 0, Value2 = 0, Value3 = 0;
    bool Flag = false;
    std::string Name; // the name given to the import
    bool Switch1 = false, Switch2 = false;
};

class ImportServices {
public:
    virtual ~ImportServices() = default;
    // Imports FileName with the import script ScriptName without the wizard; DeriveScale works the
    // scale out from the drawing's units. Errors are reported as texts and give false.
    virtual bool RunCadImport(const std::string& fileName, const std::string& scriptName, bool deriveScale,
                              const TCadImportSettings& settings) = 0;
    // The modal "CAD Import Wizard"; false when cancelled.
    virtual bool ShowCadImportWizard() = 0;
    // gDllObject: remembers the converter library's file name; it is loaded on first use.
    virtual void PrepareDxfLibrary(const std::string& fileName) = 0;
    virtual std::string DxfLibraryFileName() const = 0;
};

} // namespace kq
