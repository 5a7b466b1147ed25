/*
 * Fills a window in three steps that each feed the next: a chosen library gives the class list, a
 * clicked class gives the member list, and a clicked member gives the description text. The
 * results are kept in Entries_, Interfaces_ and MemberInfos_, and the combo box and list rows
 * carry only an index into these vectors, so a vector and the rows that point into it have to be
 * refilled together. The libraries are read when the window is shown, not in the constructor.
 */
#include "links/com/object_browser.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSplitter>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/form_placement.h"
#include "platform/window_translation.h"

namespace kq::links {

namespace {

constexpr char kBrowserFormName[] = "formClasses";

// Hands the new list back through the reference and returns the panel around it. The panel has no
// parent yet; the splitter it is added to takes ownership.
QWidget* CaptionedList(const char* caption, QListWidget*& list) {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* label = new QLabel(QString::fromLatin1(caption));
    label->setFrameShape(QFrame::Panel);
    layout->addWidget(label);
    list = new QListWidget;
    // Rows move to their sorted place as they are added, so a row number says nothing about the
    // vector position; that is why the rows store their index under Qt::UserRole.
    list->setSortingEnabled(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setIconSize(QSize(16, 16));
    layout->addWidget(list, 1);
    return panel;
}

// The member images: 0 property, 1 function, 2 procedure.
QIcon MemberIcon(const QWidget& widget, int image) {
    // Image indexes this table directly, so it has to be 0, 1 or 2.
    static const QStyle::StandardPixmap kImages[] = {QStyle::SP_FileDialogDetailedView, QStyle::SP_MediaPlay,
                                                     QStyle::SP_ArrowRight};
    return widget.style()->standardIcon(kImages[image]);
}

} // namespace

TObjectBrowser::TObjectBrowser(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("ActiveX Object Browser"));
    // Closing deletes the object, so it has to be created with new, and pointers to it end with
    // the close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(416, 364);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 4, 0, 0);
    cbReferences_ = new QComboBox;
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 7, 0); // the list takes the client width less its left position less 7
    top->addWidget(cbReferences_);
    layout->addLayout(top);
    Horizontal_ = new QSplitter(Qt::Horizontal);
    Horizontal_->addWidget(CaptionedList(" Classes", lvLibrary_));
    Horizontal_->widget(0)->setObjectName(QStringLiteral("pnLeft"));
    Horizontal_->addWidget(CaptionedList(" Members of Classes", lvMembers_));
    Vertical_ = new QSplitter(Qt::Vertical);
    Vertical_->addWidget(Horizontal_);
    rtfInfo_ = new QTextEdit;
    rtfInfo_->setReadOnly(true);
    rtfInfo_->setObjectName(QStringLiteral("pnBottom"));
    Vertical_->addWidget(rtfInfo_);
    // These sizes act as weights: the splitter shares out its real height in the ratio 260 to 80.
    Vertical_->setSizes({260, 80});
    layout->addWidget(Vertical_, 1);
    connect(cbReferences_, &QComboBox::currentIndexChanged, this, [this] { ReferenceChanged(); });
    connect(lvLibrary_, &QListWidget::itemClicked, this, [this] { ClassClicked(); });
    connect(lvMembers_, &QListWidget::itemClicked, this, [this] { MemberClicked(); });
    RestoreFormPlacement(*this, kBrowserFormName);
    TranslateForm(this);
}

TObjectBrowser::~TObjectBrowser() = default;

// Saves while the panels still exist, under the form name that showEvent and the constructor
// restore with.
void TObjectBrowser::closeEvent(QCloseEvent* event) {
    SaveFormPlacement(*this, kBrowserFormName);
    SavePanelPlacement(*rtfInfo_, kBrowserFormName);
    SavePanelPlacement(*Horizontal_->widget(0), kBrowserFormName);
    QWidget::closeEvent(event);
}

void TObjectBrowser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance after minimizing; they
    // must not reload the libraries and lose the current selection.
    if (event->spontaneous()) return;
    // The splitters share out their real sizes only once the window is laid out to be shown.
    RestorePanelPlacement(*rtfInfo_, kBrowserFormName);
    RestorePanelPlacement(*Horizontal_->widget(0), kBrowserFormName);
    // Clearing, filling and selecting would each emit currentIndexChanged and load a library
    // halfway through; the signals stay blocked to the end and ReferenceChanged is called once by
    // hand.
    const QSignalBlocker blocker(cbReferences_);
    cbReferences_->clear();
    Entries_ = ReferencedLibraries();
    for (std::size_t i = 0; i < Entries_.size(); ++i)
        cbReferences_->addItem(QString::fromStdString(Entries_[i].DisplayName), static_cast<unsigned>(i));
    // Sorting reorders the combo rows but not Entries_. If entries 0 and 1 are named B and A, row
    // 0 then shows A and its data still says 1.
    cbReferences_->model()->sort(0);
    cbReferences_->setCurrentIndex(cbReferences_->count() > 0 ? 0 : -1);
    ReferenceChanged();
}

// Empties both lists before the load, so a failed load leaves no rows with indices into the old
// Interfaces_. MemberInfos_ may keep old entries, but with lvMembers_ empty no row leads to them.
void TObjectBrowser::ReferenceChanged() {
    lvLibrary_->clear();
    lvMembers_->clear();
    rtfInfo_->clear();
    Interfaces_.clear();
    if (cbReferences_->currentIndex() < 0) return;
    try {
        Interfaces_ = LoadTypeLibrary(Entries_[cbReferences_->currentData().toUInt()]);
    } catch (const std::exception& error) {
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), QString::fromStdString(error.what()),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Returns at once instead of waiting for the answer, so the box is made with new and
        // deletes itself on closing.
        box->open();
        return;
    }
    for (const TClassItem& item : ListClasses(Interfaces_)) {
        auto* row = new QListWidgetItem(QString::fromStdString(item.Name));
        // The position within Interfaces_, which ClassClicked uses to find the interface again.
        row->setData(Qt::UserRole, item.Index);
        lvLibrary_->addItem(row);
    }
}

void TObjectBrowser::ClassClicked() {
    lvMembers_->clear();
    rtfInfo_->clear();
    MemberInfos_.clear();
    const QListWidgetItem* selected = lvLibrary_->currentItem();
    if (selected == nullptr) return;
    MemberInfos_ = ListMembers(Interfaces_[selected->data(Qt::UserRole).toUInt()]);
    for (std::size_t i = 0; i < MemberInfos_.size(); ++i) {
        auto* row = new QListWidgetItem(MemberIcon(*this, MemberInfos_[i].Image),
                                        QString::fromStdString(MemberInfos_[i].Name));
        row->setData(Qt::UserRole, static_cast<unsigned>(i));
        lvMembers_->addItem(row);
    }
}

void TObjectBrowser::MemberClicked() {
    const QListWidgetItem* selected = lvMembers_->currentItem();
    if (selected == nullptr) return;
    rtfInfo_->setHtml(QString::fromStdString(MemberDescriptionHtml(MemberInfos_[selected->data(Qt::UserRole).toUInt()])));
}

} // namespace kq::links
