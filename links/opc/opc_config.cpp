// The configuration files of a server connection: TOPCServer.SaveToFile and LoadFromFile.

#include <chrono>
#include <filesystem>
#include <thread>

#include "kernel/base/number_text.h"
#include "links/opc/ini_file.h"
#include "links/opc/opc_client.h"

namespace kq::links::opc {

namespace {

// A count above this is taken for a damaged file: loading it would ask the server for as many
// groups or items with empty names.
constexpr int kMaxSectionCount = 10000;

// Raises the exception being handled again, of its own class, with Prefix before its message.
[[noreturn]] void RethrowWithPrefix(const std::string& prefix) {
    // The bare throw raises the exception now being handled, so this must run inside a catch
    // block; with none active, the program would terminate. Handlers are tried from top to bottom,
    // so a new class belongs above its base, or it would come out as the base. A class derived
    // from EOPCBase without its own handler leaves as the first listed base that matches.
    try {
        throw;
    } catch (const EOPCConnectError& e) {
        // Result goes into the new exception, so a caller that tests the code still sees the one
        // the failing call reported.
        throw EOPCConnectError(prefix + e.what(), e.Result);
    } catch (const EOPCGroupError& e) {
        throw EOPCGroupError(prefix + e.what(), e.Result);
    } catch (const EOPCPublicGroupError& e) {
        throw EOPCPublicGroupError(prefix + e.what(), e.Result);
    } catch (const EOPCItemError& e) {
        throw EOPCItemError(prefix + e.what(), e.Result);
    } catch (const EOPCSyncError& e) {
        throw EOPCSyncError(prefix + e.what(), e.Result);
    } catch (const EOPCASyncError& e) {
        throw EOPCASyncError(prefix + e.what(), e.Result);
    } catch (const EOPCASync2Error& e) {
        throw EOPCASync2Error(prefix + e.what(), e.Result);
    } catch (const EOPCResult& e) {
        throw EOPCResult(prefix + e.what(), e.Result);
    } catch (const EOPCLoadFromFile& e) {
        throw EOPCLoadFromFile(prefix + e.what());
    } catch (const EOPCBase& e) {
        throw EOPCBase(prefix + e.what());
    }
}

// Numbers start at 0: kind "Group" with number 0 gives "Group0". Saving and loading both build
// their names here, so a change of form affects files already written.
std::string Section(const char* kind, int number) {
    return kind + std::to_string(number);
}

int ReadCount(const TIniFile& ini, const std::string& section, const char* key) {
    const int count = ini.ReadInteger(section, key, 0);
    // 10000 passes and 10001 throws. A missing key reads as 0, and a negative count also passes;
    // in both cases the caller's loop makes no pass.
    if (count > kMaxSectionCount)
        throw EOPCLoadFromFile(section + " " + key + "=" + std::to_string(count) + " is more than " +
                               std::to_string(kMaxSectionCount) + ".");
    return count;
}

void WriteGroup(TIniFile& ini, const TOPCGroup& group, int number) {
    const std::string section = Section("Group", number);
    const TOPCGroup::TFields& record = group.Fields();
    ini.WriteString(section, "Name", record.Name);
    ini.WriteInteger(section, "Active", record.Active ? 1 : 0);
    ini.WriteInteger(section, "UpdateRate", record.UpdateRate);
    ini.WriteInteger(section, "LCID", record.LCID);
    ini.WriteInteger(section, "TimeBias", record.TimeBias);
    // Widening the float to double is exact, and LoadFromFile narrows the number it reads back to
    // float.
    ini.WriteString(section, "DeadBand", FormatShortest(static_cast<double>(record.DeadBand)));
    ini.WriteInteger(section, "ConnectionType", group.ConnectionType());
    ini.WriteString(section, "NoItems", std::to_string(group.ItemCount()));
}

void WriteItems(TIniFile& ini, TOPCGroup& group) {
    int number = 0;
    for (int slot = 0; slot < group.ItemSlots(); ++slot)
        if (const TOPCItem* item = group.Item(slot)) {
            const std::string section = Section("Item", number++);
            ini.WriteString(section, "Name", item->Fields().ItemID);
            ini.WriteInteger(section, "Active", item->Fields().Active ? 1 : 0);
        }
}

} // namespace

void TOPCServer::WriteConfiguration(TIniFile& ini) {
    ini.WriteString("Server", "ComputerName", ComputerName_);
    ini.WriteString("Server", "ProgID", ProgID_);
    ini.WriteInteger("Server", "NoGroups", GroupCount_);
    ini.WriteInteger("Server", "NoPublicGroups", 0);
    // Sections are numbered by filled slots, not by slot index: groups in slots 0 and 2 become
    // Group0 and Group1. LoadFromFile counts from 0 to NoGroups - 1 and needs this unbroken run.
    int number = 0;
    for (int slot = 0; slot < GroupSlots(); ++slot)
        if (TOPCGroup* group = Group(slot)) {
            WriteGroup(ini, *group, number++);
            WriteItems(ini, *group);
        }
    int published = 0;
    for (int slot = 0; slot < PublicGroupSlots(); ++slot) {
        const TOPCGroup* group = PublicGroup(slot);
        // A skipped group uses up no number: of three public groups whose second is
        // kConnectionNone, the others become PublicGroup0 and PublicGroup1.
        if (group == nullptr || group->ConnectionType() == kConnectionNone) continue;
        const std::string section = Section("PublicGroup", published++);
        // Name and connection type are enough, since loading looks the group up by name instead of
        // creating it.
        ini.WriteString(section, "Name", group->Fields().Name);
        ini.WriteInteger(section, "ConnectionType", group->ConnectionType());
    }
    // The count is known only after the loop and can be lower than PublicGroupCount_, because of
    // the groups skipped above.
    ini.WriteInteger("Server", "NoPublicGroups", published);
}

std::string TOPCServer::ConfigurationText() {
    TIniFile ini;
    WriteConfiguration(ini);
    return ini.Text();
}

void TOPCServer::SaveToFile(const std::string& fileName) {
    try {
        std::error_code ignored;
        // With the error_code overload, a file that isn't there yet or can't be removed raises no
        // exception here.
        std::filesystem::remove(fileName, ignored);
        TIniFile ini;
        WriteConfiguration(ini);
        ini.Save(fileName);
    } catch (const EOPCBase&) {
        RethrowWithPrefix("Could not save file to INI file '" + fileName + "'. ");
    }
}

void TOPCServer::LoadFromFile(const std::string& fileName, const std::string& computer, const std::string& progID) {
    std::error_code missing;
    // This test stands before the try block, so its message gets no prefix, and a wrong file name
    // leaves the present connection and groups alone. A directory fails it too.
    if (!std::filesystem::is_regular_file(fileName, missing))
        throw EOPCLoadFromFile("File " + fileName + " does not exist.");
    try {
        TIniFile ini;
        // The file is read before Clear, so an exception from Load leaves the current groups in
        // place.
        ini.Load(fileName);
        Clear();
        // Each argument overrides the file on its own: an empty computer with a given progID takes
        // ComputerName from the file and keeps the caller's progID.
        Connect(computer.empty() ? ini.ReadString("Server", "ComputerName", "") : computer,
                progID.empty() ? ini.ReadString("Server", "ProgID", "") : progID);
        std::this_thread::sleep_for(std::chrono::milliseconds(kLoadSettleMilliseconds));
        const int groups = ReadCount(ini, "Server", "NoGroups");
        for (int i = 0; i < groups; ++i) {
            const std::string section = Section("Group", i);
            // AddGroup takes the time bias before the LCID, the reverse of the order in the file;
            // both are int, so a swap would compile. The returned slot, not i, must be used to
            // reach the new group.
            const int slot = AddGroup(ini.ReadString(section, "Name", ""), ini.ReadBool(section, "Active", false),
                                      ini.ReadInteger(section, "UpdateRate", 0), ini.ReadInteger(section, "TimeBias", 0),
                                      ini.ReadInteger(section, "LCID", 0),
                                      static_cast<float>(ini.ReadFloat(section, "DeadBand", 0)),
                                      ini.ReadInteger(section, "ConnectionType", 0));
            const int items = ReadCount(ini, section, "NoItems");
            for (int j = 0; j < items; ++j)
                Group(slot)->AddItem(ini.ReadString(Section("Item", j), "Name", ""),
                                     ini.ReadBool(Section("Item", j), "Active", false));
        }
        const int publicGroups = ReadCount(ini, "Server", "NoPublicGroups");
        for (int i = 0; i < publicGroups; ++i) {
            const std::string section = Section("PublicGroup", i);
            // Without a ConnectionType key a public group gets 1 (kManual), while a private group
            // above gets 0 (kAsyncRefresh).
            GetPublicGroupByName(ini.ReadString(section, "Name", ""), ini.ReadInteger(section, "ConnectionType", 1));
        }
    } catch (const EOPCBase&) {
        RethrowWithPrefix("Could not load INI file '" + fileName + "'. ");
    }
}

} // namespace kq::links::opc
