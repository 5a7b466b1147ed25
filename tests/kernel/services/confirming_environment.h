#pragma once
// A windowless environment that answers the OK/Cancel question as told and keeps what it was asked.

#include <string>
#include <vector>

#include "kernel/services/headless_environment_services.h"

namespace kq {

class ConfirmingEnvironment : public HeadlessEnvironmentServices {
public:
    bool ConfirmOkCancel(const std::string& text) override {
        Asked.push_back(text);
        return Answer;
    }
    bool Answer = false;
    std::vector<std::string> Asked;
};

} // namespace kq
