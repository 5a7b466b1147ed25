/*
 * Shows the model's resources as lists on tab pages and serves, when modal, as their chooser. The
 * constructor builds one page per entry of kResourcePages; PrepareShow then reveals and fills
 * those in the Pages mask, and has to run before SelectItem, since the lists start empty. A
 * selection reaches SelectionChanged, which records SelectedId, sets the buttons and writes the
 * description. Add, Edit and Remove refill a list only after a reported change, and OK goes
 * through Confirm, which collects Selections from the shown pages.
 */
#include "environment/resources/resource_manager_window.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

#include "environment/resources/icon_texture_editor.h"
#include "environment/resources/material_editor.h"
#include "environment/resources/model3d_editor.h"
#include "environment/resources/resource_previews.h"
#include "environment/resources/sound_editor.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

// A page's list: dragging an item carries its entry, for the atom editor's pictures to take.
class TResourceList : public QListWidget {
public:
    explicit TResourceList(ResourceKind kind) : Kind_(kind) {}

protected:
    QStringList mimeTypes() const override { return {QString::fromLatin1(kResourceMimeType)}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
        if (items.isEmpty()) return nullptr;
        // Only the first of the dragged items is carried, even when several are selected.
        return NewResourceMimeData({Kind_, items.front()->data(Qt::UserRole).toInt()});
    }

private:
    ResourceKind Kind_;
};

constexpr int kFormWidth = 670, kFormHeight = 437;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The 50 x 50 picture of an entry: its preview stretched when larger either way, centred on white
// when smaller, or the words "No Preview Available" on white when it has none.
QPixmap Thumbnail(const TBitmap* preview) {
    QPixmap pixmap(kThumbnailSize, kThumbnailSize);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    // A missing preview and a bitmap that yields no image both end up as a null image, and so as
    // the words below.
    const QImage image = preview != nullptr ? BitmapImage(*preview) : QImage();
    if (image.isNull()) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(8);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, kThumbnailSize, kThumbnailSize), Qt::AlignHCenter | Qt::AlignTop,
                         QStringLiteral("No\nPreview\nAvailable"));
        return pixmap;
    }
    const TThumbnailPlace place = ThumbnailPlace(image.width(), image.height());
    if (place.Stretched)
        painter.drawImage(QRect(0, 0, kThumbnailSize, kThumbnailSize), image);
    else
        painter.drawImage(place.X, place.Y, image);
    return pixmap;
}

// A list caption "[id]" CR name shows on two lines.
QString ItemCaption(const std::string& caption) {
    QString text = Text(caption);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Every page's button of one kind has the same text, Number.
QPushButton* PageButton(QHBoxLayout& row, const char* caption, int number, bool enabled) {
    // Made without a parent; it gets one when BuildPage adds the row to the preview box's layout.
    auto* button = new QPushButton(QString::fromLatin1(caption));
    SetHelpContext(*button, number);
    button->setEnabled(enabled);
    row.addWidget(button);
    return button;
}

// Adapts the editor functions to the callback signatures: the material and 3D model editors return
// a number, where anything but 0 counts as OK.
TResourceEditors StartingEditors() {
    TResourceEditors editors;
    editors.EditIcon = [](QWidget* parent, std::int32_t id, bool& addedTexture) {
        return EditIconOrTexture(parent, id, false, &addedTexture);
    };
    editors.EditTexture = [](QWidget* parent, std::int32_t id) {
        return EditIconOrTexture(parent, id, true, nullptr);
    };
    editors.EditMaterial = [](QWidget* parent, std::int32_t id) { return kq::EditMaterial(parent, id) != 0; };
    editors.EditModel3D = [](QWidget* parent, std::int32_t id) { return kq::EditModel3D(parent, id) != 0; };
    editors.EditSound = [](QWidget* parent, std::int32_t id) { return kq::EditSound(parent, id); };
    editors.MakeMissingPreviews = [](ResourceKind kind, QWidget* listView) {
        // Without the creator form nothing is rendered, and entries lacking a preview show the
        // words drawn by Thumbnail.
        if (gPreviewCreatorForm == nullptr) return;
        // Where the creator has to render in its window, that shows at the list's bottom-right corner.
        const QPoint corner = listView->mapToGlobal(QPoint(listView->width(), listView->height()));
        // Subtracting the form's own size puts its bottom-right corner on the list's: with the
        // corner at (900, 700) and a form of 200 x 150, it moves to (700, 550).
        gPreviewCreatorForm->move(corner - QPoint(gPreviewCreatorForm->width(), gPreviewCreatorForm->height()));
        if (kind == ResourceKind::Materials)
            gPreviewCreatorForm->CreateMissingMaterialPreviews();
        else
            gPreviewCreatorForm->CreateMissingModelPreviews();
    };
    return editors;
}

} // namespace

