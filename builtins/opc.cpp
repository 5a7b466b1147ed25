/*
 * Lets scripts work with OPC servers, groups and items through plain numbers. StoreServer puts a
 * connected or loaded server in a shared list and gives its position plus 1 as the ID; group IDs
 * are computed from slots, and items go by their client handle. The routines turn these IDs back
 * into objects with the Find functions, which record a failure in the last-error state, and they
 * catch library exceptions through HandleOPCError. Data-change registrations lie in a second list
 * with the same indices as the servers, and OPCDataChangeHandler uses them to fire an event at an
 * atom.
 */
#include "builtins/opc.h"

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/script/builtin_support.h"
#include "kernel/services/link_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

// A data-change registration: AtomID 0 marks a free entry.
struct OPCDataChangeRegistration {
    // The atom is kept by ID and looked up again when an event arrives, so an atom deleted in the
    // meantime is noticed instead of being reached through a stale pointer.
    std::int32_t AtomID = 0;
    std::int32_t EventCode = 0;
    // The client handle of the group, not the group ID that scripts use; the handler gets only the
    // group object and compares this value with its fields.
    std::int32_t GroupHandle = 0;
};

// The registrations of each entry of gOPCServers, at the same index.
std::vector<std::vector<OPCDataChangeRegistration>> gOPCDataChangeEvents;
std::string gOPCLastErrorMsg;
// Changed only by SetOPCError and the reset, so a later success does not clear it. A library error
// is recorded as 0 too, which is also the starting value; the message tells the two apart.
std::int32_t gOPCLastError = 0;
// With 2, each recorded error is also reported to the interpreter at once. With other values it is
// only stored for OPCGetLastError and OPCGetLastErrorMsg.
std::int32_t gOPCErrorMode = 0;

// Group IDs of the scripts: a public group's is (public slot + 1) * 256; a private group's counts
// from 1 and passes over the multiples of 256, so that the two kinds never meet and the first 255
// private groups keep the IDs slot + 1.
constexpr std::int32_t kPublicStep = 256;

// The code says at which level a call failed: in the OPC library, or while looking up a server, a
// group or an item. Scripts get these numbers from OPCGetLastError.
enum : std::int32_t { kErrLibrary = 0, kErrServer = -1, kErrGroup = -2, kErrItem = -3 };

std::vector<std::unique_ptr<TOPCServer>>& Servers() {
    return Links().Opc().Servers();
}

// Context is the built-in's name for library errors, giving a text such as "OPCConnect:" followed
// by the message; the lookups pass an empty context and their message stands alone.
void SetOPCError(const std::string& context, const std::string& message, std::int32_t code) {
    gOPCLastErrorMsg = context.empty() ? message : context + ":" + message;
    gOPCLastError = code;
    if (gOPCErrorMode == 2 && gInterpreter != nullptr) gInterpreter->ReportError(gOPCLastErrorMsg);
}

// Inside a catch: records an error of the OPC library with the member's name; raises any other.
void HandleOPCError(const char* member) {
    std::string message;
    HandleOPCException(std::current_exception(), message);
    SetOPCError(member, message, kErrLibrary);
}

// IDs count from 1 while the list counts from 0, so ID 1 is entry 0. The range is tested before
// the entry is touched, and an entry emptied by OPCDisconnect counts as unknown like an ID outside
// the list.
TOPCServer* FindServer(std::int32_t id) {
    if (id >= 1 && id <= static_cast<std::int32_t>(Servers().size()) && Servers()[static_cast<std::size_t>(id - 1)])
        return Servers()[static_cast<std::size_t>(id - 1)].get();
    SetOPCError("", "Could not find OPC server with ID '" + std::to_string(id) + "'", kErrServer);
    return nullptr;
}

bool IsPublicGroupID(std::int32_t id) {
    return id >= kPublicStep && id % kPublicStep == 0;
}

// Inverse of PublicID: 256 gives slot 0 and 512 gives slot 1. It is meaningful only for an ID that
// IsPublicGroupID accepts.
int PublicSlot(std::int32_t id) {
    return id / kPublicStep - 1;
}

// Takes away the multiples of 256 that were passed over below the ID: 255 gives slot 254, and 257
// gives 257 - 1 - 1 = 255. Zero and negative IDs give -1. An ID that is itself a multiple of 256
// must be sorted out first with IsPublicGroupID.
int PrivateSlot(std::int32_t id) {
    return id < 1 ? -1 : id - 1 - id / kPublicStep;
}

std::int32_t PublicID(int slot) {
    return (slot + 1) * kPublicStep;
}

// Adds one for each full run of 255 slots, so that no result is a multiple of 256: slot 254 gives
// 255, slot 255 gives 256 + 1 = 257, and slot 510 gives 511 + 2 = 513. PrivateSlot must stay its
// exact inverse.
std::int32_t PrivateID(int slot) {
    return slot + 1 + slot / (kPublicStep - 1);
}

// The ID alone decides which of the server's two group lists is searched. The pointer belongs to
// the server, so callers use it within the call and hand scripts only the ID.
TOPCGroup* FindGroup(TOPCServer& server, std::int32_t id) {
    if (IsPublicGroupID(id)) {
        if (TOPCGroup* group = server.PublicGroup(PublicSlot(id))) return group;
        SetOPCError("", "Could not find public OPC group with ID '" + std::to_string(PublicSlot(id)) + "'", kErrGroup);
        return nullptr;
    }
    if (TOPCGroup* group = server.Group(PrivateSlot(id))) return group;
    SetOPCError("", "Could not find private OPC group with ID '" + std::to_string(static_cast<long long>(id) - 1) + "'",
                kErrGroup);
    return nullptr;
}

// Items are searched across the whole server by client handle, which is why a script can name an
// item without naming its group.
TOPCItem* FindItem(TOPCServer& server, std::int32_t id) {
    if (TOPCItem* item = server.ItemByClientHandle(id)) return item;
    SetOPCError("", "Could not find OPC item with ID '" + std::to_string(id) + "'", kErrItem);
    return nullptr;
}

