/*
 * Runs the CAD import wizard as a modal dialog over the active window and reports whether it was
 * accepted.
 */
#include "importers/cadimport_window/cad_import_window_services.h"

#include <QApplication>

#include "importers/cadimport_window/cad_import_wizard_window.h"
#include "kernel/base/program_folder.h"

namespace kq::cadimport {

bool TCadImportWindowServices::ShowCadImportWizard() {
    TQtWizardPrompts prompts(QApplication::activeWindow());
    TCadImpWizard wizard(prompts, ProgramFolder(), QApplication::activeWindow());
    // The wizard needs the prompts in its constructor, so they learn their owner only afterwards.
    prompts.SetOwner(&wizard);
    return wizard.exec() == QDialog::Accepted;
}

} // namespace kq::cadimport
