#pragma once
// The registry of the GUI builder (gFormInspector): registered form classes, libraries read from
// definition files, live instances by handle, the current-instance contexts of the Gui functions,
// the frames of running events, the value stack and the error counter. The Gui functions of the
// scripts are its operations.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "guibuilder/core/design/builder_dialogs.h"
#include "guibuilder/core/forms/ptr_list.h"
#include "guibuilder/core/instances/instance.h"
#include "kernel/services/guibuilder_services.h"

namespace kq::gui {

// One running event.
struct TEventFrame {
    TEventFrame* Previous = nullptr;
    TInstance* Instance = nullptr;
    int Sender = -1; // the control that raised it; -1 for an item of a menu or tree
    TOnEventInfo* Binding = nullptr;
    const TEventInfo* Kind = nullptr;
    std::vector<std::int32_t> Params;
};

// Makes the windows of instances: Qt forms, or records of them in a windowless run.
class TInstanceWindowFactory {
public:
    virtual ~TInstanceWindowFactory() = default;
    virtual std::unique_ptr<TInstanceWindow> CreateWindow(TInstance& instance) = 0;
    // Runs Task when control is back in the event loop, after the message being handled, when the
    // controls that raised an event are done with it. Never at once, with or without a display:
    // the code that posts it may still use what the task frees.
    virtual void Post(std::function<void()> task) = 0;
};

// Clash modes of LoadDefinitionFile.
enum TClashMode : int { kClashAsk = 0, kClashReplace = 1, kClashRename = 2 };

struct TStackRecord {
    long double Value = 0;
    std::string Text;
};

class TFormInspector : public kq::FormInspector, public TFormClassRegistration {
public:
    explicit TFormInspector(std::unique_ptr<TInstanceWindowFactory> windows);
    ~TFormInspector() override;

    // --- form classes ---
    TFormInfo* FindFormClass(const std::string& name) const;
    void RegisterFormClass(TFormInfo* form) override;
    int UnregisterFormClass(TFormInfo* form) override; // former position, -1 when not registered
    // A new form class named after Name (the kind's name when empty), made unique among the
    // registered classes when it is registered.
    TFormInfo* NewFormClass(bool registered, const std::string& name = {});
    // Opens a protected class for editing when Password is its password (ASCII case ignored when
    // IgnoreCase): the class and every definition it was copied from stay unlocked until the
    // program ends. True when the class is not locked (any more).
    static bool UnlockFormClass(TFormInfo& form, const std::string& password, bool ignoreCase);
    // Clears the Source link of every instance's definition that was copied from Form, which is
    // about to be freed.
    void UnlinkDefinition(const TFormInfo* form);
    // The 1-based position of the class loaded (see the rules of multi-class files); 0 on failure.
    int LoadDefinitionFile(const std::string& fileName, int clashMode, bool showMessages = true);
    // Writes Form beside the file and renames it over; false, and a file that was there kept, on failure.
    bool SaveFormClass(TFormInfo& form, const std::string& fileName, bool overwrite);
    // What saving Form to its own file writes, and the same wherever its window stands (Left and
    // Top taken as 0): the window manager places a design window too, which is no change of the class.
    std::string SavedContent(TFormInfo& form);
    std::string ContentWherever(TFormInfo& form);
    // Whether Form's file does not hold what saving it would write; true for a class without a file.
    bool DiffersFromFile(TFormInfo& form);
    int ParseErrorLine = 0;

