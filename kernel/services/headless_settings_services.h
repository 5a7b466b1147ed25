#pragma once
// Settings kept in memory for the run: a run without a display, and the tests, read and write
// them like the lasting store, but nothing survives the program.

#include <map>
#include <string>
#include <vector>

#include "kernel/services/settings_services.h"

namespace kq {

class HeadlessSettingsServices : public SettingsServices {
public:
    std::optional<std::string> ReadValue(const std::string& subkey, const std::string& name) override;
    void WriteValue(const std::string& subkey, const std::string& name, const std::string& text) override;
    std::vector<std::string> ValueNames(const std::string& subkey) override;
    std::vector<std::string> SubkeyNames(const std::string& subkey) override;
    void DeleteValue(const std::string& subkey, const std::string& name) override;
    std::optional<std::string> ReadSecret(const std::string& subkey, const std::string& name) override;
    // Kept for this run only: false unless Secret is empty.
    bool WriteSecret(const std::string& subkey, const std::string& name, const std::string& secret) override;
    bool Sync() override { return true; }

private:
    using TValues = std::map<std::string, std::string>;
    // Keyed by the subkey's levels, so that "\General" and "General\" are the same subkey.
    std::map<std::vector<std::string>, TValues> Values_;
    std::map<std::vector<std::string>, TValues> Secrets_;
};

} // namespace kq
