#pragma once
// The headless environment with the texts of its error boxes kept, installed for the life of the
// object and the one before put back afterwards.

#include <string>
#include <vector>

#include "kernel/services/headless_environment_services.h"
#include "tests/kernel/services/installed_environment.h"

namespace kq {

class TErrorBoxEnvironment : public HeadlessEnvironmentServices {
public:
    void ShowError(const std::string& text) override { Boxes.push_back(text); }
    std::vector<std::string> Boxes;
};

class TErrorBoxes : public test::TInstalledEnvironment<TErrorBoxEnvironment> {
public:
    const std::vector<std::string>& Boxes() const { return (*this)->Boxes; }
};

} // namespace kq
