#pragma once
// A model with fresh headless resource lists and a folder for resource files.

#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "kernel/services/headless_view_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/models/model_file.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/builtins/model_script_fixture.h"
#include "tests/kernel/files/wave_builder.h"

namespace kq {

// The headless views with a sound system over the silent sound library.
class SoundViews : public HeadlessViewServices {
public:
    SoundViews() { InitSoundSystem(0); }
};

class ResourceTest : public ModelScriptTest {
protected:
    void SetUp() override {
        ModelScriptTest::SetUp();
        savedViews_ = InstallViewServices(nullptr);
        sandbox_ = std::make_unique<TFileSandbox>("kq_resources_");
    }
    void TearDown() override {
        sandbox_.reset();
        InstallViewServices(std::move(savedViews_));
        ModelScriptTest::TearDown();
    }

    std::string PathOf(const std::string& name) const { return sandbox_->PathOf(name); }
    std::string Q(const std::string& name) const { return sandbox_->Q(name); }
    // A short wave file Name in the folder; its path.
    std::string WaveFile(const std::string& name) const {
        testing::WriteWaveFile(PathOf(name));
        return PathOf(name);
    }
    // An empty file Name in the folder; its path as a text constant.
    std::string File(const std::string& name) const {
        std::ofstream(PathOf(name)).put('\0');
        return Q(name);
    }
    // A 3DS file Name in the folder that holds an empty model (its main chunk alone); its path as
    // a text constant.
    std::string Model3dsFile(const std::string& name) const {
        std::ofstream(PathOf(name), std::ios::binary).write("MM\x06\0\0\0", 6);
        return Q(name);
    }

private:
    std::unique_ptr<ViewServices> savedViews_;
    std::unique_ptr<TFileSandbox> sandbox_;
};

} // namespace kq
