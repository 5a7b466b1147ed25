#pragma once
// The three forms of a model file, for tests that run once per form.

#include <gtest/gtest.h>

#include <string>

namespace kq::testing {

enum class TFileForm { Text, Compressed, Binary };

inline std::string FileFormName(const ::testing::TestParamInfo<TFileForm>& info) {
    switch (info.param) {
    case TFileForm::Text:
        return "Text";
    case TFileForm::Compressed:
        return "Compressed";
    case TFileForm::Binary:
        return "Binary";
    }
    return "Unknown";
}

inline auto AllFileForms() {
    return ::testing::Values(TFileForm::Text, TFileForm::Compressed, TFileForm::Binary);
}

} // namespace kq::testing
