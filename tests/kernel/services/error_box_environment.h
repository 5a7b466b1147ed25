#pragma once
// The headless environment with the texts of its error boxes kept, installed for the life of the
// object and the one before put back afterwards.

#include <memory>
#include <string>
#include <vector>

#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"

namespace kq {

class TErrorBoxEnvironment : public HeadlessEnvironmentServices {
public:
    void ShowError(const std::string& text) override { Boxes.push_back(text); }
    std::vector<std::string> Boxes;
};

class TErrorBoxes {
public:
    TErrorBoxes() {
        auto environment = std::make_unique<TErrorBoxEnvironment>();
        Environment_ = environment.get();
        Previous_ = InstallEnvironmentServices(std::move(environment));
    }
    ~TErrorBoxes() { InstallEnvironmentServices(std::move(Previous_)); }
    TErrorBoxes(const TErrorBoxes&) = delete;
    TErrorBoxes& operator=(const TErrorBoxes&) = delete;

    const std::vector<std::string>& Boxes() const { return Environment_->Boxes; }

private:
    TErrorBoxEnvironment* Environment_;
    std::unique_ptr<EnvironmentServices> Previous_;
};

} // namespace kq