QMimeData* NewResourceMimeData(TResourceSelection entry) {
    auto* data = new QMimeData;
    // Kind and id are written as decimal text with one space between, so kind 1 with id 42 gives
    // "1 42". DraggedResource expects exactly this form.
    data->setData(QString::fromLatin1(kResourceMimeType),
                  QByteArray::number(static_cast<int>(entry.Kind)) + ' ' + QByteArray::number(entry.Id));
    return data;
}

std::optional<TResourceSelection> DraggedResource(const QMimeData& data) {
    const QList<QByteArray> parts = data.data(QString::fromLatin1(kResourceMimeType)).split(' ');
    // Data without our format comes back empty and splits into a single part, so foreign drags are
    // turned away here.
    if (parts.size() != 2) return std::nullopt;
    bool kindRead = false, idRead = false;
    const int kind = parts[0].toInt(&kindRead);
    const std::int32_t id = parts[1].toInt(&idRead);
    // The range check comes before the cast, so no number outside the enum's kinds gets through.
    // Whether the id still exists in the model is not checked here.
    if (!kindRead || !idRead || kind < 0 || kind > static_cast<int>(ResourceKind::Sounds)) return std::nullopt;
    return TResourceSelection{static_cast<ResourceKind>(kind), id};
}

// The table is built on the first call and shared afterwards. Each form copies it when
// constructed, so a change made through this reference reaches only forms made later.
TResourceEditors& ResourceEditors() {
    static TResourceEditors editors = StartingEditors();
    return editors;
}

TMMResourcesForm::TMMResourcesForm(QWidget* owner, bool multiSelect, std::int32_t pages)
    : QDialog(owner), Editors(ResourceEditors()), Pages(pages), MultiSelect(multiSelect) {
    setWindowTitle(QStringLiteral("Resource Manager"));
    resize(kFormWidth, kFormHeight);
    auto* layout = new QVBoxLayout(this);
    Tabs_ = new QTabWidget;
    layout->addWidget(Tabs_, 1);
    // Pages become tabs in table order, so a page's index in PageTable_ is also its tab index.
    // PrepareShow relies on this.
    for (std::size_t index = 0; index < kResourcePages.size(); ++index) {
        PageTable_[index].Info = &kResourcePages[index];
        BuildPage(PageTable_[index]);
    }
    BottomPanel_ = new QWidget;
    auto* bottom = new QHBoxLayout(BottomPanel_);
    bottom->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addWidget(BottomPanel_);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    NumberTexts({{this, 10702}, {ok, 10004}, {cancel, 10006}});
    TranslateForm(this);
}

void TMMResourcesForm::SetWindowSize(int width, int height) {
    setMinimumSize(1, 1); // an explicit minimum keeps the layout's from overriding the size
    resize(width, height);
}

