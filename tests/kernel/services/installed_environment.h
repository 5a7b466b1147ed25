#pragma once
// An environment installed for the life of the object, the one before put back afterwards.

#include <memory>
#include <utility>

#include "kernel/services/service_registry.h"

namespace kq::test {

template <class Environment> class TInstalledEnvironment {
public:
    TInstalledEnvironment() {
        auto environment = std::make_unique<Environment>();
        Installed_ = environment.get();
        Previous_ = InstallEnvironmentServices(std::move(environment));
    }
    ~TInstalledEnvironment() { InstallEnvironmentServices(std::move(Previous_)); }
    TInstalledEnvironment(const TInstalledEnvironment&) = delete;
    TInstalledEnvironment& operator=(const TInstalledEnvironment&) = delete;
    Environment* operator->() const { return Installed_; }

private:
    Environment* Installed_ = nullptr;
    std::unique_ptr<EnvironmentServices> Previous_;
};

} // namespace kq::test
