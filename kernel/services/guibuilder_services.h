#pragma once
// What the core asks of the GUI builder: the form inspector behind the Gui built-ins, the Edit
// dialog and its field definitions, the visualisation-control defaults and the links between GUI
// controls and atoms.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kernel/script/script_node.h"
#include "kernel/services/view_types.h"

namespace kq {

struct TAtom;
struct TPreferences;
class TGuiCanvas;

// A GUI control bound to an atom; when the atom is disposed the reference is cleared and the
// notification is called with the control.
struct TGuiControlLink {
    TAtom* Atom = nullptr;
    std::function<void(TGuiControlLink&)> OnAtomDestroyed;
    void AtomDisposed();
};

// The canvas, offsets and scale a GUI panel sets while its paint script runs (Canvas nil otherwise).
struct TGuiDrawContext {
    TGuiCanvas* Canvas = nullptr;
    int OffsetX = 0;
    int OffsetY = 0;
    double Scale = 1;
};

// The inspector operations that are the whole body of the built-in of the same name.
#define KQ_GUI_INSPECTOR_OPERATIONS(X)                                                                       \
    X(GuiInspector)                                                                                          \
    X(GuiAdd) X(GuiBounds) X(GuiControl) X(GuiCreate) X(GuiDelete) X(GuiDestroy) X(GuiDestroyAll)            \
        X(GuiDestroyHidden) X(GuiEdit) X(GuiEvent) X(GuiGet) X(GuiHide) X(GuiInstances) X(GuiList)           \
            X(GuiMove) X(GuiPaint) X(GuiParameters) X(GuiRegister) X(GuiRegistry) X(GuiRun) X(GuiSelect)     \
                X(GuiSet) X(GuiShow) X(GuiUnregister) X(GuiUnregisterAll) X(GuiOwner) X(GuiStack) X(GuiAtom) \
                    X(GuiStore) X(GuiMenuItem) X(GuiCreateMenuItem) X(GuiDestroyMenuItem)                    \
                        X(GuiSubMenuItemName) X(GuiCreateTreeNode) X(GuiTreeNode) X(GuiStatusPanel)          \
                            X(GuiInstance)

// A live instance of a registered form.
class TInstance {
public:
    virtual ~TInstance() = default;
    // 1-based index among the leading named stored items (case ignored), 0 when absent.
    virtual int IndexOfStoredItem(const std::string& name) const = 0;
    // The number by which scripts name this instance (the first parameter of GuiInstance); a handle
    // of the GUI builder, never a memory address.
    virtual std::int32_t Identity() const = 0;
};

// gFormInspector. Every failing Gui operation raises the error counter by 1.
class FormInspector {
public:
    virtual ~FormInspector() = default;
#define KQ_DECLARE_GUI_OPERATION(Name)                                                                       \
    virtual long double Name(int paramCount, TScriptNode* node, std::string& resultText) = 0;
    KQ_GUI_INSPECTOR_OPERATIONS(KQ_DECLARE_GUI_OPERATION)
#undef KQ_DECLARE_GUI_OPERATION
    // The built-in Gui; on failure the text is cleared and false returned.
    virtual bool GuiCommand(int paramCount, TScriptNode* node, std::string& resultText,
                            long double& result) = 0;
    virtual int GuiDeleteTreeNode(const std::string& name) = 0;        // 1 when found
    virtual int GuiLoadTableFromFile(const std::string& fileName) = 0; // 1 loaded, 2 missing, 3 bad file
    virtual int GuiSaveTableToFile(const std::string& fileName) = 0;
    virtual int GuiSaveTableToFileExcel(const std::string& fileName, int fromRow, int toRow) = 0;
    virtual void GuiStatusPanelAdd(int index) = 0;
    virtual int GuiStatusPanelDelete(int index) = 0; // 1 deleted, 0 out of range
    virtual int GuiTableDeleteRow(int row) = 0;
    virtual int GuiTableInsertRow(int row) = 0;
    virtual int GuiTableSortByColumn(int column, bool ascending, bool keepFixedRows) = 0; // 0 without a table
    virtual void SetEventErrorProc(std::function<void(const std::string&)> proc) = 0;
    virtual int& ErrorCount() = 0;
    virtual TInstance* CurrentInstance() = 0;
    // The handles and names of the instances linked to Atom, in the order they were linked.
    virtual std::vector<std::pair<std::int32_t, std::string>> InstancesOfAtom(const TAtom*) { return {}; }
};

// One edit-field definition (TEfi).
struct TEfi {
    std::string Name, Caption, ReadCode, WriteCode, RangeText, Hint;
    std::string ListText;
    double Minimum = 0, Maximum = 0;
    int Type = 0;
    int Decimals = 0;
    int Flag = 0;
};

// The pending field type that SetFieldType stores and RegisterField takes.
struct TEditFieldType {
    int Type = 0;
    int Decimals = 0;
    double Minimum = 0, Maximum = 0;
    std::string ListText;
    int Flag = 0;
};

// gEditFields.
class EditFields {
public:
    virtual ~EditFields() = default;
    virtual int IndexOfField(const std::string& name) const = 0; // 1-based, case ignored, 0 when none
    virtual void ListToTrace() = 0;
    // Adds a definition (true) or updates the last one of exactly that name (false).
    virtual bool RegisterField(const std::string& name, const std::string& caption,
                               const std::string& readCode, const std::string& writeCode,
                               const std::string& rangeText, const std::string& hint) = 0;
    virtual const std::vector<TEfi>& Definitions() const = 0;
    virtual void UnregisterAll() = 0; // an empty list of definitions
    virtual int& ContextInteger() = 0;
    virtual std::string& ContextText() = 0;
    virtual int& CurrentDefinition() = 0;
};

struct TEditFieldEntry {
    int DefinitionIndex = 0;
    std::string ValueText;
    double Value = 0;
    int ContextInteger = 0;
    std::string ContextText;
    std::string Caption, Hint;
    double Minimum = 0, Maximum = 0;
    int Decimals = 0; // clamped to 0..10
    bool Inherited = false; // the read code found inherited trigger code: a syntax row may mark it
};

struct TEditStyle {
    std::string Caption;
    int LabelWidth = 20, FieldWidth = 20, MemoHeight = 20, MinHeight = 0, MaxHeight = 1000, RowSpacing = 0;
};

// The Edit dialog (gFormEdit).
class EditDialog {
public:
    virtual ~EditDialog() = default;
    virtual void ResetFields() = 0;
    virtual void AddField(const TEditFieldEntry& entry) = 0;
    virtual void AddWizardPage(const std::string& caption, const std::string& text,
                               const std::string& pictureFile) = 0; // at most 250 pages
    virtual void SetEditStyle(const TEditStyle& style) = 0;
    virtual void SetFieldType(const TEditFieldType& type) = 0;
    virtual const TEditFieldType& PendingFieldType() const = 0;
    virtual void BuildAndShow() = 0;
    virtual void CancelAndClose() = 0;
    virtual bool Visible() const = 0;
    virtual TAtom*& RememberedAtom() = 0;
    virtual std::string& WizardFinishScript() = 0;
};

// The texts of the control whose help was asked for last; the GuiHelp built-ins return them.
struct TGuiHelpTexts {
    std::string InstanceName;
    std::string ControlName;
    std::string ControlType;
};

class GuiBuilderServices {
public:
    virtual ~GuiBuilderServices() = default;
    virtual FormInspector& Inspector() = 0;
    virtual EditFields& Fields() = 0;
    virtual EditDialog& Edit() = 0;
    virtual TGuiDrawContext& DrawContext() = 0;
    virtual TGuiHelpTexts& HelpTexts() = 0;
    virtual void ShowEditFieldsOverview() = 0; // "Edit Fields Overview"
    virtual void SetVisualization2DBackgroundColor(std::int32_t color) = 0;
    virtual void SetVisualization3DBackgroundColor(std::int32_t color) = 0;
    virtual void SetVisualization2DDefaults(const TPreferences& preferences) = 0;
    virtual void SetVisualization3DDefaults(const TPreferences& preferences) = 0;
    // The top-level window of the form instance that scripts name by Reference; 0 when none.
    virtual TWindowHandle FormWindow(std::int32_t reference) = 0;
};

} // namespace kq
