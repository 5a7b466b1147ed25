#pragma once
// The one place that holds the current implementation of each service. Start-up installs the
// real ones as their subsystems come up; until then, and in every run without a display, the
// headless ones serve. Install returns the implementation it replaces, so tests can put a fake
// in and the previous one back.

#include <memory>

namespace kq {

class ViewServices;
class EnvironmentServices;
class GuiBuilderServices;
class ImportServices;
class LinkServices;
class SettingsServices;

ViewServices& Views();
EnvironmentServices& Environment();
GuiBuilderServices& GuiBuilder();
ImportServices& Importers();
LinkServices& Links();
SettingsServices& Settings();

// An empty pointer installs a fresh headless implementation.
std::unique_ptr<ViewServices> InstallViewServices(std::unique_ptr<ViewServices> services);
std::unique_ptr<EnvironmentServices> InstallEnvironmentServices(std::unique_ptr<EnvironmentServices> services);
std::unique_ptr<GuiBuilderServices> InstallGuiBuilderServices(std::unique_ptr<GuiBuilderServices> services);
std::unique_ptr<ImportServices> InstallImportServices(std::unique_ptr<ImportServices> services);
std::unique_ptr<LinkServices> InstallLinkServices(std::unique_ptr<LinkServices> services);
std::unique_ptr<SettingsServices> InstallSettingsServices(std::unique_ptr<SettingsServices> services);

} // namespace kq
