#pragma once
// The GUI builder in a run without a display: no form can be created, so every Gui operation
// says once that forms are not available, counts an error and gives 0. The edit-field
// definitions and the Edit dialog's field list are kept in memory; showing the dialog is
// answered by its default (closed without applying values), or by Answer where a test sets one.

#include "kernel/services/edit_dialog_rows.h"
#include "kernel/services/guibuilder_services.h"
#include "kernel/services/headless_support.h"

#include <functional>

namespace kq {

class HeadlessFormInspector : public FormInspector {
public:
    explicit HeadlessFormInspector(TUnavailableReporter& reporter) : Reporter_(reporter) {}
#define KQ_DEFINE_GUI_OPERATION(Name)                                                                     \
    long double Name(int, TScriptNode*, std::string& resultText) override { return Fail(resultText); }
    KQ_GUI_INSPECTOR_OPERATIONS(KQ_DEFINE_GUI_OPERATION)
#undef KQ_DEFINE_GUI_OPERATION
    bool GuiCommand(int, TScriptNode*, std::string& resultText, long double& result) override;
    int GuiDeleteTreeNode(const std::string&) override { return NoControl(); }
    int GuiLoadTableFromFile(const std::string&) override { return NoControl(); }
    int GuiSaveTableToFile(const std::string&) override { return NoControl(); }
    int GuiSaveTableToFileExcel(const std::string&, int, int) override { return NoControl(); }
    void GuiStatusPanelAdd(int) override { NoControl(); }
    int GuiStatusPanelDelete(int) override { return NoControl(); }
    int GuiTableDeleteRow(int) override { return NoControl(); }
    int GuiTableInsertRow(int) override { return NoControl(); }
    int GuiTableSortByColumn(int, bool, bool) override { return NoControl(); }
    void SetEventErrorProc(std::function<void(const std::string&)> proc) override { EventErrorProc_ = proc; }
    int& ErrorCount() override { return ErrorCount_; }
    TInstance* CurrentInstance() override { return nullptr; }

private:
    long double Fail(std::string& resultText);
    int NoControl();
    TUnavailableReporter& Reporter_;
    int ErrorCount_ = 0;
    std::function<void(const std::string&)> EventErrorProc_;
};

class HeadlessEditDialog : public EditDialog {
public:
    explicit HeadlessEditDialog(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    void ResetFields() override;
    void AddField(const TEditFieldEntry& entry) override;
    void AddWizardPage(const std::string& caption, const std::string& text, const std::string& pictureFile) override;
    void SetEditStyle(const TEditStyle& style) override;
    void SetFieldType(const TEditFieldType& type) override { PendingType_ = type; }
    const TEditFieldType& PendingFieldType() const override { return PendingType_; }
    void BuildAndShow() override;
    void CancelAndClose() override {}
    bool Visible() const override { return false; }
    TAtom*& RememberedAtom() override { return Atom_; }
    std::string& WizardFinishScript() override { return FinishScript_; }

    static constexpr std::size_t kMaxWizardPages = 250;
    static constexpr std::size_t kMaxRows = 250;
    struct TWizardPage {
        std::string Caption, Text, PictureFile;
        int FirstField = 0; // the row the page starts at
    };
    std::vector<TEditFieldEntry> Fields;
    std::vector<TWizardPage> WizardPages;
    TEditStyle Style;
    // The modeller at the dialog: edits the rows (Value for numbers, ValueText for texts) and
    // returns true for OK. Without it the dialog closes as cancelled.
    std::function<bool(std::vector<TEditFieldEntry>& rows)> Answer;
    // The dialog's window where there is a display: shown by BuildAndShow, it hands the rows as
    // entered to ApplyRows when the modeller presses OK, Finish or Apply.
    std::function<void(HeadlessEditDialog& dialog)> ShowWindow;
    // Checks and applies Rows as entered, closing the dialog or not; the refusal, empty when they
    // were applied.
    std::string ApplyRows(const std::vector<TEditFieldEntry>& rows, TEditApply how);
    const EditFields& Definitions() const { return *Definitions_; }
    // The refusal of the last OK that did not pass the checks; empty when the values were applied.
    std::string Refusal;
    int RefusedRow = 0; // the row it is about, 1-based
    void SetDefinitions(const EditFields& definitions) { Definitions_ = &definitions; }

private:
    TUnavailableReporter& Reporter_;
    TEditFieldType PendingType_;
    const EditFields* Definitions_ = nullptr;
    TAtom* Atom_ = nullptr;
    std::string FinishScript_;
};

class HeadlessEditFields : public EditFields {
public:
    explicit HeadlessEditFields(const EditDialog& dialog) : Dialog_(dialog) {}
    int IndexOfField(const std::string& name) const override;
    void ListToTrace() override;
    bool RegisterField(const std::string& name, const std::string& caption, const std::string& readCode,
                       const std::string& writeCode, const std::string& rangeText, const std::string& hint) override;
    const std::vector<TEfi>& Definitions() const override { return Definitions_; }
    void UnregisterAll() override { Definitions_.clear(); }
    int& ContextInteger() override { return ContextInteger_; }
    std::string& ContextText() override { return ContextText_; }
    int& CurrentDefinition() override { return CurrentDefinition_; }

private:
    const EditDialog& Dialog_;
    std::vector<TEfi> Definitions_;
    int ContextInteger_ = 0;
    std::string ContextText_;
    int CurrentDefinition_ = 0;
};

class HeadlessGuiBuilderServices : public GuiBuilderServices {
public:
    HeadlessGuiBuilderServices() { Edit_.SetDefinitions(Fields_); }
    FormInspector& Inspector() override { return Inspector_; }
    EditFields& Fields() override { return Fields_; }
    HeadlessEditDialog& Edit() override { return Edit_; }
    TGuiDrawContext& DrawContext() override { return DrawContext_; }
    TGuiHelpTexts& HelpTexts() override { return HelpTexts_; }
    void ShowEditFieldsOverview() override;
    // The overview's window where there is a display.
    std::function<void(const EditFields& fields)> ShowOverviewWindow;
    void SetVisualization2DBackgroundColor(std::int32_t color) override { Background2D = color; }
    void SetVisualization3DBackgroundColor(std::int32_t color) override { Background3D = color; }
    // The visualisation controls that would take these defaults do not exist without a display.
    void SetVisualization2DDefaults(const TPreferences&) override {}
    void SetVisualization3DDefaults(const TPreferences&) override {}
    TWindowHandle FormWindow(std::int32_t) override { return 0; }

    std::int32_t Background2D = 0;
    std::int32_t Background3D = 0;

private:
    TUnavailableReporter Reporter_;
    HeadlessFormInspector Inspector_{Reporter_};
    HeadlessEditDialog Edit_{Reporter_};
    HeadlessEditFields Fields_{Edit_};
    TGuiDrawContext DrawContext_;
    TGuiHelpTexts HelpTexts_;
};

} // namespace kq
