#pragma once
// A model with fresh headless resource lists and a folder for resource files.

#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "kernel/atom_references.h"
#include "kernel/model_file.h"
#include "kernel/services/headless_view_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/builtins/model_script_fixture.h"

namespace kq {

// A sound system whose sound list loads .wav files only.
class WavSounds : public THeadlessResourceList<TSounds, RSound> {
public:
    std::int32_t AddSound(const std::string& fileName, const std::string& name, bool) override {
        if (!fileName.ends_with(".wav")) throw MMException("Cannot load sound " + fileName);
        return Append(RSound{name, fileName});
    }
};

class WavSoundSystem : public TSoundSystem {
public:
    bool IsAvailable() const override { return true; }
    bool Enabled() const override { return true; }
    void SetEnabled(bool) override {}
    TSound* FindSoundById(std::int32_t) override { return nullptr; }
    TSound* FindSoundByName(const std::string&, bool) override { return nullptr; }
};

class SoundViews : public HeadlessViewServices {
public:
    TSounds& Sounds() override { return Sounds_; }
    TSoundSystem* SoundSystem() override { return &System_; }

private:
    WavSounds Sounds_;
    WavSoundSystem System_;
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
    // An empty file Name in the folder; its path as a text constant.
    std::string File(const std::string& name) const {
        std::ofstream(PathOf(name)).put('\0');
        return Q(name);
    }

private:
    std::unique_ptr<ViewServices> savedViews_;
    std::unique_ptr<TFileSandbox> sandbox_;
};

} // namespace kq
