#pragma once
// The atom selector: a modal tree of atoms from which a script lets the modeller pick one atom and,
// optionally, one of its input or output channels.

#include <QDialog>
#include <QIcon>

#include <string>
#include <vector>

#include "kernel/atoms/atom_handles.h"

class QListWidget;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace kq {

struct TAtom;

class TformSelectAtom : public QDialog {
public:
    TformSelectAtom();
    ~TformSelectAtom() override;

    // Fills the selector: the tree under Root with Preselected selected, the information text and,
    // for channel mode 1 (inputs) or 2 (outputs), the channel list.
    void Prepare(TAtom* root, TAtom* preselected, int channelMode, const std::string& infoText);
    // After the dialog: the chosen atom and Choice (Confirmed, or with channels the selected line of
    // the channel list, -1 when none or cancelled).
    TAtom* Result(int& choice) const;
    // The modal selector as a whole.
    TAtom* SelectAtom(TAtom* root, TAtom* preselected, int channelMode, const std::string& infoText, int& choice);

    void Ok();
    void Cancel();
    QTreeWidget& Tree() { return *tvAtoms_; }
    QListWidget& Channels() { return *lbxChannels_; }
    void SelectNodeOf(const TAtom* atom);
    // The tree's images by tree-icon number (the atom editor's); a node shows its atom's TreeIcon.
    void SetTreeImages(std::vector<QIcon> images) { TreeImages_ = std::move(images); }

private:
    void AddNodes(TAtom* root);
    void FillChannels();
    TAtom* NodeAtom(const QTreeWidgetItem* item) const;

    TAtomRef DefaultAtom_;
    TAtomRef ChosenAtom_;
    int Confirmed_ = 0;
    int ChannelMode_ = 0;
    QTreeWidget* tvAtoms_ = nullptr;
    QPlainTextEdit* memInfo_ = nullptr;
    QListWidget* lbxChannels_ = nullptr;
    std::vector<QIcon> TreeImages_;
};

} // namespace kq
