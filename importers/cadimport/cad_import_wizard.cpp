/*
 * Carries the wizard's model from page to page: Next runs the check of the current page, and a
 * failed check or a cancelled choice leaves the page as it was. The files page parses the script
 * and loads the drawing, from which a table of elements is built, each row pointing to a
 * conversion that pairs a drawing index with a script part. Assign and Unassign edit row and
 * conversion together. The last page turns its texts into metres and hands the assigned
 * conversions to ExecuteImport. Conversions are indices into the drawing and the script, so going
 * back from the routines page drops all three.
 */
#include "importers/cadimport/cad_import_wizard.h"

#include <algorithm>
#include <filesystem>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"
#include "kernel/settings/paths.h"

namespace kq::cadimport {

namespace {

// Indexed by the page-3 unit, in the order of kWizardUnits; kMetres is the entry with factor 1.
constexpr double kMetresPerUnit[] = {0.001, 0.01, 0.1, 1, 10, 100, 1000};
constexpr int kMetres = 3;

// The length test comes first because size() - 4 would wrap around on a shorter name and make
// substr throw.
bool EndsWithDxf(std::string_view name) {
    return name.size() >= 4 && SameTextAscii(name.substr(name.size() - 4), ".dxf");
}

// Leaves value untouched when the text is no number, so the caller has to look at the result.
bool ReadNumberText(const std::string& text, double& value) {
    long double number = 0;
    if (!ReadNumber(text, number)) return false;
    value = static_cast<double>(number);
    return true;
}

std::string Fixed4(double value) { return FormatFixed(value, 4); }

// The first pieces left out, one a line; the box stays smaller than the screen when a block's many
// inserts were all left out (the error tracer has a line for each).
std::string LeftOutText(const TLeftOutPieces& leftOut) {
    // With 25 pieces left out, the text lists 20 of them and ends with a line that counts the
    // other 5.
    constexpr std::size_t kListed = 20;
    std::string text = GetLangText(8523) + "\n";
    for (std::size_t i = 0; i < leftOut.size() && i < kListed; ++i) text += "\n" + leftOut[i];
    if (leftOut.size() > kListed)
        text += "\n" + LangTextWith(8524, {std::to_string(leftOut.size() - kListed)});
    return text;
}

} // namespace

// A unit outside 0 to 6 is clamped to the nearest end of the table. Example: 250 in unit 1
// (centimetres) is 250 * 0.01 = 2.5 metres.
double WizardUnitToMetres(int unit, double value) { return value * kMetresPerUnit[std::clamp(unit, 0, 6)]; }
double WizardMetresToUnit(int unit, double metres) { return metres / kMetresPerUnit[std::clamp(unit, 0, 6)]; }

TCadImportWizard::TCadImportWizard(TWizardPrompts& prompts, std::string programFolder)
    : Prompts_(prompts), ProgramFolder_(std::move(programFolder)) {}

TCadImportWizard::~TCadImportWizard() = default;

std::string TCadImportWizard::ScriptFolder() const {
    return (std::filesystem::path(ProgramFolder_) / "CAD" / "Import Scripts").string();
}

std::string TCadImportWizard::NextCaption() const { return GetLangText(Page_ == 3 ? 212 : 226); }

bool TCadImportWizard::Next() {
    switch (Page_) {
    case 0: return NextFromWelcome();
    case 1: return NextFromFiles();
    case 2: return NextFromRoutines();
    default: return Import();
    }
}

// Fills the script list once. With the error code passed in, a script folder that cannot be opened
// gives an empty list instead of an exception, and ends in the same message as a folder without
// scripts. ScriptListFilled_ then stays false, so the next press looks again.
bool TCadImportWizard::NextFromWelcome() {
    if (!ScriptListFilled_) {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(ScriptFolder(), error))
            if (SameTextAscii(entry.path().extension().string(), ".cis")) files.push_back(entry.path());
        // The directory iterator gives its entries in no particular order; sorting keeps the list,
        // and thus the meaning of SelectedScript, predictable.
        std::sort(files.begin(), files.end());
        Scripts.clear();
        for (const auto& file : files) Scripts.push_back({file.stem().string(), ReadCisDescription(file.string())});
        if (Scripts.empty()) {
            Prompts_.ShowError(GetLangText(8548));
            return false;
        }
        ScriptListFilled_ = true;
    }
    Page_ = 1;
    return true;
}

bool TCadImportWizard::NextFromFiles() {
    if (Scripts.empty() || SelectedScript < 0 || SelectedScript >= static_cast<int>(Scripts.size())) {
        Prompts_.ShowError(GetLangText(8549));
        return false;
    }
    std::error_code error;
    if (!EndsWithDxf(FileName) || !std::filesystem::is_regular_file(FileName, error)) {
        Prompts_.ShowError(GetLangText(8550));
        return false;
    }
    // From here on a failure leaves no script behind, not even that of an earlier choice.
    Script_.reset();
    // The file of the entry, whatever the case of its extension.
    const std::string path = ResolvePath(
        (std::filesystem::path(ScriptFolder()) / (Scripts[SelectedScript].Name + ".cis")).string());
    if (!std::filesystem::is_regular_file(path, error)) {
        Prompts_.ShowError(path + " " + GetLangText(8551));
        return false;
    }
    // Parsed in a local object, so that Script_ receives a script only after Parse has succeeded.
    auto script = std::make_unique<TCIS>(path);
    if (const std::int32_t result = script->Parse(); result != kCisOk) {
        Prompts_.ShowError(path + ": " + CisErrorText(result));
        return false;
    }
    Script_ = std::move(script);
    if (!LoadDrawing()) return false;
    FillElements();
    Page_ = 2;
    return true;
}