// The group named by parameters 1 and 2 (server, group), or nullptr after recording why.
TOPCGroup* GroupParams(TScriptNode* node, int first, std::string& text) {
    // First is the position of the server ID and the group ID follows it. When the server is
    // unknown the group parameter is not evaluated, and the server error stays the recorded one.
    TOPCServer* server = FindServer(Int(node, first, text));
    return server != nullptr ? FindGroup(*server, Int(node, first + 1, text)) : nullptr;
}

TOPCItem* ItemParams(TScriptNode* node, int first, std::string& text) {
    TOPCServer* server = FindServer(Int(node, first, text));
    return server != nullptr ? FindItem(*server, Int(node, first + 1, text)) : nullptr;
}

// The slots of the items named from parameter First on; false after recording an unknown item.
bool ItemSlots(TOPCServer& server, TScriptNode* node, int first, int paramCount, std::string& text,
               std::vector<int>& slots) {
    // The group's read and write requests take slots, so the client handles given by the script
    // are translated here. With paramCount below first the loop does not run, and the result is
    // true with no slots.
    for (int i = first; i <= paramCount; ++i) {
        TOPCItem* item = FindItem(server, Int(node, i, text));
        if (item == nullptr) return false;
        slots.push_back(item->SlotIndex());
    }
    return true;
}

std::vector<int> IndexParams(TScriptNode* node, int first, int paramCount, std::string& text) {
    std::vector<int> indices;
    for (int i = first; i <= paramCount; ++i) indices.push_back(Int(node, i, text));
    return indices;
}

// Puts Server in the first free entry of gOPCServers (the list grows by 4); its server ID.
long double StoreServer(std::unique_ptr<TOPCServer> server) {
    // Takes ownership. An entry freed by OPCDisconnect is used again, so an old ID may later name
    // another server. When the list is full, 4 entries grow to 8 and the new server gets entry 4,
    // which is ID 5.
    auto& servers = Servers();
    std::size_t entry = 0;
    while (entry < servers.size() && servers[entry] != nullptr) ++entry;
    if (entry == servers.size()) servers.resize(servers.size() + 4);
    servers[entry] = std::move(server);
    // The registration list must be at least as long as the server list, because both are indexed
    // by the same entry.
    if (gOPCDataChangeEvents.size() < servers.size()) gOPCDataChangeEvents.resize(servers.size());
    // The entry may have served an earlier server; its registrations must not carry over to the
    // new one.
    gOPCDataChangeEvents[entry].clear();
    return static_cast<long double>(entry + 1);
}

// ---------------------------------------------------------------- connections, groups, items

long double OPCConnect(int, TScriptNode* node, std::string& result) {
    const std::string computer = Text(node, 1, result);
    const std::string progID = Text(node, 2, result);
    result.clear();
    std::unique_ptr<TOPCServer> server = Links().Opc().CreateServer(false, 1);
    if (server == nullptr) return 0;
    try {
        // The server is stored only after the connection stands. On an exception the unique_ptr
        // destroys it and the list stays unchanged, so 0 never leaves a half-connected entry
        // behind.
        server->Connect(computer, progID);
    } catch (...) {
        HandleOPCError("OPCConnect");
        return 0;
    }
    return StoreServer(std::move(server));
}

long double OPCDisconnect(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    result.clear();
    TOPCServer* server = FindServer(id);
    if (server == nullptr) return 1;
    try {
        // If disconnecting throws, the entry is left in place and its ID still works; only after
        // success are the server and its registrations dropped. Success is 0 here and failure 1,
        // the reverse of OPCConnect, where 0 means failure.
        server->Disconnect();
    } catch (...) {
        HandleOPCError("OPCDisconnect");
        return 1;
    }
    Servers()[static_cast<std::size_t>(id - 1)].reset();
    if (static_cast<std::size_t>(id - 1) < gOPCDataChangeEvents.size())
        gOPCDataChangeEvents[static_cast<std::size_t>(id - 1)].clear();
    return 0;
}

long double OPCAddGroup(int paramCount, TScriptNode* node, std::string& result) {
    // The lookup comes first but its failure is acted on only after the other parameters have been
    // evaluated and result cleared. The remaining parameters are optional from the fifth on, with
    // 0 as default and 1 for the last.
    TOPCServer* server = FindServer(Int(node, 1, result));
    const std::string name = Text(node, 2, result);
    const bool active = Int(node, 3, result) == 1;
    const std::int32_t rate = Int(node, 4, result);
    const std::int32_t lcid = paramCount >= 5 ? Int(node, 5, result) : 0;
    const std::int32_t bias = paramCount >= 6 ? Int(node, 6, result) : 0;
    const auto deadBand = static_cast<float>(paramCount >= 7 ? Num(node, 7, result) : 0);
    const std::int32_t type = paramCount >= 8 ? Int(node, 8, result) : 1;
    result.clear();
    if (server == nullptr) return 0;
    try {
        // AddGroup gives a private slot; it is turned into a script ID so that slot 0 becomes 1
        // and cannot be mistaken for the failure value 0.
        return PrivateID(server->AddGroup(name, active, rate, bias, lcid, deadBand, type));
    } catch (...) {
        HandleOPCError("OPCAddGroup");
        return 0;
    }
}

long double OPCRemoveGroup(int, TScriptNode* node, std::string& result) {
    TOPCServer* server = FindServer(Int(node, 1, result));
    const std::int32_t id = Int(node, 2, result);
    result.clear();
    // FindGroup is called for its check and its error record; the removal itself works by slot, in
    // the list that the ID's kind selects.
    if (server == nullptr || FindGroup(*server, id) == nullptr) return 1;
    try {
        if (IsPublicGroupID(id))
            server->RemovePublicGroup(PublicSlot(id));
        else
            server->RemoveGroup(PrivateSlot(id));
        return 0;
    } catch (...) {
        HandleOPCError("OPCRemoveGroup");
        return 1;
    }
}

