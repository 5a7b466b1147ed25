#include "links/database/connection_target.h"

#include <QUrl>
#include <QUrlQuery>

#include <cstdlib>
#include <filesystem>

#include "kernel/base/text_routines.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/settings_services.h"
#include "kernel/settings/paths.h"
#include "platform/secret_store.h"

namespace kq::links {

namespace {

constexpr char kAliasesKey[] = "\\Database\\Aliases";

std::string AliasKey(const std::string& name) {
    return std::string(kAliasesKey) + "\\" + name;
}

std::string SecretKey(const std::string& name) {
    return "database alias " + name;
}

std::string TrimmedText(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "SQLite" and "PostgreSQL" (or the Qt driver names), ASCII case ignored; empty means SQLite.
std::optional<std::string> DriverOfName(const std::string& name) {
    if (name.empty() || SameTextAscii(name, "SQLite") || SameTextAscii(name, kSqliteDriver)) return kSqliteDriver;
    if (SameTextAscii(name, "PostgreSQL") || SameTextAscii(name, kPostgresDriver)) return kPostgresDriver;
    return std::nullopt;
}

// The alias's stored spelling of Name, ASCII case ignored.
std::optional<std::string> StoredAliasName(const std::string& name) {
    if (name.empty()) return std::nullopt;
    for (const std::string& stored : Settings().SubkeyNames(kAliasesKey))
        if (SameTextAscii(stored, name)) return stored;
    return std::nullopt;
}

std::string StoredText(const std::string& key, const char* value) {
    return Settings().ReadValue(key, value).value_or("");
}

bool IsPostgresAddress(const std::string& name) {
    return name.rfind("postgresql://", 0) == 0 || name.rfind("postgres://", 0) == 0;
}

// postgresql://user:password@host:port/database?option=value&...
TConnectionTarget PostgresAddressTarget(const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    TConnectionTarget target;
    target.Driver = kPostgresDriver;
    target.Host = url.host().toStdString();
    target.Port = url.port(-1);
    target.User = url.userName().toStdString();
    target.Password = url.password().toStdString();
    target.Database = url.path().mid(1).toStdString();
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        ApplyParamLine((name + "=" + value).toStdString(), target);
    return target;
}

void AddOption(std::string& options, const std::string& option) {
    if (!options.empty()) options += ";";
    options += option;
}

} // namespace

void StoreDatabaseAlias(const std::string& name, const TDatabaseAlias& alias, const std::string& password) {
    SettingsServices& settings = Settings();
    const std::string key = AliasKey(name);
    settings.WriteText(key, "Driver", alias.Driver);
    settings.WriteText(key, "Database", alias.Database);
    settings.WriteText(key, "Host", alias.Host);
    settings.WriteInteger(key, "Port", alias.Port);
    settings.WriteText(key, "User", alias.User);
    settings.WriteText(key, "Parameter Line 1", alias.ParamLine1);
    settings.WriteText(key, "Parameter Line 2", alias.ParamLine2);
    settings.Sync();
    if (password.empty())
        DeleteSecret(SecretKey(name));
    else
        StoreSecret(SecretKey(name), password);
}

std::optional<TConnectionTarget> AliasTarget(const std::string& name) {
    const std::optional<std::string> stored = StoredAliasName(name);
    if (!stored) return std::nullopt;
    const std::string key = AliasKey(*stored);
    const std::optional<std::string> driver = DriverOfName(StoredText(key, "Driver"));
    if (!driver) return std::nullopt;
    TConnectionTarget target;
    target.Driver = *driver;
    target.Database = StoredText(key, "Database");
    if (target.Driver == kSqliteDriver) target.Database = ResolvePath(target.Database);
    target.Host = StoredText(key, "Host");
    const TSettingValue<std::int32_t> port = Settings().ReadInteger(key, "Port");
    if (port.Status == TSettingStatus::Found) target.Port = port.Value;
    target.User = StoredText(key, "User");
    target.Password = ReadSecret(SecretKey(*stored)).value_or("");
    ApplyParamLine(StoredText(key, "Parameter Line 1"), target);
    ApplyParamLine(StoredText(key, "Parameter Line 2"), target);
    return target;
}

void ApplyParamLine(const std::string& line, TConnectionTarget& target) {
    const std::size_t equals = line.find('=');
    if (TrimmedText(line).empty()) return;
    const std::string name = TrimmedText(line.substr(0, equals));
    const std::string value = equals == std::string::npos ? "" : TrimmedText(line.substr(equals + 1));
    if (SameTextAscii(name, "USER NAME") || SameTextAscii(name, "USER"))
        target.User = value;
    else if (SameTextAscii(name, "PASSWORD"))
        target.Password = value;
    else if (SameTextAscii(name, "HOST") || SameTextAscii(name, "SERVER NAME"))
        target.Host = value;
    else if (SameTextAscii(name, "PORT"))
        target.Port = std::atoi(value.c_str());
    else if (SameTextAscii(name, "DATABASE NAME") || SameTextAscii(name, "DATABASE"))
        target.Database = target.Driver == kSqliteDriver ? ResolvePath(value) : value;
    else
        AddOption(target.Options, name + "=" + value);
}

TConnectionTarget DatabaseTarget(const std::string& databaseName) {
    if (std::optional<TConnectionTarget> alias = AliasTarget(databaseName)) return *alias;
    if (IsPostgresAddress(databaseName)) return PostgresAddressTarget(databaseName);
    TConnectionTarget target;
    target.Database = ResolvePath(databaseName);
    return target;
}

std::optional<TLocalTable> LocalTable(const std::string& database, const std::string& table) {
    std::error_code error;
    std::filesystem::path file;
    if (database.empty())
        file = ResolvePath(table);
    else if (!IsPostgresAddress(database) && !StoredAliasName(database) &&
             std::filesystem::is_directory(ResolvePath(database), error))
        file = ResolvePath(ResolvePath(database) + "/" + table);
    else
        return std::nullopt;
    return TLocalTable{file.string(), file.stem().string()};
}

} // namespace kq::links
