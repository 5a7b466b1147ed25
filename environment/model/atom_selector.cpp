/*
 * Builds the selector dialog, fills it for one request and turns the modeller's choice into an
 * atom and a number. SelectAtom runs the whole path: Prepare resets the state and fills the tree,
 * exec waits, and Result reads what Ok or Cancel left in ChosenAtom_ and Confirmed_. Tree items
 * carry atom handles, which NodeAtom turns back into atoms. The channel list follows the tree's
 * current item. Prepare has to come before a new showing, because the dialog keeps its last
 * answer.
 */
#include "environment/model/atom_selector.h"
#include "environment/main/window_fit.h"
#include "platform/qt_text.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "environment/model/atom_tree_items.h"
#include "kernel/base/general_routines.h"
#include "kernel/base/lang_texts.h"
#include "kernel/atoms/atom.h"
#include "platform/form_placement.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

constexpr int kTextUnnamedChannel = 2004;
constexpr int kTextNoChannel = 2005;
constexpr char kSelectorFormName[] = "formSelectAtom";

} // namespace

// The items are deleted here, bottom up, because the tree widget's own destructor would delete
// nested items by recursion.
TformSelectAtom::~TformSelectAtom() {
    SaveFormPlacement(*this, kSelectorFormName);
    ClearAtomItems(*tvAtoms_);
}

TformSelectAtom::TformSelectAtom() {
    setWindowTitle(QStringLiteral("Selector"));
    setWindowFlags(Qt::Tool);
    CloseOnEscape(*this);
    auto* layout = new QVBoxLayout(this);
    tvAtoms_ = new QTreeWidget;
    tvAtoms_->setHeaderHidden(true);
    tvAtoms_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(tvAtoms_);
    memInfo_ = new QPlainTextEdit;
    memInfo_->setReadOnly(true);
    memInfo_->setEnabled(false);
    // Setting the colour without naming a colour group changes it for the disabled state too, so
    // the disabled box stays white.
    QPalette white = memInfo_->palette();
    white.setColor(QPalette::Base, Qt::white);
    memInfo_->setPalette(white);
    memInfo_->setMaximumHeight(60);
    layout->addWidget(memInfo_);
    lbxChannels_ = new QListWidget;
    lbxChannels_->hide();
    layout->addWidget(lbxChannels_);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&Ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    NumberTexts({{this, 2002}, {ok, 2006}, {cancel, 2008}});
    TranslateForm(this);
    adjustSize(); // the size the window is centred with when no placement is stored
    RestoreFormPlacement(*this, kSelectorFormName);
    connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(tvAtoms_, &QTreeWidget::itemDoubleClicked, this, [this] { Ok(); });
    connect(tvAtoms_, &QTreeWidget::currentItemChanged, this, [this] { FillChannels(); });
}

TAtom* TformSelectAtom::NodeAtom(const QTreeWidgetItem* item) const {
    return item != nullptr ? AtomFromHandle(item->data(0, Qt::UserRole).toUInt()) : nullptr;
}

void TformSelectAtom::AddNodes(TAtom* root) {
    AddAtomItems(root, [this](QTreeWidgetItem* parent, TAtom* atom, int) {
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvAtoms_);
        item->setText(0, Q(ShortenText(atom->Name)));
        item->setData(0, Qt::UserRole, atom->Handle);
        // Number 0 shows no picture, nor does a number past the end of the list: with five images,
        // 1 to 4 have one.
        if (atom->TreeIcon > 0 && atom->TreeIcon < static_cast<int>(TreeImages_.size()))
            item->setIcon(0, TreeImages_[static_cast<std::size_t>(atom->TreeIcon)]);
        return item;
    });
}

// An atom that is not in the tree leaves the current item as it was.
void TformSelectAtom::SelectNodeOf(const TAtom* atom) {
    if (atom == nullptr) return;
    for (QTreeWidgetItemIterator it(tvAtoms_); *it != nullptr; ++it)
        if (NodeAtom(*it) == atom) {
            tvAtoms_->setCurrentItem(*it);
            tvAtoms_->scrollToItem(*it);
            return;
        }
}

// The default answer and ChannelMode_ are set before the tree changes, because removing or
// selecting items can run FillChannels through currentItemChanged. With the answer preset, closing
// the window by Escape, which calls neither Ok nor Cancel, gives the same result as Cancel.
void TformSelectAtom::Prepare(TAtom* root, TAtom* preselected, int channelMode, const std::string& infoText) {
    memInfo_->setPlainText(Q(infoText));
    DefaultAtom_ = TAtomRef(preselected);
    ChosenAtom_ = DefaultAtom_;
    Confirmed_ = 0;
    ChannelMode_ = channelMode;
    lbxChannels_->setVisible(channelMode != 0);
    ClearAtomItems(*tvAtoms_);
    if (root != nullptr) AddNodes(root);
    if (tvAtoms_->topLevelItemCount() > 0) tvAtoms_->topLevelItem(0)->setExpanded(true);
    SelectNodeOf(preselected);
    // Needed when no item was selected above: no change of item then fills the list, not even with
    // its first line.
    FillChannels();
}

// The first line stands for no channel; line n for channel n.
void TformSelectAtom::FillChannels() {
    if (ChannelMode_ == 0) return;
    lbxChannels_->clear();
    lbxChannels_->addItem(Q(GetLangText(kTextNoChannel)));
    const TAtom* atom = NodeAtom(tvAtoms_->currentItem());
    if (atom == nullptr) return;
    const int count = ChannelMode_ == 1 ? atom->InputChannels : atom->OutputChannels;
    for (int n = 1; n <= count; ++n) {
        // Channels counts from 0 and the lines from 1: channel 3 is Channels[2] and stands on row
        // 3, as row 0 is the line for no channel.
        const qchan& pair = atom->Channels[static_cast<std::size_t>(n - 1)];
        const std::string& name = ChannelMode_ == 1 ? pair.InName : pair.OutName;
        lbxChannels_->addItem(name.empty() ? Q(GetLangText(kTextUnnamedChannel)) + " " + QString::number(n)
                                           : QString::number(n) + " " + Q(name));
    }
}

void TformSelectAtom::Ok() {
    Confirmed_ = 1;
    TAtom* selected = NodeAtom(tvAtoms_->currentItem());
    ChosenAtom_ = selected != nullptr ? TAtomRef(selected) : DefaultAtom_;
    accept();
}

void TformSelectAtom::Cancel() {
    tvAtoms_->setCurrentItem(nullptr);
    Confirmed_ = 0;
    ChosenAtom_ = DefaultAtom_;
    reject();
}

// A cancelled dialog still returns the preselected atom, so the caller has to look at Choice.
// Without channels that is 1 or 0; with them, row 0 means no channel and row 2 channel 2.
TAtom* TformSelectAtom::Result(int& choice) const {
    choice = Confirmed_;
    if (ChannelMode_ != 0) choice = Confirmed_ != 0 ? lbxChannels_->currentRow() : -1;
    return ChosenAtom_.Get();
}

TAtom* TformSelectAtom::SelectAtom(TAtom* root, TAtom* preselected, int channelMode, const std::string& infoText,
                                   int& choice) {
    Prepare(root, preselected, channelMode, infoText);
    exec();
    return Result(choice);
}

} // namespace kq
