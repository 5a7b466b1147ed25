#pragma once
// The database aliases as the settings keep them, one subkey "\Database\Aliases\<name>" each with
// the values Driver ("SQLite" or "PostgreSQL"), Database, Host, Port, User, "Parameter Line 1" and
// "Parameter Line 2" ("NAME=value"). An alias's password stands in the secret store under the
// alias's subkey, never among its values.

#include <optional>
#include <string>
#include <vector>

namespace kq {

class SettingsServices;

struct TDatabaseAlias {
    std::string Driver = "SQLite";
    std::string Database, Host, User;
    int Port = -1; // the driver's default
    std::string ParamLine1, ParamLine2;
    bool operator==(const TDatabaseAlias&) const = default;
};

// The names of the stored aliases, in name order.
std::vector<std::string> DatabaseAliasNames(SettingsServices& settings);
// The stored spelling of alias Name, ASCII case ignored; nothing when no alias has that name.
std::optional<std::string> StoredAliasName(SettingsServices& settings, const std::string& name);
// The alias stored as Name (its stored spelling); missing values keep their defaults.
TDatabaseAlias LoadDatabaseAlias(SettingsServices& settings, const std::string& name);
// The password of alias Name (its stored spelling), "" when none is kept; asks the secret store.
std::string DatabaseAliasPassword(SettingsServices& settings, const std::string& name);

// Writes alias Name. Password, when given, replaces the stored one (an empty one forgets it). A
// parameter line "PASSWORD=..." is never written: its value is the password unless one is given.
// True when the password outlasts this session (or none was given); false when only this session
// keeps it (no secret store runs).
bool StoreDatabaseAlias(SettingsServices& settings, const std::string& name, const TDatabaseAlias& alias,
                        std::optional<std::string> password);
// Removes alias Name (its stored spelling) with its password.
void DeleteDatabaseAlias(SettingsServices& settings, const std::string& name);

// A parameter line "NAME=value": its name and value without the blanks around them. A line without
// "=" is a name with an empty value.
struct TParamLine {
    std::string Name, Value;
};
TParamLine SplitParamLine(const std::string& line);

} // namespace kq
