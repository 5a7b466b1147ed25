#include "links/database/connection_target.h"

#include <QUrl>
#include <QUrlQuery>

#include <cstdlib>
#include <filesystem>

#include "kernel/base/text_routines.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/settings_services.h"
#include "kernel/settings/database_aliases.h"
#include "kernel/settings/paths.h"

namespace kq::links {

namespace {

// "SQLite" and "PostgreSQL" (or the Qt driver names), ASCII case ignored; empty means SQLite.
std::optional<std::string> DriverOfName(const std::string& name) {
    if (name.empty() || SameTextAscii(name, "SQLite") || SameTextAscii(name, kSqliteDriver)) return kSqliteDriver;
    if (SameTextAscii(name, "PostgreSQL") || SameTextAscii(name, kPostgresDriver)) return kPostgresDriver;
    return std::nullopt;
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

std::optional<TConnectionTarget> AliasTarget(const std::string& name) {
    SettingsServices& settings = Settings();
    const std::optional<std::string> stored = StoredAliasName(settings, name);
    if (!stored) return std::nullopt;
    const TDatabaseAlias alias = LoadDatabaseAlias(settings, *stored);
    const std::optional<std::string> driver = DriverOfName(alias.Driver);
    if (!driver) return std::nullopt;
    TConnectionTarget target;
    target.Driver = *driver;
    target.Database = target.Driver == kSqliteDriver ? ResolvePath(alias.Database) : alias.Database;
    target.Host = alias.Host;
    target.Port = alias.Port;
    target.User = alias.User;
    target.Password = DatabaseAliasPassword(settings, *stored);
    ApplyParamLine(alias.ParamLine1, target);
    ApplyParamLine(alias.ParamLine2, target);
    return target;
}

void ApplyParamLine(const std::string& text, TConnectionTarget& target) {
    if (text.find_first_not_of(" \t") == std::string::npos) return;
    const auto [name, value] = SplitParamLine(text);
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
    else if (!IsPostgresAddress(database) && !StoredAliasName(Settings(), database) &&
             std::filesystem::is_directory(ResolvePath(database), error))
        file = ResolvePath(ResolvePath(database) + "/" + table);
    else
        return std::nullopt;
    return TLocalTable{file.string(), file.stem().string()};
}

} // namespace kq::links
