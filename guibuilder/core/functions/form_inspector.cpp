/*
 * Keeps the registry that ties form classes to their live instances and runs the event code of
 * those instances. A loaded definition file becomes registered classes, a class gives instances,
 * and a number handed out for an instance is checked against a slot table before it leads back to
 * it. DestroyInstance frees an instance at once only when nothing uses it; otherwise it queues it
 * for ProcessDeferred, which is posted to the event loop. An event runs between BeginEvent and
 * EndEvent, which keep a linked stack of frames and raise BusyCount, so that the instance outlives
 * its own code. RunHook is that whole sequence in one call.
 */
#include "guibuilder/core/functions/form_inspector.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "guibuilder/core/design/design_values.h"
#include "guibuilder/core/forms/gui_binary_form.h"
#include "guibuilder/core/forms/gui_text_form.h"
#include "guibuilder/core/instances/view_panel.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/files/binary_filer.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/settings/paths.h"

namespace kq::gui {

namespace {

// The low 16 bits of a handle hold slot + 1. With at most 0xFFFF slots the last one is 0xFFFE,
// which gives 0xFFFF and still fits; one more would spill into the generation.
constexpr std::uint32_t kMaxHandleSlots = 0xFFFF;
// The generation has 15 bits, so the sign bit of a handle stays clear. InstanceFromHandle relies
// on this when it refuses numbers of 0 and below.
constexpr std::uint16_t kMaxGeneration = 0x7FFF;
constexpr int kWarningBox = 2; // the message box type with a warning icon and OK alone

// Gives one spelling per path, since SaveFormClass compares file names as text. Where no absolute
// path can be made, the name comes back as it was given.
std::string FullName(const std::string& fileName) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(ResolvePath(fileName), error);
    return error ? fileName : path.lexically_normal().string();
}

// A class's file content, in the form its binary flag chooses.
std::string WrittenContent(const TFormInfo& form) {
    return (form.Flags & kFormBinary) != 0 ? WriteFormBinary(form) : WriteFormText(form);
}

// Binary mode keeps the line ends as they are on disk, which DiffersFromFile needs to compare the
// bytes with those a save would write.
bool ReadWholeFile(const std::string& fileName, std::string& content) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return false;
    content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// The reader's own word about a file it cannot take, in a plain message box.
void ShowMessageText(const std::string& text) {
    Environment().ShowInformation(text);
}

// The target of a save must be a file that can be written, or one that can be made; each failure
// shows its own error box. Created tells that the file was made here.
bool OpenSaveTarget(const std::string& target, bool& created) {
    created = false;
    // The mode r+b needs an existing file and does not truncate it, so this tests for write access
    // and leaves the content alone.
    if (std::FILE* file = std::fopen(target.c_str(), "r+b"); file != nullptr) {
        std::fclose(file);
        return true;
    }
    // Only a missing file goes on to be created. Any other error, such as a denied access, means
    // that something is there which cannot be written.
    if (errno != ENOENT) {
        Environment().ShowError("Could find file for writing '" + target + "'.");
        return false;
    }
    // The x makes the creation fail if the file has come into being since the test above, so
    // created is never set for a file made elsewhere.
    std::FILE* file = std::fopen(target.c_str(), "wxb");
    if (file == nullptr) {
        Environment().ShowError("Could not create file '" + target + "'.");
        return false;
    }
    std::fclose(file);
    created = true;
    return true;
}

// Writes Content to a new file beside Target and renames it over Target, so that a failure leaves
// no partial file, and a file that was there keeps its former content rather than being deleted.
bool SaveFormText(const std::string& target, const std::string& content) {
    if (ReplaceFileWith(target, content)) return true;
    Environment().ShowError("Could not open file for writing '" + target + "'.");
    return false;
}

// The event and draw codes of a view panel's engine run inside the engine's own handlers: a form
// whose panel has an engine is not freed under code of that kind, but when the event loop is back.
bool ViewCodeRunning(TInstance& instance) {
    // Any control with an engine counts, not just the one whose code is running, because the whole
    // form would be freed.
    if (gInterpreter == nullptr || gInterpreter->CodeKind != kCodeAnimation) return false;
    return std::any_of(instance.Controls.begin(), instance.Controls.end(), [](const auto& control) {
        return control && control->Items().View && control->Items().View->Engine() != nullptr;
    });
}

} // namespace