long double OPCAddItem(int paramCount, TScriptNode* node, std::string& result) {
    TOPCGroup* group = GroupParams(node, 1, result);
    // Server and group take two parameters and each item adds a pair of item ID and active flag,
    // so a list of several items has an even count: 6 parameters make two items. The exception is
    // thrown outside the try block and therefore leaves the built-in instead of becoming a
    // recorded OPC error.
    if (paramCount > 4 && paramCount % 2 != 0) throw std::runtime_error("Number of parameters must be dividable by 2.");
    std::vector<TOPCGroup::TItemDefinition> items;
    for (int i = 3; i + 1 <= paramCount; i += 2) {
        TOPCGroup::TItemDefinition item;
        item.ItemID = Text(node, i, result);
        item.Active = Int(node, i + 1, result) == 1;
        items.push_back(std::move(item));
    }
    result.clear();
    if (group == nullptr) return 0;
    try {
        // One item goes through AddItem, which gives its slot directly; the script gets the client
        // handle, since that is what the other item routines look for.
        if (items.size() == 1) return group->Item(group->AddItem(items[0].ItemID, items[0].Active))->Fields().ClientHandle;
        std::vector<std::int32_t> errors;
        std::vector<int> slots;
        group->AddItems(items, errors, slots);
        return slots.size() >= 2 ? group->Item(slots.front())->Fields().ClientHandle : 0;
    } catch (...) {
        HandleOPCError("OPCAddItem");
        return 0;
    }
}

long double OPCRemoveItem(int, TScriptNode* node, std::string& result) {
    TOPCItem* item = ItemParams(node, 1, result);
    result.clear();
    if (item == nullptr) return 1;
    try {
        item->Remove();
        return 0;
    } catch (...) {
        HandleOPCError("OPCRemoveItem");
        return 1;
    }
}

long double OPCGroupByName(int paramCount, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    TOPCServer* server = FindServer(Int(node, 2, result));
    // A bit mask: 1 searches the private groups, 2 the public ones and 3 both. A private group
    // wins when both kinds have the name. Without the parameter only private groups are searched.
    const std::int32_t search = paramCount >= 3 ? Int(node, 3, result) : 1;
    result.clear();
    if (server == nullptr) return 0;
    // Slot 0 is a valid hit, so the test is for 0 or more; the returned ID is at least 1 for
    // either kind, which leaves 0 free for "not found".
    if ((search & 1) != 0)
        if (const int slot = server->GroupIndexByName(name); slot >= 0) return PrivateID(slot);
    if ((search & 2) != 0)
        if (const int slot = server->PublicGroupIndexByName(name); slot >= 0) return PublicID(slot);
    return 0;
}

// The item name comes first, so server and group are parameters 2 and 3. A name the group does not
// have gives 0 without recording an error.
long double OPCItemByName(int, TScriptNode* node, std::string& result) {
    const std::string itemID = Text(node, 1, result);
    TOPCGroup* group = GroupParams(node, 2, result);
    result.clear();
    if (group == nullptr) return 0;
    const int slot = group->ItemIndexByID(itemID);
    return slot >= 0 ? group->Item(slot)->Fields().ClientHandle : 0;
}

// Repeats the test of FindServer instead of calling it, so that asking about an unknown ID neither
// changes the last error nor raises a report in error mode 2.
long double OPCServerExists(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    result.clear();
    return id >= 1 && id <= static_cast<std::int32_t>(Servers().size()) &&
           Servers()[static_cast<std::size_t>(id - 1)] != nullptr;
}

long double OPCGroupExists(int, TScriptNode* node, std::string& result) {
    TOPCServer* server = FindServer(Int(node, 1, result));
    const std::int32_t id = Int(node, 2, result);
    result.clear();
    if (server == nullptr) return 0;
    // The group's absence is a plain answer here and is not recorded, while an unknown server has
    // already been recorded by FindServer.
    return IsPublicGroupID(id) ? server->PublicGroupExists(PublicSlot(id)) : server->GroupExists(PrivateSlot(id));
}

long double OPCItemExists(int, TScriptNode* node, std::string& result) {
    TOPCServer* server = FindServer(Int(node, 1, result));
    const std::int32_t id = Int(node, 2, result);
    result.clear();
    return server != nullptr && server->ItemByClientHandle(id) != nullptr;
}

long double OPCMakeGroupPublic(int, TScriptNode* node, std::string& result) {
    TOPCServer* server = FindServer(Int(node, 1, result));
    const std::int32_t id = Int(node, 2, result);
    result.clear();
    if (server == nullptr) return 0;
    // An ID that is already public ends with 0 and no recorded error, as there is nothing to move;
    // an unknown private ID is recorded by FindGroup.
    TOPCGroup* group = IsPublicGroupID(id) ? nullptr : FindGroup(*server, id);
    if (group == nullptr) return 0;
    try {
        // The group gets an ID of the other kind: public slot 0 becomes 256. Scripts must go on
        // with the returned number.
        return PublicID(group->MoveToPublic());
    } catch (...) {
        HandleOPCError("OPCMakeGroupPublic");
        return 0;
    }
}

// OPCGetPublicGroups(server [, name, ...]): every public group without names.
long double OPCGetPublicGroups(int paramCount, TScriptNode* node, std::string& result) {
    TOPCServer* server = FindServer(Int(node, 1, result));
    std::vector<std::string> names;
    for (int i = 2; i <= paramCount; ++i) names.push_back(Text(node, i, result));
    result.clear();
    if (server == nullptr) return -1;
    try {
        // Failure is -1 here, not 0, so that a result of 0 from the server stays distinct from an
        // error.
        return server->GetPublicGroups(paramCount < 2 ? nullptr : &names, 3);
    } catch (...) {
        HandleOPCError("OPCGetPublicGroups");
        return -1;
    }
}

// ---------------------------------------------------------------- values

