#pragma once
// The view services of the program with its windows: the OpenGL views, and the resource manager and
// the icon and texture editor as the windows that the resource built-ins open.

#include <QPointer>

#include "environment/resources/resource_manager_window.h"
#include "environment/resources/resource_previews.h"
#include "views/services/gl_view_services.h"

namespace kq {

class TQtViewServices : public TGLViewServices {
public:
    ~TQtViewServices() override;
    std::int32_t ShowAddIconForm(bool textureMode) override;
    std::int32_t ShowMaterialEditor() override;
    std::int32_t ShowModel3DEditor() override;
    std::int32_t DisplayIconBrowser(int width, int height) override;
    void DisplayResourceManager(bool show) override;
    void ShowModalResourceManager() override;
    // The one modeless resource manager (gMMResourcesForm), owned by the main window, and the hidden
    // window that renders the previews of materials and 3D models.
    void CreateResourceWindows() override;
    TMMResourcesForm* ResourceManager() const { return ResourceManager_; }

private:
    QPointer<TMMResourcesForm> ResourceManager_;
    QPointer<TPreviewCreatorForm> PreviewCreator_;
};

} // namespace kq