TFormInspector::TFormInspector(std::unique_ptr<TInstanceWindowFactory> windows)
    : Windows_(std::move(windows)) {}

TFormInspector::~TFormInspector() {
    // The windows (they share one owner) go before the classes they show.
    ShowWindow = nullptr;
    OpenDesigner = nullptr;
    CloseDesigner = nullptr;
    CloseAllDesigners = nullptr;
    Deferred_.clear();
    // FreeInstance does not touch Instances_ itself: the loop ends because a deleted instance
    // leaves that list. Taking the last entry afresh each time also holds when one deletion takes
    // others along.
    while (!Instances_.empty())
        FreeInstance(Instances_.back());
    for (TFormInfo* form : FormClasses) {
        // The classes are released by hand here, as UnregisterFormClass would erase from the
        // vector this loop walks. The Library link is cleared first because the records are
        // deleted further down.
        form->Flags &= static_cast<std::uint16_t>(~kFormRegistered);
        form->Library = nullptr;
        FreeFormInfo(form);
    }
    for (TLibraryRecord* library : Libraries)
        delete library;
    for (TStackRecord* record : Stack)
        delete record;
}

// --- form classes ---

TFormInfo* TFormInspector::FindFormClass(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (TFormInfo* form : FormClasses)
        if (SameTextAscii(form->Name, name)) return form;
    return nullptr;
}

// Registering a class twice has no effect. The name may change here: after the call form->Name is
// the unique one, so callers must not rely on the name they had before.
void TFormInspector::RegisterFormClass(TFormInfo* form) {
    if (std::find(FormClasses.begin(), FormClasses.end(), form) != FormClasses.end()) return;
    FormClasses.push_back(form);
    form->Flags |= kFormRegistered;
    TPtrListRec classes = ClassList();
    MakeUniqueName(*form, form->Name, &classes);
}

// Returns the former zero-based position, or -1. The class may be freed by this call, so the
// pointer must not be used afterwards unless a reference or an open designer is known to hold it.
int TFormInspector::UnregisterFormClass(TFormInfo* form) {
    const auto found = std::find(FormClasses.begin(), FormClasses.end(), form);
    if (found == FormClasses.end()) return -1;
    const int position = static_cast<int>(found - FormClasses.begin());
    FormClasses.erase(found);
    form->Flags &= static_cast<std::uint16_t>(~kFormRegistered);
    if (TLibraryRecord* library = form->Library; library != nullptr) {
        PtrListRemove(library->Members, form);
        form->Library = nullptr;
        // A library lives only as long as it has members; the last class to leave takes the record
        // with it.
        if (library->Members.Count() == 0) {
            std::erase(Libraries, library);
            delete library;
        }
    }
    // A class still referenced or open in a designer is only taken off the list and stays
    // allocated for its holder. Otherwise the Source links to it are cleared first, or copies held
    // by instances would point to freed memory.
    if (form->RefCount == 0 && form->Designer == nullptr) {
        UnlinkDefinition(form);
        FreeFormInfo(form);
    }
    return position;
}

void TFormInspector::UnlinkDefinition(const TFormInfo* form) {
    for (TInstance* instance : Instances_)
        if (instance->Definition->Source == form) instance->Definition->Source = nullptr;
}

bool TFormInspector::UnlockFormClass(TFormInfo& form, const std::string& password, bool ignoreCase) {
    if ((form.Flags & kFormProtected) == 0 || (form.Flags & kFormUnlocked) != 0) return true;
    // An empty password is refused before any comparison, so it does not open a class even when
    // the stored one is empty too.
    if (password.empty() || !(ignoreCase ? SameTextAscii(password, form.Password) : password == form.Password))
        return false;
    for (TFormInfo* link = &form; link != nullptr; link = link->Source)
        link->Flags |= kFormUnlocked;
    return true;
}

