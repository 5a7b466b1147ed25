#pragma once
// Passwords kept in the desktop's secret store (the Secret Service, through QtKeychain). Where no
// secret store runs (no session bus, no keyring: a server or a test machine), secrets are kept in
// memory for this run only and one line in the message tracer says so when the first one is kept.
// Secrets never reach a settings file, a trace or a log.

#include <optional>
#include <string>

namespace kq {

// Keeps Secret under Key; false when it could only be kept in memory.
bool StoreSecret(const std::string& key, const std::string& secret);
// The secret kept under Key, or nothing.
std::optional<std::string> ReadSecret(const std::string& key);
// Forgets the secret kept under Key.
void DeleteSecret(const std::string& key);

} // namespace kq
