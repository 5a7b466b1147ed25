#pragma once
// The type libraries of this machine: the D-Bus interface files of the dbus-1/interfaces folders
// of the XDG data folders (the library id is the file's name without ".xml"), and the services
// running on the session bus (the library id is the bus name, the location "bus:" and the name).
// Chosen references live in the settings under "\References", one subkey per library id with the
// values "FileName" and "Version".

#include <string>
#include <vector>

#include "links/com/dbus_interfaces.h"

namespace kq::links {

struct TRegEntry {
    std::string FileName;
    std::string LibraryId;
    std::string Version;
    std::string DisplayName;
};

inline constexpr char kReferencesKey[] = "\\References";

// Every library found, interface files first (the first folder of XDG order wins), then the
// services that no file describes.
std::vector<TRegEntry> RegisteredTypeLibraries();
// The library ids of the chosen references.
std::vector<std::string> ChosenReferenceIds();
// Replaces the chosen references with Entries.
void SaveReferences(const std::vector<TRegEntry>& entries);
// The chosen references whose library is still found, in the order of their ids.
std::vector<TRegEntry> ReferencedLibraries();

// The interfaces of the library; raises std::runtime_error when it cannot be read.
std::vector<TDBusInterface> LoadTypeLibrary(const TRegEntry& entry);

} // namespace kq::links