TFormInfo* TFormInspector::NewFormClass(bool registered, const std::string& name) {
    TFormInfo* form = NewFormDefinition();
    // The start values go in first, because the name and caption stored below replace two of them.
    PackStartValues(form, *form->Kind, form->Values);
    TPtrListRec classes = ClassList();
    // An unregistered class gets no list to compare with, so its name may equal that of a
    // registered one. The name is settled before it is copied into the Name and Caption values.
    MakeUniqueName(*form, name, registered ? &classes : nullptr);
    // A new class takes its name as its Caption, as a new control does.
    SetStoredValue(form, *form, form->Kind->IndexOfStoredProperty(kPropName), TVariant::OfText(form->Name));
    SetStoredValue(form, *form, form->Kind->IndexOfStoredProperty(kPropCaption),
                   TVariant::OfText(form->Name));
    if (registered) {
        FormClasses.push_back(form);
        form->Flags |= kFormRegistered;
    }
    return form;
}

// A snapshot of the pointers, without ownership; it does not follow later changes of FormClasses.
TPtrListRec TFormInspector::ClassList() const {
    TPtrListRec classes;
    for (TFormInfo* form : FormClasses)
        PtrListAdd(classes, form);
    return classes;
}

// Returns a 1-based position, with 0 for failure. A file that is empty or cannot be read gives 0
// without a message, and ParseErrorLine then keeps the value of the load before.
int TFormInspector::LoadDefinitionFile(const std::string& fileName, int clashMode, bool showMessages) {
    std::string content;
    const std::string fullName = FullName(fileName);
    if (!ReadWholeFile(fullName, content) || content.empty()) return 0;
    TReadResult result;
    const int count = ReadDefinitionText(content, result);
    ParseErrorLine = result.ErrorLine;
    if (count == 0) {
        // The reader's own message about the file comes first, then the one of the failed load.
        if (result.MessageText != 0) ShowMessageText(GetLangText(result.MessageText));
        if (!showMessages) return 0;
        std::string text = GetLangText(6759);
        if (ParseErrorLine > 0)
            text += "\r(" + GetLangText(6760) + " " + std::to_string(ParseErrorLine) + ")";
        // The file, and what is wrong where the failure is about one property.
        text += "\r" + GetLangText(6773) + " " + fullName;
        if (result.ReasonText != 0) text += "\r" + GetLangText(result.ReasonText) + " " + result.ReasonProperty;
        Environment().ShowError(text);
        return 0;
    }
    // A library whose name is already taken is refused as a whole, before any class of the file is
    // registered, so the registry is left as it was.
    if (result.Library != nullptr && !result.Library->Name.empty()) {
        for (TLibraryRecord* other : Libraries) {
            if (!SameTextAscii(other->Name, result.Library->Name)) continue;
            if (showMessages)
                Environment().ShowMessageBox(GetLangText(6761) + " '" + result.Library->Name + "' " +
                                                 GetLangText(6762) + "\n" + GetLangText(6763),
                                             kWarningBox);
            FreeLibraryRecord(result.Library);
            return 0;
        }
    }
    if (result.Library != nullptr) Libraries.push_back(result.Library);
    std::vector<TFormInfo*> appended; // in file order, while registered
    for (TFormInfo* form : result.Forms) {
        if (TFormInfo* registered = FindFormClass(form->Name); registered != nullptr) {
            if (clashMode == kClashAsk) {
                // The answer is kept in clashMode for the rest of the file: after one Yes or No,
                // later clashes are settled without a question. Cancel leaves kClashAsk, which
                // skips this class alone and asks again at the next clash.
                const TAnswer answer =
                    Environment().AskWarning(GetLangText(6764) + " '" + form->Name + "' " + GetLangText(6765),
                                             TQuestionButtons::YesNoCancel);
                clashMode = answer == TAnswer::Yes  ? kClashReplace
                            : answer == TAnswer::No ? kClashRename
                                                    : kClashAsk;
            }
            if (clashMode == kClashAsk) {
                // The class leaves its library's member list before it is freed, so that the list
                // holds no dangling pointer and can be found empty after the loop.
                if (form->Library != nullptr) PtrListRemove(form->Library->Members, form);
                form->Library = nullptr;
                FreeFormInfo(form);
                continue;
            }
            if (clashMode == kClashReplace) {
                std::erase(appended, registered); // a class of this file named twice
                UnregisterFormClass(registered);
            }
        }
        form->FileName = fullName;
        // Under kClashRename the class arrives here with the taken name, and the registration
        // makes it unique.
        RegisterFormClass(form);
        appended.push_back(form);
    }
    // Happens when each class of the library was skipped by Cancel. The record was put into
    // Libraries before the loop, so it has to be taken out again.
    if (result.Library != nullptr && result.Library->Members.Count() == 0) {
        std::erase(Libraries, result.Library);
        delete result.Library;
    }
    // Counted once all are in: a class replaced after the first one moved those behind it up.
    if (appended.empty()) return 0;
    // For a file of several classes the first one that got in is the answer. Example: with X and B
    // registered, a file of A and B first gives X, B, A; replacing B then gives X, A, B, and the
    // result is 2, not 3.
    const TFormInfo* answered = result.Forms.size() > 1 ? appended.front() : appended.back();
    const auto at = std::find(FormClasses.begin(), FormClasses.end(), answered);
    return static_cast<int>(at - FormClasses.begin()) + 1;
}