void TMMResourcesForm::BuildPage(TPage& page) {
    page.Sheet = new QWidget;
    auto* sheetLayout = new QHBoxLayout(page.Sheet);
    auto* preview = new QGroupBox(QStringLiteral("Preview"));
    SetHelpContext(*preview, 10710);
    auto* previewLayout = new QVBoxLayout(preview);
    page.List = new TResourceList(page.Info->Kind);
    page.List->setViewMode(QListView::IconMode);
    page.List->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    page.List->setResizeMode(QListView::Adjust);
    page.List->setMovement(QListView::Static);
    // The items stay in place but may be dragged out.
    page.List->setDragDropMode(QAbstractItemView::DragOnly);
    page.List->setWordWrap(true);
    previewLayout->addWidget(page.List, 1);
    auto* buttons = new QHBoxLayout;
    const ResourceKind kind = page.Info->Kind;
    const bool sounds = kind == ResourceKind::Sounds;
    page.AddButton = PageButton(*buttons, "&Add", 10712, true);
    // Edit starts enabled only on the sounds page, because FillList does not run SelectionChanged
    // there; on a shown page of another kind that call sets the buttons at once.
    page.EditButton = PageButton(*buttons, "&Edit", 10714, sounds);
    page.RemoveButton = PageButton(*buttons, "&Remove", 10716, true);
    // On the other pages both pointers stay null, which EnablePageButtons checks for.
    if (sounds) {
        page.PlayButton = PageButton(*buttons, "&Play", 10718, false);
        page.StopButton = PageButton(*buttons, "&Stop", 10720, false);
        connect(page.PlayButton, &QPushButton::clicked, this, [this] { PlaySound(); });
        connect(page.StopButton, &QPushButton::clicked, this, [this] { StopSound(); });
    }
    buttons->addStretch(1);
    previewLayout->addLayout(buttons);
    sheetLayout->addWidget(preview, 3);
    if (page.Info->HasDescription) {
        auto* description = new QGroupBox(QStringLiteral("Description"));
        SetHelpContext(*description, 10722);
        auto* descriptionLayout = new QVBoxLayout(description);
        page.Description = new QListWidget;
        page.Description->setFrameShape(QFrame::NoFrame);
        page.Description->setSelectionMode(QAbstractItemView::NoSelection);
        // A long value (a file's path) keeps its end, the file's name, in sight; its tip shows it whole.
        page.Description->setTextElideMode(Qt::ElideMiddle);
        descriptionLayout->addWidget(page.Description);
        sheetLayout->addWidget(description, 2);
    }
    connect(page.AddButton, &QPushButton::clicked, this, [this, kind] { Add(kind); });
    connect(page.EditButton, &QPushButton::clicked, this, [this, kind] { Edit(kind); });
    connect(page.RemoveButton, &QPushButton::clicked, this, [this, kind] { Remove(kind); });
    // The reference stays valid as long as the form: PageTable_ is a member array whose elements
    // do not move.
    connect(page.List, &QListWidget::itemSelectionChanged, this, [this, &page] { SelectionChanged(page); });
    // The tab has to be added before indexOf can find it. The numbers go up in twos: the first
    // page gets 10730, the third 10734.
    Tabs_->addTab(page.Sheet, QString::fromLatin1(page.Info->Title));
    // The pages' tabs, in their order.
    SetHelpContext(*page.Sheet, 10730 + 2 * Tabs_->indexOf(page.Sheet));
}

// Falls back to the first page when no kind matches, so callers get a valid reference in any case.
TMMResourcesForm::TPage& TMMResourcesForm::PageOf(ResourceKind kind) {
    for (TPage& page : PageTable_)
        if (page.Info->Kind == kind) return page;
    return PageTable_.front();
}

const TMMResourcesForm::TPage& TMMResourcesForm::PageOf(ResourceKind kind) const {
    // The cast is harmless, as the other overload changes nothing and the result is handed out as
    // const again.
    return const_cast<TMMResourcesForm*>(this)->PageOf(kind);
}

QPushButton* TMMResourcesForm::Button(ResourceKind kind, TButton button) const {
    const TPage& page = PageOf(kind);
    switch (button) {
    case TButton::Add:
        return page.AddButton;
    case TButton::Edit:
        return page.EditButton;
    case TButton::Remove:
        return page.RemoveButton;
    case TButton::Play:
        return page.PlayButton;
    case TButton::Stop:
        return page.StopButton;
    }
    // Play and Stop are also null on pages other than the sounds page, so callers have to expect a
    // null button.
    return nullptr;
}