// A script error for an item whose value is not what Member asked of it; Failure for the script.
long double WrongValue(const char* member, const TOPCItem& item, const std::string& what, long double failure) {
    // Reports straight to the interpreter whatever the error mode is, and leaves the last OPC
    // error untouched. The failure value is passed in because reading fails with 0 and writing
    // with 1.
    gInterpreter->ReportError(std::string(member) + ": item " + std::to_string(item.Fields().ClientHandle) + " (" +
                              item.Fields().ItemID + ") " + what);
    return failure;
}

// A text as a message shows it: quoted, and cut after 40 characters.
std::string Shown(const std::string& text) {
    constexpr std::size_t kShown = 40;
    return "\"" + (text.size() > kShown ? text.substr(0, kShown) + "..." : text) + "\"";
}

// The scalar Value of the item as a number (Kind 1) or a text (Kind 2, into Result).
long double ScalarAs(const TOPCItem& item, const TOPCValue& value, int kind, std::string& result) {
    if (kind == 2) {
        try {
            result = VariantToString(value);
        } catch (const EOPCConversion&) {
            // Like every value asked for as what it is not: named with the item and the mode that
            // reads it, and the script goes on. VariantToString's own text names neither.
            return WrongValue("OPCGetValue", item, "holds an array of more than one dimension; mode 3 reads its elements.", 0);
        }
        return 0;
    }
    if (kind != 1) return 0;
    // Arrays are refused before the conversion, so the script is told which mode to use instead of
    // getting a text about a failed number.
    if (value.IsArray()) return WrongValue("OPCGetValue", item, "holds an array; mode 3 reads its elements.", 0);
    try {
        // A text is accepted when AsNumber can convert it; otherwise its beginning is shown in the
        // message, cut by Shown so that a long value does not fill it.
        return value.AsNumber();
    } catch (const EOPCConversion&) {
        return WrongValue("OPCGetValue", item, "holds the text " + Shown(value.AsText()) + ", which is no number.", 0);
    }
}

long double OPCGetValue(int paramCount, TScriptNode* node, std::string& result) {
    TOPCItem* item = ItemParams(node, 1, result);
    const std::int32_t mode = Int(node, 3, result);
    const std::int32_t kind = Int(node, 4, result);
    const std::vector<int> indices = IndexParams(node, 5, paramCount, result);
    result.clear();
    if (item == nullptr) return 0;
    const TOPCValue& value = item->Fields().Value;
    // In modes 1 and 2 the mode itself is the wanted kind, number or text, and parameter 4 is
    // ignored. Mode 3 takes the kind from parameter 4 and one index per array dimension from
    // parameter 5 on.
    if (mode == 1 || mode == 2) return ScalarAs(*item, value, mode, result);
    if (mode != 3 || indices.empty()) return 0;
    // Element gives null for indices that fit no element, which becomes a script error and 0
    // instead of a read outside the array.
    const TOPCValue* element = value.Element(indices);
    if (element == nullptr) return WrongValue("OPCGetValue", *item, "has no array element at those indices.", 0);
    return ScalarAs(*item, *element, kind, result);
}

long double OPCSetValue(int paramCount, TScriptNode* node, std::string& result) {
    TOPCItem* item = ItemParams(node, 1, result);
    const std::int32_t mode = Int(node, 3, result);
    const long double number = Num(node, 4, result);
    // Num leaves the text form of parameter 4 in result. It has to be copied now, because the next
    // parameter read uses the same string.
    const std::string text = result;
    const std::int32_t kind = Int(node, 5, result);
    const std::vector<int> indices = IndexParams(node, 6, paramCount, result);
    result.clear();
    if (item == nullptr || (mode == 3 && paramCount < 5)) return 1;
    // Only the item's value is set here; sending it to the server is the task of OPCWrite.
    if (mode == 1) item->SetValue(TOPCValue::Number(number), nullptr);
    else if (mode == 2) item->SetValue(TOPCValue::Text(text), nullptr);
    else if (mode == 3 && (kind == 1 || kind == 2)) {
        TOPCValue value = kind == 1 ? TOPCValue::Number(number) : TOPCValue::Text(text);
        const TOPCValue& current = item->Fields().Value;
        if (!indices.empty()) {
            // The element must exist before it is written: a write cannot enlarge the array, and
            // bad indices give a script error and 1.
            if (current.Element(indices) == nullptr)
                return WrongValue("OPCSetValue", *item, "has no array element at those indices.", 1);
            try {
                // An element has to have the array's own element type, which is the value's type
                // without the array flag. A number written into an array of texts is therefore
                // converted first, and a text that cannot become the element type is reported.
                value = ConvertScalar(value, static_cast<std::uint16_t>(current.Type() & ~kVtArray));
            } catch (const EOPCConversion&) {
                return WrongValue("OPCSetValue", *item,
                                  "holds an array whose elements cannot take the text " + Shown(text) + ".", 1);
            }
        }
        // Without indices in mode 3 the whole value is replaced by the scalar and no conversion to
        // an element type takes place.
        item->SetValue(value, indices.empty() ? nullptr : &indices);
    } else return 1;
    return 0;
}

// The group of parameters 1 and 2 and the slots of the items from parameter 5 (reads) or 4 on.
long double GroupRequest(int paramCount, TScriptNode* node, std::string& result, int firstItem, const char* member,
                         long double unknownGroup, long double unknownItem,
                         void (*request)(TOPCGroup&, int mode, const std::vector<int>* slots, int source)) {
    TOPCServer* server = FindServer(Int(node, 1, result));
    TOPCGroup* group = server != nullptr ? FindGroup(*server, Int(node, 2, result)) : nullptr;
    const std::int32_t mode = Int(node, 3, result);
    // Only reads have a source parameter, and firstItem 5 is the sign of a read. Writes, and reads
    // with three parameters, use 1.
    const std::int32_t source = firstItem == 5 && paramCount >= 4 ? Int(node, 4, result) : 1;
    std::vector<int> slots;
    const bool known = group != nullptr && ItemSlots(*server, node, firstItem, paramCount, result, slots);
    result.clear();
    if (group == nullptr) return unknownGroup;
    if (!known) return unknownItem;
    try {
        // A null slot pointer means that no items were named and the request covers the group; it
        // is not the same as an empty list. With firstItem 5, four parameters give null and five
        // give a list of one slot.
        request(*group, mode, paramCount >= firstItem ? &slots : nullptr, source);
        return 0;
    } catch (...) {
        HandleOPCError(member);
        return unknownItem;
    }
}