bool TFormInspector::SaveFormClass(TFormInfo& form, const std::string& fileName, bool overwrite) {
    const std::string fullName = FullName(fileName);
    bool created = false;
    if (!OpenSaveTarget(fullName, created)) return false;
    // An existing file other than the form's own is refused without a message unless overwrite is
    // set. A file just created above holds nothing to lose.
    if (!created && fullName != form.FileName && !overwrite) return false;
    StorePictures(form);
    // The picture names are written relative to the folder of the new file.
    const std::string previous = form.FileName;
    RebasePictureNames(form, fullName);
    form.FileName = fullName;
    // The content has to be made after the rebasing, since it contains the picture names as they
    // stand now.
    const std::string content = WrittenContent(form);
    if (!content.empty() && SaveFormText(fullName, content)) return true;
    std::error_code error;
    // Only the empty file made by this call is removed. The names are then rebased to the previous
    // file, so a failed save leaves the form tied to where it was.
    if (created) std::filesystem::remove(fullName, error);
    RebasePictureNames(form, previous);
    form.FileName = previous;
    return false;
}

std::string TFormInspector::SavedContent(TFormInfo& form) {
    // The same step as in SaveFormClass. Without it the text could differ from a saved file merely
    // because the pictures were not stored yet.
    StorePictures(form);
    return WrittenContent(form);
}

std::string TFormInspector::ContentWherever(TFormInfo& form) {
    std::vector<std::pair<int, TVariant>> placed;
    // The form itself is changed for the length of the call: both positions are set to 0, the
    // content is written, and the kept values are put back. A window at 120, 80 and one at 300, 40
    // thus give the same text.
    for (int id : {kPropLeft, kPropTop}) {
        const int position = form.Kind->IndexOfProperty(id);
        placed.emplace_back(position, StoredValue(&form, form, position));
        SetStoredValue(&form, form, position, TVariant::Of(0));
    }
    const std::string content = SavedContent(form);
    for (const auto& [position, value] : placed)
        SetStoredValue(&form, form, position, value);
    return content;
}

bool TFormInspector::DiffersFromFile(TFormInfo& form) {
    std::string file;
    // The file is read before the content is built, so a class without a readable file counts as
    // different with no further work.
    return form.FileName.empty() || !ReadWholeFile(form.FileName, file) || file != SavedContent(form);
}

// --- instances and handles ---

// A handle is a slot number plus one, with the slot's generation above it, not the instance's
// address: scripts hold a 32-bit number, which a 64-bit address does not fit, and the generation
// keeps the handle of a destroyed instance from naming the next instance made in its slot.
std::int32_t TFormInspector::AcquireHandle(TInstance* instance) {
    std::uint32_t slot = 0;
    if (!FreeHandles_.empty()) {
        // Taking the slot that has been free longest delays its reuse, which puts off the moment
        // when a generation comes round again.
        slot = FreeHandles_.front();
        FreeHandles_.erase(FreeHandles_.begin());
    } else {
        if (Handles_.size() >= kMaxHandleSlots) throw std::runtime_error("Too many GUI instances");
        slot = static_cast<std::uint32_t>(Handles_.size());
        Handles_.push_back({nullptr, 1});
    }
    Handles_[slot].Instance = instance;
    // Example: slot 2 in generation 3 gives 3 * 65536 + 3 = 196611. The first handle of all is
    // 65537, so small numbers never name an instance.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Handles_[slot].Generation) << 16 |
                                     (slot + 1));
}