    // --- instances ---
    // A test instance: its definition is marked so that hiding the window destroys it.
    TInstance* TestInstance(TFormInfo* definition);
    // One line per instance of the class or of a copy of it: its name, "(no name)", or
    // "(test instance)".
    std::vector<std::string> ListInstancesOf(const TFormInfo* definition) const;
    // An instance of a class; of a copy when the class is open in the designer, so that editing
    // goes on while the instance runs. Null for no class.
    TInstance* CreateInstance(TFormInfo* definition, TInstance* owner, TAtom* atom, std::uint8_t flags);
    TInstance* InstanceFromHandle(std::int32_t handle) const; // null for a number that names none
    TInstance* FindInstance(const std::string& name) const;
    void DestroyInstance(TInstance* instance);
    int DestroyInstances(bool hiddenOnly);
    bool HideInstance(TInstance* instance); // true when it was destroyed
    void ForgetInstance(TInstance* instance);
    int SetInstanceEventCode(TInstance& instance, int control, const std::string& code, int eventKind);
    // Applies "name = value" items to a control of a live instance; the count of items not applied.
    int ApplyDefinitionText(const std::string& text, TInstance& instance, int controlIndex);
    const std::vector<TInstance*>& Instances() const { return Instances_; }

    // --- event frames ---
    bool BeginEvent(TOnEventInfo& binding, TInstance& instance, int sender);
    bool SetEventParameter(int n, std::int32_t value);
    std::int32_t EventParameter(int n) const;
    void RunEventCode();
    void EndEvent();
    TEventFrame* TopFrame() const { return TopFrame_; }
    // Runs Task once the window message being handled is done (see TInstanceWindowFactory::Post).
    void Post(std::function<void()> task) { Windows_->Post(std::move(task)); }
    // Runs an event as the control's hook does: frame, parameters, code, results; exceptions of the
    // code are reported, never passed on. False when it did not run.
    bool RunHook(TInstance& instance, int control, int eventKind,
                 std::vector<std::int32_t>* params = nullptr);

    // Keeps an instance from being freed while a Gui function still works on it; a destruction
    // asked for meanwhile (by the script the function evaluates) runs afterwards.
    class THold {
    public:
        THold(TFormInspector& inspector, TInstance& instance);
        ~THold();
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;

    private:
        TFormInspector& Inspector_;
        TInstance& Instance_;
    };

    // --- contexts ---
    TInstance* Current() const { return Contexts_.back(); }
    void SetCurrent(TInstance* instance) { Contexts_.back() = instance; }
    void PushContext(TInstance* instance) { Contexts_.push_back(instance); }
    void PopContext() { Contexts_.pop_back(); }

    std::vector<TFormInfo*> FormClasses;
    std::vector<TLibraryRecord*> Libraries;
    std::vector<TStackRecord*> Stack; // GuiStack, the top last
    bool InspectorVisible = false;
    // Shows or hides the Form Inspector window, where the program has one.
    std::function<void(bool visible)> ShowWindow;
    // Notes whether the Form Inspector is to be visible and shows or hides its window: GuiInspector
    // and the Inspector command of Gui.
    void SetInspectorVisible(bool visible);
    // Shows the design window of a form class, opening one when it has none (on a copy that takes
    // the class's place when instances hold it); false when refused for a locked class or when the
    // program has no designer.
    std::function<bool(TFormInfo& form)> OpenDesigner;
    // Closes the design window (and the editor) of a form class.
    std::function<void(TFormInfo& form)> CloseDesigner;
    // Closes every open design window, of registered classes or not.
    std::function<void()> CloseAllDesigners;