long double OPCRead(int paramCount, TScriptNode* node, std::string& result) {
    return GroupRequest(paramCount, node, result, 5, "OPCRead", 1, 1,
                        [](TOPCGroup& group, int mode, const std::vector<int>* slots, int source) {
                            // Mode 3 reads synchronously, with or without a list. In modes 1 and 2
                            // a missing list turns the read into a refresh of the group, which is
                            // why the null tests come before the plain mode tests.
                            if (mode == 3) group.SyncRead(slots, source);
                            else if (slots == nullptr && mode == 1) group.Refresh(source);
                            else if (slots == nullptr && mode == 2) group.RefreshAsync(source);
                            else if (mode == 1) group.AsyncRead(slots, source);
                            else if (mode == 2) group.AsyncRead2(slots, source);
                        });
}

long double OPCWrite(int paramCount, TScriptNode* node, std::string& result) {
    return GroupRequest(paramCount, node, result, 4, "OPCWrite", 1, 2,
                        [](TOPCGroup& group, int mode, const std::vector<int>* slots, int) {
                            // Only slots are passed on and no values, so the values must have been
                            // given to the items with OPCSetValue beforehand. An unknown group
                            // gives 1, an unknown item or a failed write 2.
                            if (mode == 1) group.AsyncWrite(slots);
                            else if (mode == 2) group.AsyncWrite2(slots);
                            else if (mode == 3) group.SyncWrite(slots);
                        });
}

long double LockValues(int paramCount, TScriptNode* node, std::string& result, bool locked) {
    TOPCServer* server = FindServer(Int(node, 1, result));
    TOPCGroup* group = server != nullptr ? FindGroup(*server, Int(node, 2, result)) : nullptr;
    if (group == nullptr) return 1;
    // Exactly two parameters mean the whole group. With more, each further one names an item,
    // looked up in the server.
    if (paramCount == 2) {
        locked ? group->LockAllValues() : group->UnlockAllValues();
        result.clear();
        return 0;
    }
    for (int i = 3; i <= paramCount; ++i) {
        TOPCItem* item = FindItem(*server, Int(node, i, result));
        // Stops at the first unknown item; the items named before it keep their new lock state.
        if (item == nullptr) return 1;
        item->SetLocked(locked);
    }
    result.clear();
    return 0;
}

long double OPCLockValues(int paramCount, TScriptNode* node, std::string& result) {
    return LockValues(paramCount, node, result, true);
}

long double OPCUnlockValues(int paramCount, TScriptNode* node, std::string& result) {
    return LockValues(paramCount, node, result, false);
}

long double OPCArrayLength(int paramCount, TScriptNode* node, std::string& result) {
    TOPCItem* item = ItemParams(node, 1, result);
    const std::int32_t dimension = paramCount >= 3 ? Int(node, 3, result) : 1;
    result.clear();
    if (item == nullptr) return 0;
    const TOPCValue& value = item->Fields().Value;
    // Dimensions count from 1 for scripts and from 0 in Bounds. A value that is no array, or a
    // dimension outside the range, gives 0 without an error. The result is the upper bound of that
    // dimension, not a count of its elements.
    if (!value.IsArray() || dimension < 1 || dimension > value.Dimensions()) return 0;
    return value.Bounds()[static_cast<std::size_t>(dimension - 1)].High;
}

long double OPCArrayNoDimensions(int, TScriptNode* node, std::string& result) {
    TOPCItem* item = ItemParams(node, 1, result);
    result.clear();
    return item != nullptr && item->Fields().Value.IsArray() ? item->Fields().Value.Dimensions() : 0;
}

long double OPCTranslateDataType(int, TScriptNode* node, std::string& result) {
    const std::int32_t type = Int(node, 1, result);
    result.clear();
    // The flag bits are tested first, so an array of texts gives 3 and not 2. The results match
    // the modes of OPCGetValue: 1 number, 2 text, 3 array.
    if ((type & (kVtArray | kVtVector)) != 0) return 3;
    return type == kVtText || type == 30 || type == 31 ? 2 : 1;
}

long double OPCTranslateQuality(int, TScriptNode* node, std::string& result) {
    const std::int32_t quality = Int(node, 1, result);
    result = QualityToText(quality);
    return 0;
}

// ---------------------------------------------------------------- properties

// Seconds from 1 January 1601, where file times begin, to 30 December 1899.
constexpr long double kFileTimeToDateSeconds = 9435312000.0L;

// Codes 2 to 10 belong to items, 11 to 21 to groups and 22 to 27 to servers. Text properties go
// into result with 0 returned, and a code of another kind gives 0.
long double ItemProperty(int code, const TOPCItem& item, std::string& result) {
    const TOPCItem::TFields& f = item.Fields();
    switch (code) {
    case 2: result = f.ItemID; return 0;
    case 3: return f.Active ? 1 : 0;
    case 4: return f.AccessRights;
    case 5: return f.Quality;
    // The stamp counts steps of 100 nanoseconds, so dividing by 1e7 gives seconds, and the
    // subtraction moves the start to 30 December 1899. A stamp of 94353984000000000 gives
    // 9435398400 - 9435312000 = 86400, one day after that start.
    case 6: return f.TimeStamp / 1e7L - kFileTimeToDateSeconds;
    case 7: return f.Error;
    case 8: return f.ClientHandle;
    case 9: return f.ServerHandle;
    case 10: return f.CanonicalDataType;
    default: return 0;
    }
}