void TFormInspector::ReleaseHandle(std::int32_t handle) {
    // A handle of 0 wraps to the largest unsigned number here and is turned away by the size test.
    // The generation is not compared, so a handle must be released once only, or its slot would be
    // listed as free twice.
    const std::uint32_t slot = (static_cast<std::uint32_t>(handle) & 0xFFFF) - 1;
    if (slot >= Handles_.size()) return;
    Handles_[slot].Instance = nullptr;
    // Runs from 1 to 0x7FFF and back to 1, never through 0: 1 gives 2, and 0x7FFF % 0x7FFF + 1
    // gives 1.
    Handles_[slot].Generation = static_cast<std::uint16_t>(Handles_[slot].Generation % kMaxGeneration + 1);
    FreeHandles_.push_back(slot);
}

TInstance* TFormInspector::InstanceFromHandle(std::int32_t handle) const {
    if (handle <= 0) return nullptr;
    const std::uint32_t slot = (static_cast<std::uint32_t>(handle) & 0xFFFF) - 1;
    if (slot >= Handles_.size()) return nullptr;
    const THandleSlot& entry = Handles_[slot];
    // Example: handle 65537 names slot 0 in generation 1. Once it is released the slot is in
    // generation 2, so the old number gives null even when a new instance sits there.
    return entry.Instance != nullptr && entry.Generation == static_cast<std::uint32_t>(handle) >> 16
               ? entry.Instance
               : nullptr;
}

TInstance* TFormInspector::CreateInstance(TFormInfo* definition, TInstance* owner, TAtom* atom,
                                          std::uint8_t flags) {
    if (definition == nullptr) return nullptr;
    return new TInstance(*this, owner, atom, flags, definition);
}

TInstance* TFormInspector::TestInstance(TFormInfo* definition) {
    TInstance* instance = CreateInstance(definition, nullptr, nullptr, 0);
    if (instance == nullptr) return nullptr;
    // The mark goes on the instance's own definition, which need not be the one passed in.
    // ListInstancesOf reads it there to tell test instances from others.
    instance->Definition->Flags |= kFormTestClass;
    instance->Flags |= kInstanceDestroyOnHide;
    return instance;
}

std::vector<std::string> TFormInspector::ListInstancesOf(const TFormInfo* definition) const {
    std::vector<std::string> lines;
    for (const TInstance* instance : Instances_) {
        const TFormInfo* own = instance->Definition;
        // Matches an instance of the class itself or of a direct copy; a copy of a copy is not
        // followed.
        if (own != definition && own->Source != definition) continue;
        if ((own->Flags & kFormTestClass) != 0)
            lines.push_back(GetLangText(6757));
        else
            lines.push_back(instance->Name.empty() ? GetLangText(6758) : instance->Name);
    }
    return lines;
}

TInstance* TFormInspector::FindInstance(const std::string& name) const {
    for (TInstance* instance : Instances_)
        if (SameTextAscii(instance->Name, name)) return instance;
    return nullptr;
}

void TFormInspector::FreeInstance(TInstance* instance) {
    // Taken out of the queue before the deletion, so that ProcessDeferred never looks at a freed
    // instance.
    std::erase(Deferred_, instance);
    delete instance;
}

void TFormInspector::DestroyInstance(TInstance* instance) {
    if (instance == nullptr || instance->Destroying ||
        std::find(Instances_.begin(), Instances_.end(), instance) == Instances_.end())
        return;
    const bool viewCode = ViewCodeRunning(*instance);
    const bool idle = !viewCode && instance->BusyCount <= 0;
    TInstanceWindow& window = *instance->Window;
    // A form whose modal loop still runs is never freed at once, even with its modal result set:
    // the loop's caller still uses the window. Its result is set whether or not its events run,
    // so that the loop ends and the deferred destruction can follow.
    if (idle && !window.ShowingModally()) {
        FreeInstance(instance);
        return;
    }
    if (window.ShowingModally() && window.ModalResult() == 0) window.SetModalResult(kModalCancel);
    // Reached when only the modal loop holds the form. Its owned instances are released now, while
    // the form itself waits for the loop to end.
    if (idle) instance->ReleaseOwnedInstances();
    // The flag keeps an instance from being queued twice, however often its destruction is asked
    // for.
    if ((instance->Flags & kInstanceDeferred) != 0) return;
    instance->Flags |= kInstanceDeferred;
    Deferred_.push_back(instance);
    // View code raises no BusyCount in this function's sight, so no EndEvent or THold need follow
    // it; the pass over the queue is therefore posted here. For a busy instance those two post it.
    if (viewCode) Windows_->Post([this] { ProcessDeferred(); });
}