    // --- kq::FormInspector ---
#define KQ_DECLARE_GUI_OPERATION(Name)                                                                       \
    long double Name(int paramCount, TScriptNode* node, std::string& resultText) override;
    KQ_GUI_INSPECTOR_OPERATIONS(KQ_DECLARE_GUI_OPERATION)
#undef KQ_DECLARE_GUI_OPERATION
    bool GuiCommand(int paramCount, TScriptNode* node, std::string& resultText, long double& result) override;
    int GuiDeleteTreeNode(const std::string& name) override;
    int GuiLoadTableFromFile(const std::string& fileName) override;
    int GuiSaveTableToFile(const std::string& fileName) override;
    int GuiSaveTableToFileExcel(const std::string& fileName, int fromRow, int toRow) override;
    void GuiStatusPanelAdd(int index) override;
    int GuiStatusPanelDelete(int index) override;
    int GuiTableDeleteRow(int row) override;
    int GuiTableInsertRow(int row) override;
    int GuiTableSortByColumn(int column, bool ascending, bool keepFixedRows) override;
    void SetEventErrorProc(std::function<void(const std::string&)> proc) override {
        EventErrorProc_ = std::move(proc);
    }
    int& ErrorCount() override {
        return ErrorCount_;
    }
    kq::TInstance* CurrentInstance() override {
        return Current();
    }
    std::vector<std::pair<std::int32_t, std::string>> InstancesOfAtom(const TAtom* atom) override;

private:
    friend class TInstance;
    friend struct TGuiCommand;
    long double Fail(std::string& resultText);
    TPtrListRec ClassList() const; // the registered classes, for MakeUniqueName
    // Control structure shared by the Gui functions and the GUI command: -1 when refused.
    bool KindsFit(const TInstance& instance, int parent, const TControlClassInfo& kind) const;
    int AddControlTo(TInstance& instance, int parent, const std::string& kindName, const std::string& name,
                     bool followCells);
    int MoveControlTo(TInstance& instance, int control, int parent, bool followCells);
    // Evaluates argument Index with Control's canvas as the drawing target; false without a canvas.
    bool PaintOn(TLiveControl& control, TScriptNode* node, int index, long double& result, std::string& text);
    // The current control of the current instance when it is of one of Kinds; nil otherwise.
    TLiveControl* CurrentControlOfKind(std::initializer_list<int> kinds);
    void ReportEventError(const std::string& text);
    void FreeInstance(TInstance* instance);
    void ProcessDeferred();
    std::int32_t AcquireHandle(TInstance* instance);
    void ReleaseHandle(std::int32_t handle);
    // Argument lookups of the Gui functions.
    // False when the argument names no live instance; Instance null when it names none (0, "").
    bool EvalInstanceParam(TScriptNode* node, int index, TInstance*& instance);
    int EvalControlParam(TScriptNode* node, int index, const TInstance& instance);
    const TPropertyInfo* EvalPropertyParam(TScriptNode* node, int index, TInstance*& instance, int& control);
    // Parameter Index evaluated with Instance current (and Control, when 0 or more, its current control).
    long double EvalWithSelection(TInstance* instance, int control, TScriptNode* node, int index,
                                  std::string& text);
    TInstance* NewInstanceOfClass(TFormInfo* formClass, const std::string& name, TInstance* owner,
                                  TAtom* atom);
    long double SetValue(TInstance& instance, int control, const TPropertyInfo& property, int paramCount,
                         TScriptNode* node, std::string& resultText);
    long double ReadStoredItem(TInstance& instance, TScriptNode* node, std::string& resultText);
    long double WriteStoredItem(TInstance& instance, int paramCount, TScriptNode* node,
                                std::string& resultText);
    // GuiGet and GuiSet on the properties of access kinds 2 and above; false when refused.
    bool GetIndexed(TInstance& instance, int control, const TPropertyInfo& property, int paramCount,
                    TScriptNode* node, long double& result, std::string& text);
    bool SetIndexed(TInstance& instance, int control, const TPropertyInfo& property, int paramCount,
                    TScriptNode* node);
    bool SetPropertyFromText(TInstance& instance, int control, const TPropertyInfo& property,
                             const std::string& text);
    bool SetPropertyFromIndex(TInstance& instance, int control, const TPropertyInfo& property,
                              std::int32_t index);

    std::unique_ptr<TInstanceWindowFactory> Windows_;
    std::vector<TInstance*> Instances_;
    std::vector<TInstance*> Deferred_;
    struct THandleSlot {
        TInstance* Instance = nullptr;
        std::uint16_t Generation = 0;
    };
    std::vector<THandleSlot> Handles_;
    std::vector<std::uint32_t> FreeHandles_; // reused oldest first
    std::vector<TInstance*> Contexts_{nullptr};
    TEventFrame* TopFrame_ = nullptr;
    int ErrorCount_ = 0;
    std::function<void(const std::string&)> EventErrorProc_;
};

} // namespace kq::gui