long double GroupProperty(int code, TOPCGroup& group, std::string& result) {
    const TOPCGroup::TFields& f = group.Fields();
    switch (code) {
    case 11: result = f.Name; return 0;
    case 12: return f.Active ? 1 : 0;
    case 13: return f.RevisedUpdateRate;
    case 14: return f.LCID;
    case 15: return f.DeadBand;
    case 16: return f.TimeBias;
    case 17: return f.ClientHandle;
    case 18: return f.ServerHandle;
    case 19: return group.ConnectionType();
    case 20: return group.ItemCount();
    case 21: return f.UpdateRate;
    default: return 0;
    }
}

long double ServerProperty(int code, TOPCServer& server, std::string& result) {
    switch (code) {
    case 22: result = server.ComputerName(); return 0;
    case 23: result = server.ProgID(); return 0;
    // Group counts are kept apart for private and public groups; code 24 adds the two.
    case 24: return server.GroupCount() + server.PublicGroupCount();
    case 25: return server.GroupCount();
    case 26: return server.PublicGroupCount();
    case 27: return server.Connected() ? 1 : 0;
    default: return 0;
    }
}

long double OPCGetProperty(int paramCount, TScriptNode* node, std::string& result) {
    const std::int32_t code = Int(node, 1, result);
    TOPCServer* server = FindServer(Int(node, 2, result));
    const std::int32_t group = paramCount >= 3 ? Int(node, 3, result) : 0;
    const std::int32_t item = paramCount >= 4 ? Int(node, 4, result) : 0;
    result.clear();
    if (server == nullptr) return 0;
    // The number of parameters, not the code, decides whose property is read: two for the server,
    // three for a group, four or more for an item. The item is found through the server, so the
    // group parameter is read but not checked in the item form.
    if (paramCount >= 4) {
        TOPCItem* found = FindItem(*server, item);
        return found != nullptr ? ItemProperty(code, *found, result) : 0;
    }
    if (paramCount == 3) {
        TOPCGroup* found = FindGroup(*server, group);
        return found != nullptr ? GroupProperty(code, *found, result) : 0;
    }
    return ServerProperty(code, *server, result);
}

// Lists the properties that OPCSetProperty refuses with a script error, among them names, handles,
// counts and the values that come from the server. Codes that are neither listed here nor handled
// in OPCSetProperty pass without any effect.
bool CannotAlter(int code) {
    return code == 2 || (code >= 4 && code <= 11) || code == 17 || code == 18 || code == 20 ||
           (code >= 22 && code <= 26);
}

long double OPCSetProperty(int paramCount, TScriptNode* node, std::string& result) {
    const std::int32_t code = Int(node, 1, result);
    const long double value = Num(node, 2, result);
    TOPCServer* server = FindServer(Int(node, 3, result));
    // Value is parameter 2 here, so every ID stands one place later than in OPCGetProperty: four
    // parameters address a group and five an item. In the item form no group is looked up and
    // group stays null.
    TOPCGroup* group = server != nullptr && paramCount == 4 ? FindGroup(*server, Int(node, 4, result)) : nullptr;
    TOPCItem* item = server != nullptr && paramCount >= 5 ? FindItem(*server, Int(node, 5, result)) : nullptr;
    result.clear();
    // The missing object has already been recorded by its Find function, so only the return value
    // is left to give.
    if (server == nullptr || (paramCount == 4 && group == nullptr) || (paramCount >= 5 && item == nullptr)) return 1;
    if (CannotAlter(code)) {
        gInterpreter->ReportError("OPCSetProperty: Cannot alter this property.");
        return 0;
    }
    try {
        const auto whole = static_cast<int>(RoundToInt(value));
        if (item != nullptr && code == 3) item->SetActive(whole == 1);
        // Ends the item and server forms; the codes below apply to groups only.
        if (group == nullptr) return 0;
        switch (code) {
        case 12: group->SetActive(whole == 1); break;
        case 13: group->SetUpdateRate(whole); break;
        case 14: group->SetLCID(whole); break;
        // The dead band takes the value unrounded, unlike the other group properties: 2.5 stays
        // 2.5 here, while they get the rounded whole number.
        case 15: group->SetDeadBand(static_cast<float>(value)); break;
        case 16: group->SetTimeBias(whole); break;
        default: break;
        }
        return 0;
    } catch (...) {
        HandleOPCError("OPCSetProperty");
        return 1;
    }
}

// ---------------------------------------------------------------- subscriptions

// The group of parameters 1 and 2 subscribed or unsubscribed; 0 on success, else 1.
long double Subscription(TScriptNode* node, std::string& result, bool subscribe) {
    TOPCGroup* group = GroupParams(node, 1, result);
    result.clear();
    if (group == nullptr) return 1;
    try {
        // Both directions share the lookup and the failure value; the flag chooses the call and,
        // below, the name under which an error is recorded.
        subscribe ? group->Subscribe() : group->Unsubscribe();
        return 0;
    } catch (...) {
        HandleOPCError(subscribe ? "OPCSubscribeGroup" : "OPCUnsubscribeGroup");
        return 1;
    }
}

long double OPCSubscribeGroup(int, TScriptNode* node, std::string& result) {
    return Subscription(node, result, true);
}

long double OPCUnsubscribeGroup(int, TScriptNode* node, std::string& result) {
    return Subscription(node, result, false);
}

