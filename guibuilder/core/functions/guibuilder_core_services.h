#pragma once
// The GUI-builder services of the core with the real form inspector: forms are defined, read,
// instantiated and driven by scripts; their windows come from the factory given (Qt forms, or the
// windowless records). The Edit dialog and its fields stay those of the headless services.

#include <memory>

#include "guibuilder/core/functions/form_inspector.h"
#include "kernel/services/headless_guibuilder_services.h"

namespace kq::gui {

class TGuiBuilderCoreServices : public HeadlessGuiBuilderServices {
public:
    explicit TGuiBuilderCoreServices(std::unique_ptr<TInstanceWindowFactory> windows)
        : Inspector_(std::move(windows)) {}
    TFormInspector& Inspector() override { return Inspector_; }
    void SetVisualization2DBackgroundColor(std::int32_t color) override;
    void SetVisualization3DBackgroundColor(std::int32_t color) override;
    // Copy the user's 2D and 3D view preferences into the defaults of the two view kinds.
    void SetVisualization2DDefaults(const TPreferences& preferences) override;
    void SetVisualization3DDefaults(const TPreferences& preferences) override;
    TWindowHandle FormWindow(std::int32_t reference) override;

private:
    TFormInspector Inspector_;
};

} // namespace kq::gui