void TMMResourcesForm::PrepareShow(bool modal) {
    // Reset before the lists are filled, because filling the icons page selects its first entry
    // and thereby sets SelectedId again.
    SelectedId = -1;
    // Every tab is hidden first, so that a page left out of a changed Pages mask does not linger
    // from an earlier show.
    for (int index = 0; index < Tabs_->count(); ++index)
        Tabs_->setTabVisible(index, false);
    // With an empty icon list SelectionChanged returns before it clears anything, so an old
    // description would otherwise remain.
    if (TPage& icons = PageOf(ResourceKind::Icons2D); icons.Description != nullptr)
        icons.Description->clear();
    const bool multiSelect = MultiSelect || !modal;
    int shown = 0;
    int firstShown = -1;
    for (std::size_t index = 0; index < PageTable_.size(); ++index) {
        TPage& page = PageTable_[index];
        if ((Pages & page.Info->Bit) == 0) continue;
        Tabs_->setTabVisible(static_cast<int>(index), true);
        page.List->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
        FillList(page);
        ++shown;
        if (firstShown < 0) firstShown = static_cast<int>(index);
    }
    // Thrown before Prepared_ is set, so the form does not count as prepared and the next show
    // tries again.
    if (shown == 0) throw std::runtime_error("There is no point in showing this form without tabs.");
    // One page shows alone, without a tab header.
    Tabs_->tabBar()->setVisible(shown > 1);
    Tabs_->setDocumentMode(shown == 1);
    // The tab used last stays in front if it is among the shown ones; otherwise the first shown
    // page takes its place.
    if (!Tabs_->isTabVisible(Tabs_->currentIndex())) Tabs_->setCurrentIndex(firstShown);
    BottomPanel_->setVisible(modal);
    // Tells showEvent not to prepare again, which would refill the lists and lose a selection made
    // between PrepareShow and the show.
    Prepared_ = true;
}

void TMMResourcesForm::FillList(TPage& page) {
    const ResourceKind kind = page.Info->Kind;
    // Comes before the entries are read, since the thumbnails below are drawn from their previews.
    if ((kind == ResourceKind::Materials || kind == ResourceKind::Models3D) && Editors.MakeMissingPreviews)
        Editors.MakeMissingPreviews(kind, page.List);
    if (page.Description != nullptr && kind == ResourceKind::Textures) page.Description->clear();
    // Clearing and selecting would otherwise signal SelectionChanged while the list is half
    // filled. The blocker holds until the method returns; the direct call at the end replaces the
    // signals.
    const QSignalBlocker quiet(page.List);
    page.List->clear();
    for (const TResourceItem& entry : ResourceItems(kind)) {
        auto* item = new QListWidgetItem(ItemCaption(entry.Caption), page.List);
        item->setData(Qt::UserRole, entry.Id);
        if (kind != ResourceKind::Sounds) item->setIcon(QIcon(Thumbnail(entry.Preview)));
    }
    // Only the icons page starts with a selection, so its first entry is described at once and OK
    // is accepted without a click.
    if (kind == ResourceKind::Icons2D && page.List->count() > 0) {
        page.List->setCurrentRow(0);
        page.List->item(0)->setSelected(true);
    }
    // Clearing the list dropped the selection, so buttons and description have to follow. The
    // sounds page is left out: its buttons keep their state, and their actions do nothing while no
    // sound is selected.
    if (kind != ResourceKind::Sounds) SelectionChanged(page);
}

// The ids come in row order, not in the order of clicking.
std::vector<std::int32_t> TMMResourcesForm::SelectedIds(const TPage& page) const {
    std::vector<std::int32_t> ids;
    for (int row = 0; row < page.List->count(); ++row)
        if (const QListWidgetItem* item = page.List->item(row); item->isSelected())
            ids.push_back(item->data(Qt::UserRole).toInt());
    return ids;
}

// 0 stands for no selection. With several entries selected the topmost counts: when rows 2 and 5
// are selected, row 2 is the one described, edited or played.
std::int32_t TMMResourcesForm::CurrentId(const TPage& page) const {
    const std::vector<std::int32_t> ids = SelectedIds(page);
    return ids.empty() ? 0 : ids.front();
}

void TMMResourcesForm::EnablePageButtons(TPage& page, bool enabled) {
    page.EditButton->setEnabled(enabled);
    page.RemoveButton->setEnabled(enabled);
    if (page.PlayButton != nullptr) page.PlayButton->setEnabled(enabled);
    if (page.StopButton != nullptr) page.StopButton->setEnabled(enabled);
}

void TMMResourcesForm::SelectionChanged(TPage& page) {
    const std::int32_t id = CurrentId(page);
    // A deselection only disables the buttons. SelectedId and the description keep the last entry,
    // which Confirm builds on.
    if (id == 0) {
        EnablePageButtons(page, false);
        return;
    }
    const ResourceKind kind = page.Info->Kind;
    // The entry may have left the model since the list was filled. The refill drops it, and
    // outside the sounds page FillList calls back here with the new state.
    if (!ResourceExists(kind, id)) {
        EnablePageButtons(page, false);
        FillList(page);
        return;
    }
    SelectedId = id;
    EnablePageButtons(page, true);
    if (page.Description == nullptr) return;
    page.Description->clear();
    for (const std::string& line : ResourceDescription(kind, id)) {
        page.Description->addItem(Text(line));
        // addItem returns nothing, so the line just added is fetched as the last one.
        page.Description->item(page.Description->count() - 1)->setToolTip(Text(line));
    }
}