void TFormInspector::ProcessDeferred() {
    // An instance whose modal loop still runs waits for the loop to end, which posts this again.
    for (;;) {
        // The search starts over after each deletion, because FreeInstance changes Deferred_ and
        // would invalidate an iterator kept across it.
        const auto ready = std::find_if(Deferred_.begin(), Deferred_.end(), [](const TInstance* instance) {
            return instance->BusyCount <= 0 && !instance->Window->ShowingModally();
        });
        if (ready == Deferred_.end()) return;
        FreeInstance(*ready);
    }
}

int TFormInspector::DestroyInstances(bool hiddenOnly) {
    // Handles are collected instead of pointers, since destroying one instance may free others.
    // Such a handle then gives null and is passed over.
    std::vector<std::int32_t> handles;
    for (const TInstance* instance : Instances_)
        handles.push_back(instance->Handle);
    int destroyed = 0;
    for (auto handle = handles.rbegin(); handle != handles.rend(); ++handle) {
        TInstance* instance = InstanceFromHandle(*handle);
        if (instance == nullptr || (hiddenOnly && instance->Window->Visible())) continue;
        DestroyInstance(instance);
        ++destroyed;
    }
    // Without hiddenOnly the result is the number of instances at the start, including those that
    // went along with another. With it, only the requested destructions count, deferred ones too.
    return hiddenOnly ? destroyed : static_cast<int>(handles.size());
}

bool TFormInspector::HideInstance(TInstance* instance) {
    TInstanceWindow& window = *instance->Window;
    // A modal window is not hidden here: setting a result ends its loop. A result that is already
    // there is kept.
    if (window.ShowingModally()) {
        if (window.ModalResult() == 0) window.SetModalResult(kModalCancel);
    } else {
        window.Hide();
    }
    if ((instance->Flags & kInstanceDestroyOnHide) == 0 &&
        (instance->FormClass()->Flags & kFormTestClass) == 0)
        return false;
    // The instance may be freed already when this returns, so a caller that gets true must drop
    // its pointer.
    DestroyInstance(instance);
    return true;
}

void TFormInspector::ForgetInstance(TInstance* instance) {
    // The entries become null and are not removed, because the contexts are a stack: each push is
    // matched by a later pop, and a missing entry would make that pop take someone else's.
    std::replace(Contexts_.begin(), Contexts_.end(), instance, static_cast<TInstance*>(nullptr));
}

int TFormInspector::SetInstanceEventCode(TInstance& instance, int control, const std::string& code,
                                         int eventKind) {
    TOnEventInfo* binding = instance.FindBinding(control, eventKind);
    if (binding != nullptr) {
        // A binding whose code is running is emptied, not removed: the running event still holds it.
        if (code.empty() && binding->Running == nullptr) {
            instance.RemoveBinding(binding);
        } else {
            binding->Code = code;
            binding->Linked = nullptr;
        }
    } else {
        const TEventInfo* kind = Vocabulary().Event(eventKind);
        // Clearing an event that has no code returns 0, as does an event that is unknown or has no
        // hook. Only a change that took effect returns 1.
        if (code.empty() || kind == nullptr || !kind->HasHook) return 0;
        instance.AddBinding(control, code, eventKind, nullptr);
    }
    // An open 2D view runs the panel's event codes itself.
    TLiveControl& live = instance.Control(control);
    if (live.Kind.Kind == kKindVisualization2D) live.Items().View->Forward(kViewEventCodes);
    return 1;
}

TFormInspector::THold::THold(TFormInspector& inspector, TInstance& instance)
    : Inspector_(inspector), Instance_(instance) {
    ++Instance_.BusyCount;
}

TFormInspector::THold::~THold() {
    --Instance_.BusyCount;
    // The task captures the inspector and not this, as the hold is gone when the task runs. It is
    // posted rather than called because the function that held the instance may still be using it.
    TFormInspector& inspector = Inspector_;
    inspector.Post([&inspector] { inspector.ProcessDeferred(); });
}

