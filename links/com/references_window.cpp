#include "links/com/references_window.h"

#include <algorithm>

#include <QFileInfo>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "platform/form_placement.h"

namespace kq::links {

namespace {

constexpr char kReferencesFormName[] = "formReferences";

} // namespace

TReferencesWindow::TReferencesWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("References"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(347, 331);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("  Available References:"));
    caption->setFrameShape(QFrame::Panel);
    layout->addWidget(caption);
    lvObjects_ = new QListWidget;
    lvObjects_->setSortingEnabled(true);
    layout->addWidget(lvObjects_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 4, 6, 4);
    bottom->addWidget(new QLabel(QStringLiteral("Location:")));
    Location_ = new QLabel;
    Location_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // a long path never widens the window
    bottom->addWidget(Location_, 1);
    layout->addLayout(bottom);
    connect(lvObjects_, &QListWidget::currentItemChanged, this, [this] { ShowLocation(); });
    RestoreFormPlacement(*this, kReferencesFormName);
}

TReferencesWindow::~TReferencesWindow() {
    SaveFormPlacement(*this, kReferencesFormName);
    std::vector<TRegEntry> ticked;
    for (int row = 0; row < lvObjects_->count(); ++row) {
        const QListWidgetItem* item = lvObjects_->item(row);
        if (item->checkState() == Qt::Checked) ticked.push_back(Entries_[item->data(Qt::UserRole).toUInt()]);
    }
    if (Filled_) SaveReferences(ticked);
}

void TReferencesWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!Filled_) FillList();
}

void TReferencesWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ShowLocation();
}

void TReferencesWindow::FillList() {
    lvObjects_->clear();
    Entries_ = RegisteredTypeLibraries();
    const std::vector<std::string> chosen = ChosenReferenceIds();
    for (std::size_t i = 0; i < Entries_.size(); ++i) {
        const TRegEntry& entry = Entries_[i];
        auto* item = new QListWidgetItem(QString::fromStdString(entry.DisplayName + " (" + entry.Version + ")"));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool ticked = std::find(chosen.begin(), chosen.end(), entry.LibraryId) != chosen.end();
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, static_cast<unsigned>(i));
        lvObjects_->addItem(item);
    }
    Filled_ = true;
    if (lvObjects_->count() > 0) lvObjects_->setCurrentRow(0);
    ShowLocation();
}

// The selected library's location; a path too wide for the room shows its first three characters,
// ".../" and the file name.
void TReferencesWindow::ShowLocation() {
    const QListWidgetItem* item = lvObjects_->currentItem();
    if (item == nullptr) {
        Location_->clear();
        return;
    }
    const QString path = QString::fromStdString(Entries_[item->data(Qt::UserRole).toUInt()].FileName);
    layout()->activate();
    const int room = width() - Location_->geometry().left();
    const bool fits = Location_->fontMetrics().horizontalAdvance(path) <= room;
    Location_->setText(fits ? path : path.left(3) + QStringLiteral(".../") + QFileInfo(path).fileName());
}

} // namespace kq::links