bool TMMResourcesForm::SelectItem(ResourceKind kind, std::int32_t id) {
    TPage& page = PageOf(kind);
    for (int row = 0; row < page.List->count(); ++row)
        if (page.List->item(row)->data(Qt::UserRole).toInt() == id) {
            // Cleared first so that no other entry stays selected in a multiple-selection list.
            // The signals are live here, so SelectionChanged runs and, if the entry still exists,
            // makes it SelectedId.
            page.List->clearSelection();
            page.List->setCurrentRow(row);
            page.List->item(row)->setSelected(true);
            Tabs_->setCurrentWidget(page.Sheet);
            return true;
        }
    return false;
}

void TMMResourcesForm::Add(ResourceKind kind) {
    TPage& page = PageOf(kind);
    switch (kind) {
    case ResourceKind::Icons2D: {
        bool addedTexture = false;
        // Id 0 asks the editor for a new entry. An empty callback and a cancelled editor both
        // leave the lists untouched.
        if (!Editors.EditIcon || !Editors.EditIcon(this, 0, addedTexture)) return;
        FillList(page);
        // The icon editor may have added a texture too, so that list is refreshed as well, but
        // only when its page is part of this form.
        if (addedTexture && (Pages & kPageTextures) != 0) FillList(PageOf(ResourceKind::Textures));
        return;
    }
    case ResourceKind::Textures:
        if (Editors.EditTexture && Editors.EditTexture(this, 0)) FillList(page);
        return;
    case ResourceKind::Materials:
        if (Editors.EditMaterial && Editors.EditMaterial(this, 0)) FillList(page);
        return;
    case ResourceKind::Models3D:
        if (Editors.EditModel3D && Editors.EditModel3D(this, 0)) FillList(page);
        return;
    case ResourceKind::Sounds:
        if (Editors.EditSound && Editors.EditSound(this, 0)) FillList(page);
        return;
    }
}

void TMMResourcesForm::Edit(ResourceKind kind) {
    TPage& page = PageOf(kind);
    const std::int32_t id = CurrentId(page);
    // Has to stop here, because an editor given id 0 would add a new entry instead of editing one.
    if (id == 0) return;
    bool addedTexture = false;
    bool changed = false;
    switch (kind) {
    case ResourceKind::Icons2D:
        changed = Editors.EditIcon && Editors.EditIcon(this, id, addedTexture);
        break;
    case ResourceKind::Textures:
        changed = Editors.EditTexture && Editors.EditTexture(this, id);
        break;
    case ResourceKind::Materials:
        changed = Editors.EditMaterial && Editors.EditMaterial(this, id);
        break;
    case ResourceKind::Models3D:
        changed = Editors.EditModel3D && Editors.EditModel3D(this, id);
        break;
    case ResourceKind::Sounds:
        changed = Editors.EditSound && Editors.EditSound(this, id);
        break;
    }
    // The refill picks up a changed caption or thumbnail, but also drops the selection; on the
    // icons page the first entry is then selected.
    if (changed) FillList(page);
}

void TMMResourcesForm::Remove(ResourceKind kind) {
    TPage& page = PageOf(kind);
    // Taken before the question is asked, so what gets removed is what was selected when the
    // button was pressed.
    const std::vector<std::int32_t> ids = SelectedIds(page);
    if (ids.empty()) return;
    // The flag tells whether more than one entry is to go. Any answer but Yes leaves the model
    // untouched.
    if (Environment().AskConfirmation(RemoveQuestion(kind, ids.size() > 1), TQuestionButtons::YesNo) !=
        TAnswer::Yes)
        return;
    const TRemoval removal = RemoveResources(kind, ids);
    // The messages are shown whether or not anything was deleted; the refill depends on AnyDeleted
    // alone.
    for (const std::string& message : removal.Messages)
        Environment().ShowMessageBox(message, 1);
    if (removal.AnyDeleted) FillList(page);
}

