#pragma once
// The CAD import wizard as a model: four pages (welcome, drawing and script, routines of the
// layers and blocks, model settings with a preview), their checks, the assignment of script parts
// to the drawing's elements and the import with those assignments. The window only shows and
// edits this model; messages and the two small dialogs go through TWizardPrompts.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "importers/cadimport/cad_import.h"
#include "importers/cadimport/cis_script.h"
#include "importers/cadimport/library_loader.h"

namespace kq::cadimport {

// The wizard's messages and small dialogs.
class TWizardPrompts {
public:
    virtual ~TWizardPrompts() = default;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowInformation(const std::string& text) = 0;
    virtual bool AskYesNo(const std::string& text) = 0;
    // The unit type dialog: the list position chosen, or -1 for Cancel.
    virtual int ChooseUnit(const std::string& viewWidth, const std::vector<std::string>& units, int preselected) = 0;
    // The routines dialog: the routine chosen, -1 for Cancel, kNoRoutineSelected for OK without one.
    virtual int ChooseRoutine(const std::vector<std::pair<std::string, std::string>>& routines) = 0;
    static constexpr int kNoRoutineSelected = -2;
};

struct TWizardScriptEntry {
    std::string Name;        // the file name without ".cis"
    std::string Description;
};

struct TWizardElement {
    std::string KindCaption; // language text 8558 (layer) or 8559 (block)
    std::string Name;
    std::string Count;
    std::string Routine;     // the assigned part's description, "-" for none
    std::size_t Conversion;  // its entry in the conversions
};

// The model units of page 3; metres per unit.
inline constexpr const char* kWizardUnits[] = {"Millimeters", "Centimeters", "Decimeters", "Meters",
                                               "Decameters",  "Hectometers", "Kilometers"};

class TCadImportWizard {
public:
    TCadImportWizard(TWizardPrompts& prompts, std::string programFolder);
    ~TCadImportWizard();

    int Page() const { return Page_; }
    // Checks the current page and goes on; on page 3 imports. True when the page changed or the
    // import ran (Finished() then tells). The import runs once: afterwards Next does nothing.
    bool Next();
    void Back();
    void Assign(const std::vector<std::size_t>& selected);
    void Unassign(const std::vector<std::size_t>& selected);
    void ChangeUnit(int unit);
    // Releases the drawing (unless the import made the background atom) and the script.
    void Close();
    bool Finished() const { return Finished_; }
    std::string NextCaption() const;

    // Page 1.
    std::string FileName;
    std::vector<TWizardScriptEntry> Scripts;
    int SelectedScript = -1;
    // Page 2.
    std::vector<TWizardElement> Elements;
    // Page 3.
    int Unit = 3;
    std::string Size, BeginX = "0", BeginY = "0", BeginZ = "0";
    bool Background = false;
    std::string IconName;
    bool Transparent = true, Invert = true;
    std::int32_t PreviewWidth = 200, PreviewHeight = 200;
    std::vector<std::uint32_t> Preview; // 0x00RRGGBB, PreviewWidth × PreviewHeight

    const TCadConversions& Conversions() const { return Conversions_; }
    IDxf* Drawing() const { return Drawing_.Get(); }

private:
    bool NextFromWelcome();
    bool NextFromFiles();
    bool NextFromRoutines();
    bool Import();
    bool LoadDrawing();
    void FillElements();
    void ResetSettings();
    std::string ScriptFolder() const;

    TWizardPrompts& Prompts_;
    std::string ProgramFolder_;
    int Page_ = 0;
    std::unique_ptr<TCIS> Script_;
    TDxfDrawing Drawing_;
    TCadConversions Conversions_;
    bool ScriptListFilled_ = false;
    bool BackgroundImportDone_ = false;
    bool Finished_ = false;
};

// Metres from a value in a page-3 unit, and back.
double WizardUnitToMetres(int unit, double value);
double WizardMetresToUnit(int unit, double metres);

} // namespace kq::cadimport