// --- event frames ---

bool TFormInspector::BeginEvent(TOnEventInfo& binding, TInstance& instance, int sender) {
    // An event does not start again inside its own code, which would otherwise recurse when the
    // code triggers it. Other events of the same instance may nest.
    if ((instance.Flags & kInstanceNotReady) != 0 || binding.Running != nullptr) return false;
    auto* frame = new TEventFrame;
    frame->Previous = TopFrame_;
    frame->Instance = &instance;
    frame->Sender = sender;
    frame->Binding = &binding;
    frame->Kind = Vocabulary().Event(binding.EventKind);
    // The parameters start at 0 and their number comes from the event kind; an unknown kind has
    // none.
    frame->Params.assign(static_cast<std::size_t>(frame->Kind != nullptr ? frame->Kind->ParamCount() : 0), 0);
    TopFrame_ = frame;
    binding.Running = frame;
    ++instance.BusyCount;
    return true;
}

bool TFormInspector::SetEventParameter(int n, std::int32_t value) {
    if (TopFrame_ == nullptr || n < 1 || n > static_cast<int>(TopFrame_->Params.size())) return false;
    TopFrame_->Params[static_cast<std::size_t>(n - 1)] = value;
    return true;
}

std::int32_t TFormInspector::EventParameter(int n) const {
    if (TopFrame_ == nullptr) return 0;
    // Number 0 stands for the sender and parameters count from 1. With parameters 7 and 9, asking
    // for 2 gives 9 and asking for 3 gives 0.
    if (n == 0) return TopFrame_->Sender;
    if (n < 1 || n > static_cast<int>(TopFrame_->Params.size())) return 0;
    return TopFrame_->Params[static_cast<std::size_t>(n - 1)];
}

void TFormInspector::RunEventCode() {
    TEventFrame* frame = TopFrame_;
    if (frame == nullptr || gInterpreter == nullptr) return;
    // A copy of the text, because the running code may change its own binding through
    // SetInstanceEventCode.
    const std::string code = frame->Binding->EffectiveCode();
    if (code.empty()) return;
    TInstance& instance = *frame->Instance;
    TInterpreter& interpreter = *gInterpreter;
    instance.ControlStack.push_back(frame->Sender);
    Contexts_.push_back(&instance);
    // The two pushes above are undone by a destructor, so the stacks stay balanced when the code
    // throws. The instance is still there at that point because BeginEvent raised its BusyCount.
    struct TPopOnExit {
        TFormInspector& Inspector;
        TInstance& Instance;
        ~TPopOnExit() {
            Instance.ControlStack.pop_back();
            Inspector.Contexts_.pop_back();
        }
    } pop{*this, instance};
    TRestoreOnExit<kq::TInstance*> scope(interpreter.LocalSyntax.Instance, &instance);
    // State 2 is lowered to 1 while the event runs and other states are kept; the former value
    // returns on every way out.
    TRestoreOnExit<std::uint8_t> debug(
        interpreter.DebugState, interpreter.DebugState == 2 ? std::uint8_t{1} : interpreter.DebugState);
    std::string text;
    interpreter.ExecuteUserEvent(code, text);
}

// Must follow each BeginEvent that returned true. The queue is handled later by a posted task and
// not here, since the caller may still touch the instance whose BusyCount has just dropped.
void TFormInspector::EndEvent() {
    if (TEventFrame* frame = TopFrame_; frame != nullptr) {
        TopFrame_ = frame->Previous;
        frame->Binding->Running = nullptr;
        --frame->Instance->BusyCount;
        delete frame;
    }
    Windows_->Post([this] { ProcessDeferred(); });
}