// Called after a data change that changed at least one unlocked item of Group.
void OPCDataChangeHandler(TOPCGroup& group) {
    auto& servers = Servers();
    // The callback gets only the group, so its server is searched by address to find the entry
    // whose registrations apply.
    std::size_t entry = 0;
    while (entry < servers.size() && servers[entry].get() != &group.Server()) ++entry;
    if (entry == servers.size() || entry >= gOPCDataChangeEvents.size()) {
        gInterpreter->ReportError("Could not find OPC server associated with OPC Group data change event handler.");
        return;
    }
    const OPCDataChangeRegistration* registration = nullptr;
    // Free entries are skipped by their AtomID of 0, as their zero handle could otherwise be
    // compared with a group's handle. OPCSetDataChangeEvent keeps at most one registration per
    // group.
    for (const OPCDataChangeRegistration& candidate : gOPCDataChangeEvents[entry])
        if (candidate.AtomID != 0 && candidate.GroupHandle == group.Fields().ClientHandle) registration = &candidate;
    if (registration == nullptr) {
        gInterpreter->ReportError("Could not find OPC group associated with OPC Group data change event handler.");
        return;
    }
    TAtom* atom = FindAtomByID(gSimulator->Handler.MainRoot, registration->AtomID);
    if (atom == nullptr) {
        // The atom no longer exists, so the group's callback is taken off; without this each
        // further data change would repeat the vain search through the tree.
        group.SetDataChangeProc(nullptr);
        return;
    }
    // The atom is passed in both atom positions, and the registered code tells its OnEvent
    // handling which data change this was.
    gSimulator->FireImmediateEvent(atom, atom, static_cast<int>(TAtomTrigger::OnEvent), registration->EventCode);
}

long double OPCSetDataChangeEvent(int, TScriptNode* node, std::string& result) {
    TAtom* atom = nullptr;
    // The return value shows which parameter was wrong: 1 for the atom, 2 for the server and 3 for
    // the group.
    if (!AtomParameter(node, 3, atom)) return 1;
    const std::int32_t serverID = Int(node, 1, result);
    const std::int32_t code = Int(node, 4, result);
    const std::int32_t groupID = Int(node, 2, result);
    result.clear();
    TOPCServer* server = FindServer(serverID);
    if (server == nullptr) return 2;
    TOPCGroup* group = FindGroup(*server, groupID);
    if (group == nullptr) return 3;
    auto& registrations = gOPCDataChangeEvents[static_cast<std::size_t>(serverID - 1)];
    OPCDataChangeRegistration* slot = nullptr;
    // A registration the group already has is overwritten, so registering again replaces atom and
    // code instead of adding a second event.
    for (auto& candidate : registrations)
        if (candidate.AtomID != 0 && candidate.GroupHandle == group->Fields().ClientHandle) slot = &candidate;
    // Only when the group has none is the first free entry taken; the test on slot keeps an
    // earlier find from being replaced.
    for (auto& candidate : registrations)
        if (slot == nullptr && candidate.AtomID == 0) slot = &candidate;
    if (slot == nullptr) {
        // With no free entry the list grows by 4 and the first new one is used: from 4 entries to
        // 8, the slot is index 4. The pointer is taken after the resize, because growing may move
        // the entries.
        registrations.resize(registrations.size() + 4);
        slot = &registrations[registrations.size() - 4];
    }
    *slot = {atom->ID, code, group->Fields().ClientHandle};
    // The callback is set after the registration is filled in, so the handler can find its entry
    // from the first call on.
    group->SetDataChangeProc(OPCDataChangeHandler);
    return 0;
}

long double OPCDeleteDataChangeEvent(int, TScriptNode* node, std::string& result) {
    TAtom* atom = LastAtom();
    const std::int32_t serverID = Int(node, 1, result);
    const std::int32_t groupID = Int(node, 2, result);
    result.clear();
    if (atom == nullptr) return 1;
    TOPCServer* server = FindServer(serverID);
    if (server == nullptr) return 2;
    TOPCGroup* group = FindGroup(*server, groupID);
    if (group == nullptr) return 3;
    for (auto& registration : gOPCDataChangeEvents[static_cast<std::size_t>(serverID - 1)])
        if (registration.AtomID == atom->ID && registration.GroupHandle == group->Fields().ClientHandle) {
            registration = {};
            // Clearing the entry and removing the callback go together: a callback without its
            // registration would report an error at each data change.
            group->SetDataChangeProc(nullptr);
            return 0;
        }
    return 3;
}

// ---------------------------------------------------------------- configurations

// The named values of OPCLoadConfiguration, in the order they go to the atom.
std::vector<std::pair<std::string, long double>> ConfigurationNames(TOPCServer& server) {
    // The order is private groups, public groups, items of private groups, items of public groups,
    // each in slot order. A private group Tank in slot 0 with item Level gives prg_Tank with value
    // 1 and later prg_Tank_i_Level with the item's client handle. Empty slots are left out.
    std::vector<std::pair<std::string, long double>> names;
    for (int slot = 0; slot < server.GroupSlots(); ++slot)
        if (TOPCGroup* group = server.Group(slot)) names.emplace_back("prg_" + group->Fields().Name, PrivateID(slot));
    for (int slot = 0; slot < server.PublicGroupSlots(); ++slot)
        if (TOPCGroup* group = server.PublicGroup(slot)) names.emplace_back("pbg_" + group->Fields().Name, PublicID(slot));
    const auto addItems = [&names](TOPCGroup& group, const std::string& prefix) {
        for (int slot = 0; slot < group.ItemSlots(); ++slot)
            if (TOPCItem* item = group.Item(slot))
                names.emplace_back(prefix + group.Fields().Name + "_i_" + item->Fields().ItemID,
                                   item->Fields().ClientHandle);
    };
    for (int slot = 0; slot < server.GroupSlots(); ++slot)
        if (TOPCGroup* group = server.Group(slot)) addItems(*group, "prg_");
    for (int slot = 0; slot < server.PublicGroupSlots(); ++slot)
        if (TOPCGroup* group = server.PublicGroup(slot)) addItems(*group, "pbg_");
    return names;
}

