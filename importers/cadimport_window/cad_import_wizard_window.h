#pragma once
// The "CAD Import Wizard" window over TCadImportWizard: four pages in a stack beside a picture
// strip, the buttons "<< &Back", "&Next >>" and "&Cancel", and the two small dialogs the model
// asks for (routines, unit type). Messages go through the prompts the window is given.

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

#include "importers/cadimport/cad_import_wizard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace kq::cadimport {

class TCadImpWizard : public QDialog {
public:
    TCadImpWizard(TWizardPrompts& prompts, const std::string& programFolder, QWidget* parent = nullptr);

    TCadImportWizard& Model() { return Model_; }
    QPushButton* BackButton() const { return Back_; }
    QPushButton* NextButton() const { return Next_; }
    QTreeWidget* ScriptList() const { return ScriptList_; }
    QTreeWidget* ElementList() const { return ElementList_; }
    QLineEdit* FileEdit() const { return FileEdit_; }
    QLineEdit* SizeEdit() const { return SizeEdit_; }
    QComboBox* UnitList() const { return UnitList_; }
    QCheckBox* BackgroundBox() const { return BackgroundBox_; }
    QLabel* Preview() const { return Preview_; }
    void AssignRoutine();
    void UnassignRoutine();

private:
    QWidget* MakeWelcomePage();
    QWidget* MakeFilePage();
    QWidget* MakeRoutinesPage();
    QWidget* MakeSettingsPage();
    void CentreOnScreen();
    // Where Browse opens the file dialog: at the file named in the edit, else in "Media/CAD" under
    // the program folder, else in the work folder (an empty name).
    QString BrowseStart() const;
    void NextPressed();
    void BackPressed();
    void ReadFields();
    void ShowModel();
    std::vector<std::size_t> SelectedElements() const;
    void done(int result) override;

    TCadImportWizard Model_;
    std::string ProgramFolder_;
    QStackedWidget* Pages_ = nullptr;
    QPushButton *Back_ = nullptr, *Next_ = nullptr;
    QTreeWidget *ScriptList_ = nullptr, *ElementList_ = nullptr;
    QLineEdit *FileEdit_ = nullptr, *SizeEdit_ = nullptr, *BeginEdits_[3] = {}, *IconEdit_ = nullptr;
    QComboBox* UnitList_ = nullptr;
    QCheckBox *BackgroundBox_ = nullptr, *TransparentBox_ = nullptr, *InvertBox_ = nullptr;
    QLabel* Preview_ = nullptr;
    // While Next runs (a load, or an import whose script may handle the pending messages), another
    // press of Next is not taken and a close waits until the step is over: closing frees the drawing
    // and the script that the step works on.
    bool Busy_ = false;
    std::optional<int> PendingClose_;
};

// Message boxes and the two small dialogs as modal windows.
class TQtWizardPrompts : public TWizardPrompts {
public:
    explicit TQtWizardPrompts(QWidget* parent) : Parent_(parent) {}
    // The boxes open above Owner (the wizard, which stays on top of the other windows).
    void SetOwner(QWidget* owner) { Parent_ = owner; }
    void ShowError(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    int ChooseUnit(const std::string& viewWidth, const std::vector<std::string>& units, int preselected) override;
    int ChooseRoutine(const std::vector<std::pair<std::string, std::string>>& routines) override;

private:
    QWidget* Parent_;
};

} // namespace kq::cadimport