bool TCadImportWizard::LoadDrawing() {
    // The drawing object is made once and reused for further loads until Back or Close releases
    // it. Without a loaded library it stays empty and the message below appears.
    if (!Drawing_) {
        if (DllObject()) Drawing_ = TDxfDrawing::Create(*DllObject());
        if (!Drawing_) {
            Prompts_.ShowError(GetLangText(8567));
            return false;
        }
        Drawing_->SetProgressProc(DxfLoadProgress);
    }
    const std::int32_t code = LoadDrawingFile(Drawing_.Get(), FileName);
    if (code != 0) {
        Prompts_.ShowError(FileName + ": " + DxfLibraryErrorText(code, Drawing_.Get()));
        return false;
    }
    return true;
}

// Unlike TCIS::BuildConversions, this keeps elements without a matching part, with part -1, so
// that the user sees them and can assign a routine. Import filters them out later.
void TCadImportWizard::FillElements() {
    Elements.clear();
    Conversions_.clear();
    // Adds the conversion first, so that size() - 1 is its index for the new row; both lists must
    // grow together.
    auto add = [&](TCisKind kind, std::int32_t index, const std::string& name, const std::string& count) {
        const std::int32_t part = Script_->FindPart(kind, name);
        Conversions_.push_back({kind, index, part});
        Elements.push_back({GetLangText(kind == kCisLayer ? 8558 : 8559), name, count,
                            part >= 0 ? Script_->Parts[part].Description : "-", Conversions_.size() - 1});
    };
    // The conversion stores the drawing's own index i, not the row number: a layer that cannot be
    // fetched gets no row, and blocks follow after the layers.
    for (std::int32_t i = 0; i < Drawing_->GetLayerCount(); ++i) {
        kelvacad::IDxfLayer* layer = nullptr;
        Drawing_->GetLayer(i, layer);
        if (layer) add(kCisLayer, i, TextOf(layer, &kelvacad::IDxfLayer::GetName), "1");
    }
    for (std::int32_t i = 0; i < Drawing_->GetBlockCount(); ++i) {
        kelvacad::IDxfBlock* block = nullptr;
        Drawing_->GetBlock(i, block);
        if (block)
            add(kCisBlock, i, TextOf(block, &kelvacad::IDxfBlock::GetName), std::to_string(block->GetInsertCount()));
    }
}

// Every check comes before the first change, so a refused selection leaves all assignments as they
// were. The selection has to be of one kind because the routines offered are those for layers or
// those for blocks. An index out of range makes at() throw here, before the loop that writes.
void TCadImportWizard::Assign(const std::vector<std::size_t>& selected) {
    if (selected.empty()) {
        Prompts_.ShowInformation(GetLangText(8560));
        return;
    }
    const TCisKind kind = Conversions_[Elements.at(selected[0]).Conversion].Kind;
    for (std::size_t index : selected)
        if (Conversions_[Elements.at(index).Conversion].Kind != kind) {
            Prompts_.ShowError(GetLangText(8561));
            return;
        }
    // Translates the position chosen in the dialog into an index of the script's Parts. If Parts
    // holds a layer, a block and a layer, the layer list is {0, 2}, and choice 1 means part 2.
    const TIndexList parts = Script_->GetPartIndices(kind);
    if (parts.empty()) {
        Prompts_.ShowError(GetLangText(8562));
        return;
    }
    std::vector<std::pair<std::string, std::string>> routines;
    for (std::int32_t part : parts) routines.emplace_back(Script_->Parts[part].Pattern, Script_->Parts[part].Description);
    const int choice = Prompts_.ChooseRoutine(routines);
    // Has to be tested before the range check, which would take this negative value for a silent
    // Cancel.
    if (choice == TWizardPrompts::kNoRoutineSelected) {
        Prompts_.ShowInformation(GetLangText(8706));
        return;
    }
    if (choice < 0 || choice >= static_cast<int>(parts.size())) return;
    // Routine is the text shown, Part is what the import uses; both change together.
    for (std::size_t index : selected) {
        Elements[index].Routine = routines[choice].second;
        Conversions_[Elements[index].Conversion].Part = parts[choice];
    }
}

void TCadImportWizard::Unassign(const std::vector<std::size_t>& selected) {
    if (selected.empty()) {
        Prompts_.ShowInformation(GetLangText(8563));
        return;
    }
    for (std::size_t index : selected) {
        Elements.at(index).Routine = "-";
        Conversions_[Elements[index].Conversion].Part = -1;
    }
}