bool TFormInspector::RunHook(TInstance& instance, int control, int eventKind,
                             std::vector<std::int32_t>* params) {
    TOnEventInfo* binding = instance.FindBinding(control, eventKind);
    if (binding == nullptr || !BeginEvent(*binding, instance, control)) return false;
    if (params != nullptr)
        for (std::size_t i = 0; i < params->size() && i < TopFrame_->Params.size(); ++i)
            TopFrame_->Params[i] = (*params)[i];
    // Errors are caught here so that EndEvent below is reached. If one passed through, the binding
    // would stay marked as running and refuse further events, and the instance would stay busy.
    try {
        RunEventCode();
    } catch (const std::exception& error) {
        ReportEventError(error.what());
    } catch (const EDebugger&) {
        ReportEventError("GUI event aborted");
    }
    // The caller's vector takes the size of the event's own parameters: three values passed to an
    // event with two come back as two. It must be read before EndEvent deletes the frame.
    if (params != nullptr) *params = TopFrame_->Params;
    EndEvent();
    return true;
}

void TFormInspector::ReportEventError(const std::string& text) {
    if (EventErrorProc_)
        EventErrorProc_(text);
    else
        AddTraceLine(text, true);
}

// --- live-control mode of definition texts ---

int TFormInspector::ApplyDefinitionText(const std::string& text, TInstance& instance, int controlIndex) {
    TGuiTokenizer tokens(text);
    TLiveControl& control = instance.Control(controlIndex);
    const TControlClassInfo& kind = control.Kind;
    // Each item raises the count when it begins and lowers it once applied, so what remains is the
    // failures. A value that parses but is rejected lets the loop go on; text that cannot be
    // parsed ends it, and the items behind are neither tried nor counted.
    int count = 0;
    while (tokens.Next() != TTokenKind::End) {
        ++count;
        if (tokens.Kind() != TTokenKind::Identifier) return count;
        const std::string name = tokens.Token();
        const int position = kind.IndexOfPropertyName(name);
        if (tokens.Next() != TTokenKind::Punctuation || !tokens.Is('=')) return count;
        tokens.Next();
        if (position >= 0) {
            const TPropertyInfo& property = *kind.Properties[static_cast<std::size_t>(position)];
            TParsedValue parsed;
            if (!ParsePropertyValue(tokens, property, instance.Definition, parsed)) return count;
            if (property.Type->IsObjectReference()) {
                // References count from 1, with 0 for none, so index 3 means Control(2). An empty
                // name is valid and clears the reference; a name that is not found or a control of
                // the wrong type is rejected.
                const std::int32_t index = parsed.ReferenceName.empty()
                                               ? 0
                                               : ReferenceIndexOf(*instance.Definition, parsed.ReferenceName);
                const auto& type = static_cast<const TObjectType&>(*property.Type);
                parsed.Rejected = !parsed.ReferenceName.empty() &&
                                  (index == 0 || !AcceptsReference(type, instance.Control(index - 1)));
                parsed.Value = TVariant::Of(index);
            }
            // A structural property counts as not applied: setting it would move no control.
            if (!parsed.Rejected && !property.ReadOnly()) {
                // A failing setter leaves its item counted as not applied and does not stop the
                // items after it.
                try {
                    SetProperty(control, property, parsed.Value);
                    --count;
                } catch (const std::exception&) {
                }
            }
        } else if (name.size() > 2 && SameTextAscii(name.substr(0, 2), "On")) {
            // The event name is what follows the prefix, so OnClick looks up Click. Property names
            // are tried first, hence a property that begins with On is not taken for an event.
            const int slot = kind.IndexOfEventName(name.substr(2));
            std::string code;
            if (slot < 0 || !ParseStrValue(tokens, code)) return count;
            // Outer blanks are cut off, and code of blanks alone becomes empty, which makes the
            // call below clear the event instead of storing blanks.
            const std::size_t first = code.find_first_not_of(" \r\n\t");
            code = first == std::string::npos
                       ? std::string()
                       : code.substr(first, code.find_last_not_of(" \r\n\t") - first + 1);
            if (SetInstanceEventCode(instance, controlIndex, code,
                                     kind.Events[static_cast<std::size_t>(slot)]->Index) == 1)
                --count;
        } else {
            return count;
        }
        if (tokens.Next() == TTokenKind::End) break;
        // Anything but a comma after an item counts as one more failure, even when the item before
        // it was applied.
        if (!tokens.Is(',')) return count + 1;
    }
    return count;
}

// Gives a Gui function its failed result in one step: empty text, value 0, and the error counter
// raised by one.
long double TFormInspector::Fail(std::string& resultText) {
    resultText.clear();
    ++ErrorCount_;
    return 0;
}

} // namespace kq::gui
