/*
 * Answers the program's requests for resource windows by opening Qt dialogs over the active
 * window, or by showing the one lasting resource manager. That manager and the preview creator are
 * made on demand by CreateResourceWindows and tracked by QPointers, as their owner may delete them
 * first.
 */
#include "environment/resources/resource_view_services.h"

#include <QApplication>

#include "environment/resources/icon_texture_editor.h"
#include "environment/resources/material_editor.h"
#include "environment/resources/model3d_editor.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"

namespace kq {

namespace {

QWidget* MainWidget() {
    // Null when the main object is no widget; the windows then have no owner.
    return dynamic_cast<QWidget*>(&Environment().Main());
}

} // namespace

// A QPointer turns null once its widget is gone, so whatever the main window has already deleted
// is not deleted twice.
TQtViewServices::~TQtViewServices() {
    delete ResourceManager_;
    delete PreviewCreator_;
}

std::int32_t TQtViewServices::ShowAddIconForm(bool textureMode) {
    return AddIconOrTexture(QApplication::activeWindow(), textureMode);
}

std::int32_t TQtViewServices::ShowMaterialEditor() {
    return EditMaterial(QApplication::activeWindow(), 0);
}

std::int32_t TQtViewServices::ShowModel3DEditor() {
    return EditModel3D(QApplication::activeWindow(), 0);
}

std::int32_t TQtViewServices::DisplayIconBrowser(int width, int height) {
    TMMResourcesForm form(QApplication::activeWindow(), false, kPageIcons2D);
    // Sizes of 0 or less keep the dialog's own size.
    if (width > 0 && height > 0) form.SetWindowSize(width, height);
    return form.exec() == QDialog::Accepted ? form.SelectedId : 0;
}

void TQtViewServices::DisplayResourceManager(bool show) {
    if (ResourceManager_.isNull()) CreateResourceWindows();
    if (show) {
        ResourceManager_->show();
        ResourceManager_->raise();
    } else {
        ResourceManager_->hide();
    }
}

void TQtViewServices::ShowModalResourceManager() {
    TMMResourcesForm form(QApplication::activeWindow(), false, kAllResourcePages);
    form.exec();
}

void TQtViewServices::CreateResourceWindows() {
    if (PreviewCreator_.isNull()) PreviewCreator_ = new TPreviewCreatorForm(MainWidget());
    if (ResourceManager_.isNull()) ResourceManager_ = new TMMResourcesForm(MainWidget(), true, kAllResourcePages);
}

} // namespace kq