bool TCadImportWizard::NextFromRoutines() {
    if (!Drawing_) {
        Prompts_.ShowError(GetLangText(8552));
        return false;
    }
    // Code 0 means that the drawing names no unit, so the user is asked; any other code goes
    // straight to the conversion. Cancel stays on this page without a message.
    std::uint8_t code = Drawing_->GetInsUnits();
    if (code == 0) {
        std::vector<std::string> units;
        // The list starts with code 1, so a position is one less than its code: the preselected
        // position 3 is code 4.
        for (std::uint8_t unit = 1; unit <= 20; ++unit) units.push_back(DxfUnitName(unit));
        const int chosen = Prompts_.ChooseUnit(FormatShortest(Drawing_->GetViewWidth()), units, 3);
        if (chosen < 0 || chosen >= static_cast<int>(units.size())) return false;
        code = static_cast<std::uint8_t>(chosen + 1);
    }
    // The size below is computed in metres, so the unit shown beside it has to be metres too.
    Unit = kMetres;
    Size = Fixed4(CadUnitToMetres(code, Drawing_->GetViewWidth()));
    // The preview shows the drawing's own window, the one the size above was taken from and the import
    // scales with: zoomed to its extents first, the window would take a margin, and the model would
    // come out smaller than the size typed and shifted from where CadImport puts it.
    DxfPreview(Drawing_.Get(), Preview, PreviewWidth, PreviewHeight, 0, 0, 1.0f, 0, 0, nullptr);
    IconName = std::filesystem::path(FileName).filename().string();
    if (EndsWithDxf(IconName)) IconName.resize(IconName.size() - 4);
    Page_ = 3;
    return true;
}

// Converts each field through metres; a text that is no number becomes "0". Example: "2.5" in
// metres (3) changed to centimetres (1) is 2.5 * 1 / 0.01, written with four decimals as 250.0000.
// Unit may change only after the loop, which still reads the old one.
void TCadImportWizard::ChangeUnit(int unit) {
    for (std::string* field : {&Size, &BeginX, &BeginY, &BeginZ}) {
        double value = 0;
        *field = ReadNumberText(*field, value) ? Fixed4(WizardMetresToUnit(unit, WizardUnitToMetres(Unit, value))) : "0";
    }
    Unit = unit;
}

bool TCadImportWizard::Import() {
    if (Finished_) return false;
    double values[4] = {};
    // The order fixes the message for a bad field: 8553 for Size, then 8554 to 8556 for BeginX,
    // BeginY and BeginZ.
    const std::string* fields[4] = {&Size, &BeginX, &BeginY, &BeginZ};
    for (int i = 0; i < 4; ++i)
        if (!ReadNumberText(*fields[i], values[i])) {
            Prompts_.ShowError(GetLangText(8553 + i));
            return false;
        }
    TCadImportSettings settings;
    settings.Scale = WizardUnitToMetres(Unit, values[0]);
    settings.Value1 = WizardUnitToMetres(Unit, values[1]);
    settings.Value2 = WizardUnitToMetres(Unit, values[2]);
    settings.Value3 = WizardUnitToMetres(Unit, values[3]);
    settings.Flag = Background;
    if (Background) {
        settings.Name = IconName;
        settings.Switch1 = Transparent;
        settings.Switch2 = Invert;
    }
    // Part -1 marks an element without a routine and is no index into Parts, so such entries are
    // not passed on.
    TCadConversions assigned;
    for (const TCadConversion& conversion : Conversions_)
        if (conversion.Part >= 0) assigned.push_back(conversion);
    // Set before the run: a press of Next that arrives while the import script runs (it may handle
    // the pending messages) finds the import made and imports nothing a second time.
    Finished_ = true;
    // Taken from the setting, before the result is known: Close leaves the drawing loaded whenever
    // a background was asked for.
    BackgroundImportDone_ = Background;
    const TImportResult result = ExecuteImport(Drawing_.Get(), *Script_, assigned, settings);
    // Everything else has been imported: the wizard closes, and says what the model lacks.
    if (!result.Failure.empty()) Prompts_.ShowError(result.Failure);
    if (!result.LeftOut.empty()) Prompts_.ShowError(LeftOutText(result.LeftOut));
    return true;
}

void TCadImportWizard::ResetSettings() {
    Unit = kMetres;
    Size.clear();
    BeginX = BeginY = "0";
}

// Leaving the routines page discards the drawing, the script and the assignments, hence the
// question; answering no changes nothing. From the settings page everything is kept, and on the
// welcome page Back has no effect.
void TCadImportWizard::Back() {
    if (Page_ == 2) {
        if (!Prompts_.AskYesNo(GetLangText(8557))) return;
        Elements.clear();
        Drawing_ = TDxfDrawing();
        Script_.reset();
        Conversions_.clear();
        ResetSettings();
    }
    if (Page_ > 0) --Page_;
}

void TCadImportWizard::Close() {
    if (!BackgroundImportDone_) Drawing_ = TDxfDrawing();
    Script_.reset();
    Conversions_.clear();
}

} // namespace kq::cadimport
