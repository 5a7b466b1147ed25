/*
 * Keeps one owning pointer per service kind and hands out references to the object behind it. Each
 * accessor and its matching install function name the same pair of interface and headless class,
 * and that pair selects the slot they share; a different pair in one of them would address another
 * slot. Callers get the object, not the slot, so a reference kept across an install still refers
 * to the replaced implementation.
 */
#include "kernel/services/service_registry.h"

#include "kernel/services/headless_environment_services.h"
#include "kernel/services/headless_guibuilder_services.h"
#include "kernel/services/headless_import_services.h"
#include "kernel/services/headless_link_services.h"
#include "kernel/services/headless_settings_services.h"
#include "kernel/services/headless_view_services.h"

namespace kq {

namespace {

// The local static is built on the first call, so a service used before start-up has installed
// anything, even during static initialisation, already finds its headless implementation.
template <class Service, class Headless>
std::unique_ptr<Service>& Slot() {
    static std::unique_ptr<Service> slot = std::make_unique<Headless>();
    return slot;
}

template <class Service, class Headless>
std::unique_ptr<Service> Install(std::unique_ptr<Service> services) {
    // Moved out first so that the assignment below does not destroy the old implementation; it
    // then lives as long as the caller keeps the returned pointer.
    std::unique_ptr<Service> previous = std::move(Slot<Service, Headless>());
    Slot<Service, Headless>() = services ? std::move(services) : std::make_unique<Headless>();
    return previous;
}

} // namespace

ViewServices& Views() { return *Slot<ViewServices, HeadlessViewServices>(); }
EnvironmentServices& Environment() { return *Slot<EnvironmentServices, HeadlessEnvironmentServices>(); }
GuiBuilderServices& GuiBuilder() { return *Slot<GuiBuilderServices, HeadlessGuiBuilderServices>(); }
ImportServices& Importers() { return *Slot<ImportServices, HeadlessImportServices>(); }
LinkServices& Links() { return *Slot<LinkServices, HeadlessLinkServices>(); }
SettingsServices& Settings() { return *Slot<SettingsServices, HeadlessSettingsServices>(); }

std::unique_ptr<ViewServices> InstallViewServices(std::unique_ptr<ViewServices> services) {
    return Install<ViewServices, HeadlessViewServices>(std::move(services));
}
std::unique_ptr<EnvironmentServices> InstallEnvironmentServices(std::unique_ptr<EnvironmentServices> services) {
    return Install<EnvironmentServices, HeadlessEnvironmentServices>(std::move(services));
}
std::unique_ptr<GuiBuilderServices> InstallGuiBuilderServices(std::unique_ptr<GuiBuilderServices> services) {
    return Install<GuiBuilderServices, HeadlessGuiBuilderServices>(std::move(services));
}
std::unique_ptr<ImportServices> InstallImportServices(std::unique_ptr<ImportServices> services) {
    return Install<ImportServices, HeadlessImportServices>(std::move(services));
}
std::unique_ptr<LinkServices> InstallLinkServices(std::unique_ptr<LinkServices> services) {
    return Install<LinkServices, HeadlessLinkServices>(std::move(services));
}
std::unique_ptr<SettingsServices> InstallSettingsServices(std::unique_ptr<SettingsServices> services) {
    return Install<SettingsServices, HeadlessSettingsServices>(std::move(services));
}

} // namespace kq
