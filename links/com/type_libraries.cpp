#include "links/com/type_libraries.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "kernel/services/service_registry.h"
#include "kernel/services/settings_services.h"
#include "links/com/dbus_objects.h"

namespace kq::links {

namespace {

constexpr char kBusPrefix[] = "bus:";
constexpr char kInterfaceVersion[] = "1.0";
constexpr int kMaxIntrospectedObjects = 200; // a service's object tree is read this far

std::vector<TRegEntry> InterfaceFiles() {
    std::vector<TRegEntry> entries;
    std::set<std::string> seen;
    const QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                          QStringLiteral("dbus-1/interfaces"),
                                                          QStandardPaths::LocateDirectory);
    for (const QString& folder : folders) {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
        for (const QFileInfo& file : files) {
            const std::string id = file.completeBaseName().toStdString();
            if (!seen.insert(id).second) continue;
            entries.push_back({file.absoluteFilePath().toStdString(), id, kInterfaceVersion, id});
        }
    }
    return entries;
}

std::vector<TRegEntry> RunningServices() {
    std::vector<TRegEntry> entries;
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (bus == nullptr) return entries;
    const QDBusReply<QStringList> names = bus->registeredServiceNames();
    if (!names.isValid()) return entries;
    for (const QString& name : names.value()) {
        if (name.startsWith(QLatin1Char(':'))) continue;
        const std::string id = name.toStdString();
        entries.push_back({kBusPrefix + id, id, kInterfaceVersion, id});
    }
    return entries;
}

void AddInterfaces(const std::vector<TDBusInterface>& found, std::vector<TDBusInterface>& interfaces) {
    for (const TDBusInterface& face : found) {
        bool known = IsStandardInterface(face.Name);
        for (const TDBusInterface& other : interfaces) known = known || other.Name == face.Name;
        if (!known) interfaces.push_back(face);
    }
}

// The interfaces of every object of Service, read from "/" down.
std::vector<TDBusInterface> ServiceInterfaces(const std::string& service) {
    std::vector<TDBusInterface> interfaces;
    std::vector<std::string> paths{"/"};
    for (std::size_t i = 0; i < paths.size() && i < kMaxIntrospectedObjects; ++i) {
        const TDBusNode node = ParseIntrospection(QString::fromStdString(IntrospectObject(service, paths[i])));
        AddInterfaces(node.Interfaces, interfaces);
        for (const std::string& child : node.Children)
            paths.push_back(paths[i] == "/" ? "/" + child : paths[i] + "/" + child);
    }
    return interfaces;
}

} // namespace

std::vector<TRegEntry> RegisteredTypeLibraries() {
    std::vector<TRegEntry> entries = InterfaceFiles();
    const std::size_t files = entries.size();
    for (TRegEntry& service : RunningServices()) {
        const auto end = entries.begin() + static_cast<std::ptrdiff_t>(files);
        const bool described = std::any_of(entries.begin(), end, [&](const TRegEntry& file) {
            return file.LibraryId == service.LibraryId;
        });
        if (!described) entries.push_back(std::move(service));
    }
    return entries;
}

std::vector<std::string> ChosenReferenceIds() {
    return Settings().SubkeyNames(kReferencesKey);
}

void SaveReferences(const std::vector<TRegEntry>& entries) {
    SettingsServices& settings = Settings();
    for (const std::string& id : settings.SubkeyNames(kReferencesKey)) {
        const std::string subkey = std::string(kReferencesKey) + "\\" + id;
        for (const std::string& name : settings.ValueNames(subkey)) settings.DeleteValue(subkey, name);
    }
    for (const TRegEntry& entry : entries) {
        const std::string subkey = std::string(kReferencesKey) + "\\" + entry.LibraryId;
        settings.WriteText(subkey, "FileName", entry.FileName);
        settings.WriteText(subkey, "Version", entry.Version);
    }
    settings.Sync();
}

std::vector<TRegEntry> ReferencedLibraries() {
    const std::vector<TRegEntry> registered = RegisteredTypeLibraries();
    std::vector<TRegEntry> referenced;
    for (const std::string& id : ChosenReferenceIds()) {
        const std::string subkey = std::string(kReferencesKey) + "\\" + id;
        const std::string version = Settings().ReadText(subkey, "Version").Value;
        for (const TRegEntry& entry : registered)
            if (entry.LibraryId == id && entry.Version == version) referenced.push_back(entry);
    }
    return referenced;
}

std::vector<TDBusInterface> LoadTypeLibrary(const TRegEntry& entry) {
    if (entry.FileName.rfind(kBusPrefix, 0) == 0) return ServiceInterfaces(entry.FileName.substr(sizeof kBusPrefix - 1));
    QFile file(QString::fromStdString(entry.FileName));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Cannot read the type library " + entry.FileName);
    return ParseIntrospection(QString::fromUtf8(file.readAll())).Interfaces;
}

} // namespace kq::links
