#include <gtest/gtest.h>

#include <memory>

#include "environment/main/qt_environment_services.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/headless_settings_services.h"
#include "kernel/services/service_registry.h"

namespace kq {
namespace {

// The windows that the environment makes at once take their texts from the catalogue that start-up
// loads: the one "Application Language" names, when none is loaded yet.
TEST(StartupLanguageTest, TheFirstWindowsShowTheStoredLanguage) {
    const struct {
        const char* Stored; // nullptr: no value
        bool Texts;
    } cases[] = {{nullptr, true}, {"77", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored ? c.Stored : "missing");
        LoadLanguageModule(77); // none loaded, as before start-up
        auto stored = std::make_unique<HeadlessSettingsServices>();
        if (c.Stored) stored->WriteValue("\\General", "Application Language", c.Stored);
        std::unique_ptr<SettingsServices> previous = InstallSettingsServices(std::move(stored));
        {
            const TQtEnvironmentServices environment;
            EXPECT_EQ(LanguageModuleLoaded(), c.Texts);
        }
        InstallSettingsServices(std::move(previous));
    }
    LoadLanguageModule(kDefaultLanguage);
}

} // namespace
} // namespace kq
