#pragma once
// The view services of the program with its windows: the OpenGL views, and the resource manager and
// the icon and texture editor as the windows that the resource built-ins open.

#include <QPointer>

#include "environment/resource_manager_window.h"
#include "views/gl_view_services.h"

namespace kq {

class TQtViewServices : public TGLViewServices {
public:
    ~TQtViewServices() override;
    std::int32_t ShowAddIconForm(bool textureMode) override;
    std::int32_t DisplayIconBrowser(int width, int height) override;
    void DisplayResourceManager(bool show) override;
    void ShowModalResourceManager() override;
    // The one modeless resource manager (gMMResourcesForm), owned by the main window.
    void CreateResourceWindows() override;
    TMMResourcesForm* ResourceManager() const { return ResourceManager_; }

private:
    QPointer<TMMResourcesForm> ResourceManager_;
};

} // namespace kq