void TMMResourcesForm::PlaySound() {
    const std::int32_t id = CurrentId(PageOf(ResourceKind::Sounds));
    TSoundSystem* system = Views().SoundSystem();
    // Without a selection or a sound system the button does nothing, and a sound the system does
    // not find is passed over as well.
    if (id == 0 || system == nullptr) return;
    if (TSound* sound = system->FindSoundById(id)) sound->Play(false);
}

void TMMResourcesForm::StopSound() {
    const std::int32_t id = CurrentId(PageOf(ResourceKind::Sounds));
    TSoundSystem* system = Views().SoundSystem();
    if (id == 0 || system == nullptr) return;
    if (TSound* sound = system->FindSoundById(id)) sound->Stop();
}

// OK chooses what is selected. Only a show without any selection is no choice: an entry selected and
// then deselected is still SelectedId, which OK gives back with empty Selections.
bool TMMResourcesForm::Confirm() {
    // SelectedId is -1 from PrepareShow until an entry is selected, and the form then stays open
    // with this message.
    if (SelectedId <= 0) {
        Environment().ShowInformation("You must select an item first.");
        return false;
    }
    // Emptied first, so that a second OK on the same form does not add to the earlier choice.
    Selections.clear();
    for (const TPage& page : PageTable_) {
        // A hidden page may still hold entries and a selection from a show with another mask; they
        // are not part of the choice.
        if ((Pages & page.Info->Bit) == 0) continue;
        for (const std::int32_t id : SelectedIds(page))
            Selections.push_back({page.Info->Kind, id});
    }
    return true;
}

void TMMResourcesForm::showEvent(QShowEvent* event) {
    // An exception must not pass through Qt's event handling, so a failed preparation is reported
    // here and the window still appears.
    try {
        if (!Prepared_) PrepareShow(isModal());
    } catch (const std::exception& error) {
        Environment().ShowError(error.what());
    }
    QDialog::showEvent(event);
}

void TMMResourcesForm::hideEvent(QHideEvent* event) {
    // The next show is then prepared afresh, with current lists and no earlier choice.
    Prepared_ = false;
    QDialog::hideEvent(event);
}

void TMMResourcesForm::accept() {
    if (Confirm()) QDialog::accept();
}

namespace {

bool RunChoice(TMMResourcesForm& form, const TResourcesFormRunner& run) {
    // Set here because a given run may show the form by other means than exec(), which would make
    // it modal by itself.
    form.setModal(true);
    return (run ? run(form) : form.exec()) == QDialog::Accepted;
}

} // namespace

std::optional<std::int32_t> ChooseResource(QWidget* parent, std::int32_t pages, std::int32_t currentId,
                                           const TResourcesFormRunner& run) {
    TMMResourcesForm form(parent, false, pages);
    // Fills the lists so that SelectItem below has rows to search; showEvent then leaves them
    // alone.
    form.PrepareShow(true);
    // The first shown page that lists the id wins, in the order of kResourcePages. If none lists
    // it, the selection stays as PrepareShow left it.
    for (const TResourcePage& page : kResourcePages)
        if ((pages & page.Bit) != 0 && form.SelectItem(page.Kind, currentId)) break;
    if (!RunChoice(form, run)) return std::nullopt;
    // This is the entry described last, and it is above 0 because Confirm refuses OK otherwise.
    return form.SelectedId;
}

std::optional<std::vector<TResourceSelection>> ChooseResources(QWidget* parent, std::int32_t pages,
                                                               const TResourcesFormRunner& run) {
    TMMResourcesForm form(parent, true, pages);
    form.PrepareShow(true);
    if (!RunChoice(form, run)) return std::nullopt;
    // The vector can be empty even after OK, when the entry was deselected again; only a cancel
    // gives no value.
    return form.Selections;
}

std::vector<TResourceSelection> ChooseInResourceManager(std::int32_t pages, bool several, std::int32_t current) {
    QWidget* parent = QApplication::activeWindow();
    // Here a cancel and an OK with nothing left selected both become an empty vector, so the
    // caller cannot tell them apart.
    if (several) return ChooseResources(parent, pages).value_or(std::vector<TResourceSelection>{});
    const std::optional<std::int32_t> id = ChooseResource(parent, pages, current);
    if (!id) return {};
    // A single choice is offered on one page, which gives the entry's kind.
    for (const TResourcePage& page : kResourcePages)
        if ((page.Bit & pages) != 0) return {{page.Kind, *id}};
    return {};
}

} // namespace kq
