#include "guibuilder/core/guibuilder_core_services.h"

#include "guibuilder/core/windowless_instances.h"
#include "kernel/services/service_registry.h"

namespace kq::gui {

void TGuiBuilderCoreServices::SetVisualization2DBackgroundColor(std::int32_t color) {
    HeadlessGuiBuilderServices::SetVisualization2DBackgroundColor(color);
    Vocabulary().SetKindDefault(kKindVisualization2D, kPropBackgroundColor, TVariant::Of(color));
}

void TGuiBuilderCoreServices::SetVisualization3DBackgroundColor(std::int32_t color) {
    HeadlessGuiBuilderServices::SetVisualization3DBackgroundColor(color);
    Vocabulary().SetKindDefault(kKindVisualization3D, kPropBackgroundColor, TVariant::Of(color));
}

void InstallWindowlessGuiBuilder() {
    InstallGuiBuilderServices(
        std::make_unique<TGuiBuilderCoreServices>(std::make_unique<TWindowlessInstanceFactory>()));
}

} // namespace kq::gui
