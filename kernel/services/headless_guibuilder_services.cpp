/*
 * Keeps edit-field definitions and dialog rows in memory and applies values without needing a
 * window. RegisterField combines its texts with the type pending in the dialog, so SetFieldType
 * must come first. Rows refer to definitions by number; BuildAndShow fills in their defaults and
 * passes them to Answer or ShowWindow, and ApplyRows checks and applies what comes back. Form
 * operations only report and give zero results.
 */
#include "kernel/services/headless_guibuilder_services.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "kernel/base/number_text.h"
#include "kernel/services/edit_dialog_rows.h"
#include "kernel/services/trace.h"

namespace kq {

namespace {

// Different lengths compare unequal. The unsigned char parameters keep std::tolower from getting a
// negative value, for which its behaviour is undefined.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

} // namespace

long double HeadlessFormInspector::Fail(std::string& resultText) {
    Reporter_.Report("GUI forms are");
    resultText.clear();
    // ErrorCount() gives a reference to this counter, so callers can reset it as well as read it.
    ++ErrorCount_;
    return 0;
}

bool HeadlessFormInspector::GuiCommand(int, TScriptNode*, std::string& resultText, long double& result) {
    Reporter_.Report("GUI forms are");
    resultText.clear();
    result = 0;
    return false;
}

int HeadlessFormInspector::NoControl() {
    Reporter_.Report("GUI forms are");
    return 0;
}

// Style, the pending type and the remembered atom outlive the reset.
void HeadlessEditDialog::ResetFields() {
    Fields.clear();
    WizardPages.clear();
    FinishScript_.clear();
    Refusal.clear();
    RefusedRow = 0;
}

void HeadlessEditDialog::BuildAndShow() {
    if ((!Answer && !ShowWindow) || Definitions_ == nullptr) {
        Reporter_.Report("The Edit dialog is");
        return;
    }
    // DefinitionIndex is 1-based: 1 reads element 0, while 0 wraps to a huge position and at()
    // throws.
    for (TEditFieldEntry& row : Fields)
        ApplyRowDefaults(row, Definitions_->Definitions().at(static_cast<std::size_t>(row.DefinitionIndex - 1)));
    if (Answer) {
        // Answer edits a copy, so a cancel leaves Fields unchanged. It goes before ShowWindow when
        // both are set.
        std::vector<TEditFieldEntry> rows = Fields;
        if (Answer(rows)) ApplyRows(rows, TEditApply::Close);
        return;
    }
    ShowWindow(*this);
}

std::string HeadlessEditDialog::ApplyRows(const std::vector<TEditFieldEntry>& rows, TEditApply how) {
    const std::optional<TEditRefusal> refusal =
        ApplyEditRows(rows, *Definitions_, Atom_, !WizardPages.empty(), FinishScript_, how);
    // Both members are rewritten each time, so a success wipes an earlier refusal.
    Refusal = refusal ? refusal->Message : "";
    RefusedRow = refusal ? refusal->Row : 0;
    return Refusal;
}

void HeadlessEditDialog::AddField(const TEditFieldEntry& entry) {
    if (Fields.size() >= kMaxRows) return; // the window holds no more rows
    Fields.push_back(entry);
    Fields.back().Decimals = std::clamp(entry.Decimals, 0, 10);
}

void HeadlessEditDialog::AddWizardPage(const std::string& caption, const std::string& text,
                                       const std::string& pictureFile) {
    if (WizardPages.size() >= kMaxWizardPages)
        return;
    std::error_code error;
    bool pictureExists = !pictureFile.empty() && std::filesystem::exists(pictureFile, error);
    // The page starts at the row added next: with 3 rows present that is 4, so a page must be
    // added before its own fields.
    WizardPages.push_back({caption, text, pictureExists ? pictureFile : "", static_cast<int>(Fields.size()) + 1});
}

void HeadlessEditDialog::SetEditStyle(const TEditStyle& style) {
    Style = style;
    Style.LabelWidth = std::max(style.LabelWidth, 20);
    Style.FieldWidth = std::max(style.FieldWidth, 20);
    Style.MaxHeight = std::min(style.MaxHeight, 1000);
    // Uses the capped maximum: a maximum of 1200 and a minimum of 1100 both become 1000, while the
    // memo limit is still 1200 - 70 = 1130.
    Style.MinHeight = std::min(style.MinHeight, Style.MaxHeight);
    // The memo height is cut by the maximum height as given, before that is capped.
    Style.MemoHeight = std::max(std::min(style.MemoHeight, style.MaxHeight - 70), 20);
}

void HeadlessGuiBuilderServices::ShowEditFieldsOverview() {
    if (ShowOverviewWindow)
        ShowOverviewWindow(Fields_);
    else
        Reporter_.Report("The Edit Fields Overview is");
}

int HeadlessEditFields::IndexOfField(const std::string& name) const {
    // The first match wins, and the result is 1-based so that 0 can mean not found.
    for (std::size_t i = 0; i < Definitions_.size(); ++i)
        if (SameTextIgnoringCase(Definitions_[i].Name, name))
            return static_cast<int>(i) + 1;
    return 0;
}

void HeadlessEditFields::ListToTrace() {
    for (const TEfi& d : Definitions_) {
        std::string line = d.Name + "," + d.Caption;
        // An empty text leaves out its comma too, so the number of columns varies.
        for (const std::string* text : {&d.RangeText, &d.Hint, &d.ReadCode, &d.WriteCode})
            if (!text->empty()) line += "," + *text;
        line += "," + FormatTwoDigits(d.Minimum) + "," + FormatTwoDigits(d.Maximum) + "," + std::to_string(d.Type) +
                "," + std::to_string(d.Decimals);
        AddTraceLine(line, false);
    }
}

bool HeadlessEditFields::RegisterField(const std::string& name, const std::string& caption,
                                       const std::string& readCode, const std::string& writeCode,
                                       const std::string& rangeText, const std::string& hint) {
    auto last = std::find_if(Definitions_.rbegin(), Definitions_.rend(),
                             [&](const TEfi& d) { return d.Name == name; });
    bool added = last == Definitions_.rend();
    // Overwriting in place keeps a definition's index, which dialog rows refer to. Adding may move
    // the vector's elements and invalidate references to them.
    TEfi& d = added ? Definitions_.emplace_back() : *last;
    const TEditFieldType& type = Dialog_.PendingFieldType();
    d = TEfi{name, caption, readCode, writeCode, rangeText, hint, type.ListText, type.Minimum, type.Maximum,
             type.Type, type.Decimals, type.Flag};
    return added;
}

} // namespace kq