void WriteNamedValues(TAtom& atom, const std::vector<std::pair<std::string, long double>>& names, int start) {
    constexpr std::size_t kMaxAttributes = 65535;
    for (const auto& [name, value] : names) {
        // From start 1 on, the values go to consecutive positions and overwrite what is there:
        // start 3 with two names fills attributes 3 and 4. With a lower start each is appended, so
        // an atom with 5 attributes gets numbers 6 and 7.
        std::size_t position = start >= 1 ? static_cast<std::size_t>(start++) : atom.Attributes.size() + 1;
        // Checked before the cast to 16 bits below, where a larger position would wrap around to a
        // small attribute count.
        if (position > kMaxAttributes) throw EOPCBase("The atom cannot hold more than 65535 attributes.");
        // Grows the atom only when the position lies beyond its end; a start past the end
        // therefore also creates the attributes in between.
        if (atom.Attributes.size() < position)
            gSimulator->Handler.SetAttributeCount(atom, static_cast<std::uint16_t>(position), "");
        TAttribute& attribute = *atom.Attributes[position - 1];
        attribute.Name = name;
        attribute.Value = static_cast<double>(value);
        attribute.IsNumber = true;
    }
}

long double OPCLoadConfiguration(int paramCount, TScriptNode* node, std::string& result) {
    const std::string fileName = Text(node, 1, result);
    const std::string computer = Text(node, 2, result);
    const std::string progID = Text(node, 3, result);
    TAtom* atom = nullptr;
    // The atom is optional: if it is not given or cannot be resolved, the configuration is still
    // loaded and only the writing of names is skipped.
    if (paramCount >= 4 && !AtomParameter(node, 4, atom)) atom = nullptr;
    const std::int32_t start = paramCount >= 5 ? Int(node, 5, result) : 0;
    result.clear();
    std::unique_ptr<TOPCServer> server = Links().Opc().CreateServer(false, 1);
    if (server == nullptr) return 0;
    try {
        server->LoadFromFile(fileName, computer, progID);
        // Runs before the server is stored, so an error here, such as too many attributes,
        // discards the loaded server and gives 0. Attributes written up to then remain.
        if (atom != nullptr) WriteNamedValues(*atom, ConfigurationNames(*server), start);
    } catch (...) {
        HandleOPCError("OPCLoadConfiguration");
        return 0;
    }
    // Reached only when everything succeeded; the IDs written to the atom are used together with
    // the server ID returned here.
    return StoreServer(std::move(server));
}

long double OPCSaveConfiguration(int, TScriptNode* node, std::string& result) {
    TOPCServer* server = FindServer(Int(node, 1, result));
    const std::string fileName = Text(node, 2, result);
    result.clear();
    // An unknown server gives 1 and a failed save 2, so a script can tell a wrong ID from a file
    // problem.
    if (server == nullptr) return 1;
    try {
        server->SaveToFile(fileName);
        return 0;
    } catch (...) {
        HandleOPCError("OPCSaveConfiguration");
        return 2;
    }
}

long double DisplayOPCBrowser(int paramCount, TScriptNode* node, std::string& result) {
    const std::int32_t mode = paramCount >= 1 ? Int(node, 1, result) : 1;
    std::string fileName = paramCount >= 2 ? Text(node, 2, result) : "";
    // A script may pass the number 0 where it has no file; its text form is treated as an empty
    // name.
    if (fileName == "0") fileName.clear();
    const std::string computer = Text(node, 3, result);
    const std::string progID = Text(node, 4, result);
    result.clear();
    if (mode == 0) Links().Opc().HideOPCBrowser();
    if (mode == 1) Links().Opc().ShowOPCBrowser(fileName);
    // Only this mode produces a text for the script; hiding and showing leave result empty.
    if (mode == 2) result = Links().Opc().BrowseConfiguration(fileName, computer, progID);
    return 0;
}

long double OPCGetLastError(int, TScriptNode*, std::string& result) {
    result.clear();
    return gOPCLastError;
}

long double OPCGetLastErrorMsg(int, TScriptNode*, std::string& result) {
    result = gOPCLastErrorMsg;
    return 0;
}

long double OPCSetErrorHandling(int, TScriptNode* node, std::string& result) {
    // Takes effect from the next recorded error on; an error that is already stored is not
    // reported afterwards.
    gOPCErrorMode = Int(node, 1, result);
    result.clear();
    return 0;
}

const TFunctionTableRow kOpcRoutines[] = {
    {1004, DisplayOPCBrowser},     {1005, OPCConnect},          {1006, OPCDisconnect},
    {1007, OPCAddGroup},           {1008, OPCRemoveGroup},      {1009, OPCAddItem},
    {1010, OPCRemoveItem},         {1011, OPCGetLastError},     {1012, OPCGetLastErrorMsg},
    {1013, OPCGetProperty},        {1014, OPCGetValue},         {1015, OPCSubscribeGroup},
    {1016, OPCRead},               {1017, OPCGroupByName},      {1018, OPCItemByName},
    {1019, OPCLoadConfiguration},  {1020, OPCSaveConfiguration}, {1021, OPCServerExists},
    {1022, OPCGroupExists},        {1023, OPCItemExists},       {1024, OPCSetValue},
    {1025, OPCWrite},              {1026, OPCGetPublicGroups},  {1027, OPCSetProperty},
    {1028, OPCLockValues},         {1029, OPCUnlockValues},     {1030, OPCTranslateDataType},
    {1031, OPCArrayLength},        {1032, OPCArrayNoDimensions}, {1033, OPCUnsubscribeGroup},
    {1034, OPCSetErrorHandling},   {1035, OPCMakeGroupPublic},  {1037, OPCTranslateQuality},
    {1060, OPCSetDataChangeEvent}, {1061, OPCDeleteDataChangeEvent},
};

} // namespace

void RegisterOpcBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kOpcRoutines);
}

// Returns errors, error mode and registrations to their starting values. The server list belongs
// to the link services and is not touched here; StoreServer sizes the registration list again when
// it next stores a server.
void ResetOpcBuiltinState() {
    gOPCDataChangeEvents.clear();
    gOPCLastErrorMsg.clear();
    gOPCLastError = 0;
    gOPCErrorMode = 0;
}

} // namespace kq
