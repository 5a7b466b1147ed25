/*
 * Joins control kinds to Qt widgets through adapters: Create makes the widget, Show puts one
 * property value into it and answers whether it dealt with that property, and Connect ties the
 * widget's signals to the live control. User input travels back through StoreFromView, often
 * followed by Raise for the control's event. Many Show methods block the widget's signals
 * meanwhile, so that a value coming from the control is not taken for user input. An adapter
 * serves all controls of its kind, so state of a single control lives in the widget, in the
 * control's Items or in the host that the handlers copy.
 */
#include "guibuilder/qt/instances/qt_control_adapters.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QShowEvent>
#include <QSizeGrip>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

#include "environment/script/script_editor.h"
#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/core/instances/instance.h"
#include "guibuilder/core/kinds/smart_template.h"
#include "guibuilder/qt/editors/qt_icon_box.h"
#include "guibuilder/qt/editors/qt_shadow_combo_box.h"
#include "guibuilder/qt/editors/qt_shadow_edit.h"
#include "guibuilder/qt/editors/qt_smart_edit.h"
#include "guibuilder/qt/editors/qt_text.h"
#include "guibuilder/qt/editors/qt_value_editors.h"
#include "guibuilder/qt/instances/qt_canvas.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"

namespace kq::gui {

namespace {

// Event kinds of the item hooks of menus and trees.
constexpr int kEventMenuItemHook = 27;
constexpr int kEventTreeNodeHook = 28;

const char* const kLineBreak = "\r\n";

// Puts a break behind each line, the last one included, which ItemLines undoes by dropping one
// empty end piece. An empty memo, split into one empty line, is stored as a lone break and reads
// back as one empty line.
std::string JoinLines(const QStringList& lines) {
    std::string text;
    for (const QString& line : lines)
        text += FromQt(line) + kLineBreak;
    return text;
}

// Holds the function that asks for a colour and returns it by reference, so that SetColourChooser
// can put another in its place. The built-in one leaves the passed colour untouched and answers
// false when the dialog is cancelled.
TColourChooser& ColourChooser() {
    static TColourChooser chooser = [](std::int32_t& colour) {
        const QColor chosen = QColorDialog::getColor(Qt::white);
        if (!chosen.isValid()) return false;
        colour = ColourValue(chosen);
        return true;
    };
    return chooser;
}

// --- plain controls ---

class TMemoAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override { return new QPlainTextEdit(parent); }
    bool Show(QWidget& widget, TLiveControl&, int id, const TVariant& value) const override {
        auto& memo = static_cast<QPlainTextEdit&>(widget);
        if (id == kPropLines) {
            const QString text = ItemLines(value.Text).join('\n');
            // Setting a text anew puts the caret at the start and clears the undo history, so an
            // equal text is left alone. The blocker keeps textChanged from storing the control's
            // own value back and raising Change.
            if (memo.toPlainText() != text) {
                const QSignalBlocker blocker(&memo);
                memo.setPlainText(text);
            }
        } else if (id == kPropReadOnly) {
            memo.setReadOnly(value.Int != 0);
        } else if (id == kPropWordWrap) {
            memo.setLineWrapMode(value.Int != 0 ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        } else {
            return false;
        }
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        auto& memo = static_cast<QPlainTextEdit&>(widget);
        // Guard is the connection's context object: when it is destroyed, Qt drops the connection.
        // The handler copies host, because the reference passed to Connect need not last until a
        // signal arrives.
        QObject::connect(&memo, &QPlainTextEdit::textChanged, host.Guard, [host, &memo] {
            host.Control->StoreFromView(kPropLines,
                                        TVariant::OfText(JoinLines(memo.toPlainText().split('\n'))));
            host.Raise(kEventChange, nullptr);
        });
    }
};

class TRadioButtonAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override { return new QRadioButton(parent); }
    // False for each property: this adapter shows nothing of its own and leaves them to the
    // caller.
    bool Show(QWidget&, TLiveControl&, int, const TVariant&) const override { return false; }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        auto& button = static_cast<QRadioButton&>(widget);
        // toggled also fires for the button that loses its check when a neighbour is chosen, so
        // both buttons store their state. clicked fires just for the button the user pressed, so
        // Change is raised once per choice.
        QObject::connect(&button, &QRadioButton::toggled, host.Guard, [host](bool checked) {
            host.Control->StoreFromView(kPropChecked, TVariant::Of(checked ? 1 : 0));
        });
        QObject::connect(&button, &QRadioButton::clicked, host.Guard,
                         [host] { host.Raise(kEventChange, nullptr); });
    }
};

// A group box of radio buttons in ColCount columns; ItemIndex is 1-based, 0 none.
class TRadioGroupAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override {
        auto* box = new QGroupBox(parent);
        // The layout and the button group become children of the box. They are freed with it, and
        // later calls find them through layout() and findChild.
        new QGridLayout(box);
        new QButtonGroup(box);
        return box;
    }
    bool Show(QWidget& widget, TLiveControl& control, int id, const TVariant& value) const override {
        auto& box = static_cast<QGroupBox&>(widget);
        if (id == kPropCaption) {
            box.setTitle(ToQt(value.Text));
        } else if (id == kPropItems || id == kPropColCount) {
            Rebuild(box, control);
        } else if (id == kPropGroupIndex) {
            Check(box, value.Int);
        } else if (id == kPropBorderWidth) {
            box.layout()->setContentsMargins(value.Int + 4, value.Int + 4, value.Int + 4, value.Int + 4);
        } else {
            return false;
        }
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        QButtonGroup* group = widget.findChild<QButtonGroup*>();
        // Button ids start at 0 and the stored index at 1, so the first button stores 1. idClicked
        // reports user clicks and not setChecked, so a choice made through Check raises no Change.
        QObject::connect(group, &QButtonGroup::idClicked, host.Guard, [host](int id) {
            host.Control->StoreFromView(kPropGroupIndex, TVariant::Of(id + 1));
            host.Raise(kEventChange, nullptr);
        });
    }

private:
    static void Rebuild(QGroupBox& box, TLiveControl& control) {
        QButtonGroup* group = box.findChild<QButtonGroup*>();
        auto* grid = static_cast<QGridLayout*>(box.layout());
        // buttons() gives a copy of the list, so the group may shrink during the loop. Deleting a
        // button also takes it out of the grid.
        for (QAbstractButton* button : group->buttons()) {
            group->removeButton(button);
            delete button;
        }
        const QStringList lines = ItemLines(control.Value(kPropItems).Text);
        const int columns = std::max(1, control.IntValue(kPropColCount));
        const int rows = (static_cast<int>(lines.size()) + columns - 1) / columns;
        for (int i = 0; i < lines.size(); ++i) {
            auto* button = new QRadioButton(lines[i], &box);
            group->addButton(button, i);
            grid->addWidget(button, i % std::max(1, rows), i / std::max(1, rows));
        }
        Check(box, control.IntValue(kPropGroupIndex));
    }
    static void Check(QGroupBox& box, int index) {
        QButtonGroup* group = box.findChild<QButtonGroup*>();
        // An exclusive group does not let its checked button be unchecked, which index 0 (none
        // chosen) needs. Exclusiveness is therefore off while the states are set; index 0 looks
        // for id -1, which no button here has.
        group->setExclusive(false);
        for (QAbstractButton* button : group->buttons())
            button->setChecked(group->id(button) == index - 1);
        group->setExclusive(true);
    }
};

class TStaticTextAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override { return new QLabel(parent); }
    bool Show(QWidget& widget, TLiveControl&, int id, const TVariant& value) const override {
        if (id != kPropStaticBorder) return false;
        auto& label = static_cast<QLabel&>(widget);
        label.setFrameShape(value.Int == 0 ? QFrame::NoFrame : value.Int == 1 ? QFrame::Box : QFrame::Panel);
        label.setFrameShadow(value.Int == 2 ? QFrame::Sunken : QFrame::Plain);
        return true;
    }
    void Connect(QWidget&, const TAdapterHost&) const override {}
};

// Bevel values: 0 None, 1 Lowered, 2 Raised.
constexpr int kBevelNone = 0, kBevelLowered = 1;

// One bevel Width pixels wide inside Rect, which shrinks by it: lit at the top and left and
// shaded at the bottom and right when raised, the other way round when lowered.
void DrawBevel(QPainter& painter, QRect& rect, int bevel, int width) {
    if (bevel == kBevelNone) return;
    const QPalette& palette = QApplication::palette();
    const QColor light = palette.color(QPalette::Light), dark = palette.color(QPalette::Dark);
    const QColor top = bevel == kBevelLowered ? dark : light, bottom = bevel == kBevelLowered ? light : dark;
    // Each pass draws one ring and shrinks the rectangle by a pixel on each side. The loop also
    // ends when nothing is left inside: a square of 6 pixels takes three rings (6, 4, 2), even if
    // the width asks for five.
    for (int i = 0; i < width && rect.isValid(); ++i) {
        painter.setPen(top);
        painter.drawLine(rect.bottomLeft(), rect.topLeft());
        painter.drawLine(rect.topLeft(), rect.topRight());
        // Drawn after the lit pair, so the two corners where the colours meet take the bottom
        // colour.
        painter.setPen(bottom);
        painter.drawLine(rect.topRight(), rect.bottomRight());
        painter.drawLine(rect.bottomRight(), rect.bottomLeft());
        rect.adjust(1, 1, -1, -1);
    }
}

// The panel of a form: its outer bevel, its border, its inner bevel, its caption centred, what
// scripts drew on it, its own Paint and Resize events. The Paint code draws on the panel itself;
// GuiPaint draws on a picture the panel keeps.
class TRunPanel : public QFrame {
public:
    TRunPanel(QWidget* parent) : QFrame(parent) {}
    QString Caption;
    int BevelOuter = 2, BevelInner = kBevelNone, BevelWidth = 1, BorderWidth = 0;
    TAdapterHost Host;
    // What scripts drew, transparent where they drew nothing. A drawing under way keeps its picture,
    // also when the panel is resized or removed meanwhile.
    std::shared_ptr<QImage> Drawing = std::make_shared<QImage>();
    // Weak, so the panel does not prolong the drawing: the canvases own it, and once the last one
    // is gone lock() gives null and the next drawing starts afresh.
    std::weak_ptr<TImagePainting> Painting;

    // The drawing under way, or a new one on the picture, sized to the panel with what it held kept.
    std::shared_ptr<TImagePainting> OpenPainting() {
        // An image takes one active painter at a time, so nested drawings join the one already
        // open. The picture also keeps its size until that drawing ends, even when the panel was
        // resized.
        if (std::shared_ptr<TImagePainting> painting = Painting.lock()) return painting;
        // A size change makes a new picture and copies the old one unscaled to the top left
        // corner; what reaches beyond a smaller panel is cut off. The old picture object itself is
        // not changed, so another holder still sees it as it was.
        if (Drawing->size() != size()) {
            auto sized = std::make_shared<QImage>(size(), QImage::Format_ARGB32_Premultiplied);
            sized->fill(Qt::transparent);
            QPainter(sized.get()).drawImage(0, 0, *Drawing);
            Drawing = sized;
        }
        auto painting = std::make_shared<TImagePainting>(Drawing);
        Painting = painting;
        return painting;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        {
            // This painter lives in a block of its own, because a widget takes one painter at a
            // time and the canvas below opens another on the same panel.
            QPainter painter(this);
            QRect inside = rect();
            DrawBevel(painter, inside, BevelOuter, BevelWidth);
            // The order sets the space: the outer bevel shrinks the rectangle, then the border,
            // then the inner bevel, and the caption is centred in what remains.
            inside.adjust(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
            DrawBevel(painter, inside, BevelInner, BevelWidth);
            painter.setPen(palette().color(QPalette::WindowText));
            if (!Caption.isEmpty()) painter.drawText(inside, Qt::AlignCenter, Caption);
            // Comes after the caption, so script drawings cover it where they are not transparent.
            if (!Drawing->isNull()) painter.drawImage(0, 0, *Drawing);
        }
        // The host is set in Connect; a panel painted before that has no event to raise.
        if (!Host.Raise) return;
        TQtCanvas canvas(*this);
        TGuiDrawContext& context = GuiBuilder().DrawContext();
        const TGuiDrawContext saved = context;
        context = TGuiDrawContext{&canvas, 0, 0, 1.0};
        // The draw context is shared by the whole GUI builder, so its former value is put back
        // even when the Paint code throws. The restorer is declared after the canvas and therefore
        // destroyed before it, so the context does not point to a canvas that is already gone.
        struct TRestore {
            TGuiDrawContext& Context;
            TGuiDrawContext Saved;
            ~TRestore() { Context = Saved; }
        } restore{context, saved};
        Host.Raise(kEventPaint, nullptr);
    }
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        // Qt may resize the widget before Connect has set the host, hence the test.
        if (Host.Raise) Host.Raise(kEventResize, nullptr);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QFrame::mouseReleaseEvent(event);
        // The release has to fall inside the panel: pressing on it and letting go elsewhere is no
        // click.
        if (Host.Raise && rect().contains(event->position().toPoint())) Host.Raise(kEventClick, nullptr);
    }
};

class TPanelAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override { return new TRunPanel(parent); }
    bool Show(QWidget& widget, TLiveControl&, int id, const TVariant& value) const override {
        auto& panel = static_cast<TRunPanel&>(widget);
        switch (id) {
        case kPropCaption:
            panel.Caption = ToQt(value.Text);
            break;
        case kPropBevelOuter:
            panel.BevelOuter = value.Int;
            break;
        case kPropBevelInner:
            panel.BevelInner = value.Int;
            break;
        case kPropBevelWidth:
            panel.BevelWidth = value.Int;
            break;
        case kPropBorderWidth: // the core places the children inside it
            panel.BorderWidth = value.Int;
            break;
        default:
            return false;
        }
        panel.update();
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        static_cast<TRunPanel&>(widget).Host = host;
    }
    std::unique_ptr<TGuiCanvas> OpenCanvas(QWidget& widget) const override {
        auto& panel = static_cast<TRunPanel&>(widget);
        // The canvas can outlive the panel. The guarded pointer turns null when the panel is
        // destroyed, and the callback then does nothing; the picture itself is kept by the
        // painting.
        QPointer<TRunPanel> shown(&panel);
        return std::make_unique<TQtCanvas>(panel.OpenPainting(), [shown] {
            if (shown != nullptr) shown->update();
        });
    }
};

// --- pages and tabs ---

class TMultiPageAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override { return new QTabWidget(parent); }
    bool Show(QWidget& widget, TLiveControl&, int id, const TVariant& value) const override {
        if (id != kPropActivePage) return false;
        // Blocked so that a page chosen by the control is not stored back and raises no Change.
        // Pages count from 1 here and from 0 in Qt.
        const QSignalBlocker blocker(&widget);
        static_cast<QTabWidget&>(widget).setCurrentIndex(value.Int - 1);
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        QObject::connect(&static_cast<QTabWidget&>(widget), &QTabWidget::currentChanged, host.Guard,
                         [host](int index) {
                             // Without a page left Qt reports index -1, which is stored as 0.
                             host.Control->StoreFromView(kPropActivePage, TVariant::Of(index + 1));
                             host.Raise(kEventChange, nullptr);
                         });
    }
};

// A sheet is a page of its page control; its caption is the tab's text.
class TSinglePageAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override {
        auto* page = new QWidget(parent);
        if (auto* pages = qobject_cast<QTabWidget*>(parent)) {
            // The first tab added becomes current at once, which would be reported as a page
            // change made by the user.
            const QSignalBlocker blocker(pages);
            pages->addTab(page, QString());
        }
        return page;
    }
    bool Show(QWidget& widget, TLiveControl& control, int id, const TVariant& value) const override {
        QTabWidget* pages = PagesOf(widget);
        // A sheet whose parent is no page control has no tab to show or hide: Visible is answered
        // as dealt with, and the other properties go back to the caller.
        if (pages == nullptr) return id == kPropVisible;
        const int index = pages->indexOf(&widget);
        if (id == kPropCaption) {
            pages->setTabText(index, ToQt(value.Text));
        } else if (id == kPropVisible) {
            pages->setTabVisible(index, value.Int != 0);
        } else if (id == kPropPageIndex) {
            const QSignalBlocker blocker(pages);
            // Moving the tab in the bar also moves the page, since the tab widget follows its
            // bar's signal. The blocker silences the tab widget's signals and not the bar's, so
            // this link keeps working.
            pages->tabBar()->moveTab(index, value.Int - 1);
            StorePlaces(*pages, control);
        } else {
            return false;
        }
        return true;
    }
    void Connect(QWidget&, const TAdapterHost&) const override {}

private:
    static QTabWidget* PagesOf(QWidget& page) {
        // addTab puts the page into the tab widget's inner stack, so the tab widget is the parent
        // of the page's parent.
        QWidget* stack = page.parentWidget();
        return stack != nullptr ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    }
    // Moving one sheet renumbers its siblings.
    static void StorePlaces(QTabWidget& pages, TLiveControl& control) {
        // Finds each sibling's page by the control index kept in the page's "kqControl" property
        // and stores its place from 1. With sheets A, B, C, moving C to the front stores C as 1, A
        // as 2 and B as 3.
        for (const auto& sibling : control.Instance.Controls)
            if (sibling->Parent == control.Parent && sibling->View != nullptr)
                for (int i = 0; i < pages.count(); ++i)
                    if (pages.widget(i)->property("kqControl").toInt() == sibling->Index)
                        sibling->StoreFromView(kPropPageIndex, TVariant::Of(i + 1));
    }
};

// A tab control: tabs along the top of a container whose children stand below them.
class TTabsAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override {
        auto* container = new QFrame(parent);
        container->setFrameShape(QFrame::StyledPanel);
        auto* tabs = new QTabBar(container);
        // Show and Connect find the bar again by this name.
        tabs->setObjectName("tabs");
        tabs->setExpanding(false);
        return container;
    }
    bool Show(QWidget& widget, TLiveControl&, int id, const TVariant& value) const override {
        auto* tabs = widget.findChild<QTabBar*>("tabs");
        const QSignalBlocker blocker(tabs);
        if (id == kPropItems) {
            while (tabs->count() > 0)
                tabs->removeTab(0);
            for (const QString& line : ItemLines(value.Text))
                tabs->addTab(line);
            // Qt makes the first tab added current; this takes the choice back, so new items start
            // with none chosen.
            tabs->setCurrentIndex(-1);
        } else if (id == kPropItemIndex) {
            tabs->setCurrentIndex(value.Int - 1);
        } else if (id == kPropWidth) {
            // The bar lies in no layout, so it has to follow the width by hand. The false that
            // follows leaves Width undealt with, so that the caller still handles it for the
            // container.
            tabs->resize(value.Int, tabs->sizeHint().height());
            return false;
        } else {
            return false;
        }
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        QObject::connect(widget.findChild<QTabBar*>("tabs"), &QTabBar::currentChanged, host.Guard,
                         [host](int index) {
                             host.Control->StoreFromView(kPropItemIndex, TVariant::Of(index + 1));
                             host.Raise(kEventChange, nullptr);
                         });
    }
};

// --- tables ---

// The run-time table asks its SelectCell code before a click makes another cell current: a refused
// cell is neither made current nor selected, and the press goes no further, nor do the moves and
// the release that follow it.
class TRunTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // Whether the cell may become current (the SelectCell code's answer).
    std::function<bool(int row, int column)> MaySelect;
    // True once for the cell a press was allowed to make current: it is not asked again.
    bool TakeAllowed(int row, int column) {
        // Reading the mark also clears it, so one allowed press covers one change of the current
        // cell, and a later change by other means is asked about again.
        const bool allowed = Allowed_ == std::pair{row, column};
        Allowed_ = {-1, -1};
        return allowed;
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const QModelIndex cell = indexAt(event->position().toPoint());
        // The code is asked before Qt sees the press, since the base class would otherwise make
        // the cell current and select it. A press on the current cell or beside the cells is not
        // asked about.
        Refused_ =
            cell.isValid() && cell != currentIndex() && MaySelect && !MaySelect(cell.row(), cell.column());
        if (Refused_) return event->accept();
        // The base class changes the current cell during the press, and the handler of that change
        // would ask a second time; the mark tells it that the answer is known. It is cleared
        // afterwards, in case the press changed nothing.
        if (cell.isValid()) Allowed_ = {cell.row(), cell.column()};
        QTableWidget::mousePressEvent(event);
        Allowed_ = {-1, -1};
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Without this, dragging on from a refused cell would still select cells. Moves with no
        // button held pass through.
        if (Refused_ && event->buttons() != Qt::NoButton) return event->accept();
        QTableWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Reads and resets the flag in one step, so just the release that belongs to the refused
        // press is swallowed.
        if (std::exchange(Refused_, false)) return event->accept();
        QTableWidget::mouseReleaseEvent(event);
    }

private:
    std::pair<int, int> Allowed_{-1, -1};
    bool Refused_ = false; // the last press was refused
};

class TTableAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override {
        auto* table = new TRunTable(parent);
        // Fixed rows and columns are shown as coloured cells of the table itself, so Qt's own
        // headers stay hidden.
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        return table;
    }
    bool Show(QWidget& widget, TLiveControl& control, int id, const TVariant& value) const override {
        auto& table = static_cast<QTableWidget&>(widget);
        // Filling the table and setting its current cell would otherwise emit cellChanged and
        // currentCellChanged, which write to the grid and run the SelectCell code.
        const QSignalBlocker blocker(&table);
        TStringGrid& grid = control.Items().Grid;
        switch (id) {
        case kPropColCount: // the grid is already sized
        case kPropRowCount:
        case kPropCells: // changed by script through the grid
            Fill(table, control);
            return true;
        case kPropFixedCols:
        case kPropFixedRows:
            // Both counts are read from the control whichever one arrived, and the table is filled
            // again because the flags and colour of its cells depend on them.
            grid.FixedCols = control.IntValue(kPropFixedCols);
            grid.FixedRows = control.IntValue(kPropFixedRows);
            Fill(table, control);
            return true;
        case kPropDefaultWidth:
            table.horizontalHeader()->setDefaultSectionSize(value.Int);
            return true;
        case kPropDefaultHeight:
            // The minimum goes down first so that it does not hold back a small height: a height
            // of 10 sets it to 10, one of 24 sets it to 15.
            table.verticalHeader()->setMinimumSectionSize(std::min(value.Int, 15));
            table.verticalHeader()->setDefaultSectionSize(value.Int);
            return true;
        case kPropOptions:
            ShowOptions(table, value.Int);
            return true;
        case kPropActiveColumn:
        case kPropActiveRow:
            // Row and column are set together, each read from the control, whichever of the two
            // has changed.
            table.setCurrentCell(control.IntValue(kPropActiveRow), control.IntValue(kPropActiveColumn));
            return true;
        default:
            return false;
        }
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        auto& table = static_cast<QTableWidget&>(widget);
        QObject::connect(&table, &QTableWidget::cellChanged, host.Guard, [host, &table](int row, int column) {
            TStringGrid& grid = host.Control->Items().Grid;
            // A cell outside the grid's present size is not written. Note the order: the grid
            // takes the column first, the table the row.
            if (row < grid.RowCount() && column < grid.ColCount())
                grid.Cell(column, row) = FromQt(table.item(row, column)->text());
        });
        // SelectCell: the code may refuse the cell by setting CanSelect to 0. A cell made current
        // otherwise than by a click (keys, a drag) goes back to the one before, selected alone.
        auto& run = static_cast<TRunTable&>(table);
        // The code gets row, column and 1, and refuses by turning the third into 0. The cell is
        // also allowed when Raise answers false or when the list comes back shorter than three.
        run.MaySelect = [host](int row, int column) {
            std::vector<std::int32_t> params{row, column, 1};
            return !host.Raise(kEventSelectCell, &params) || params.size() <= 2 || params[2] != 0;
        };
        QObject::connect(&table, &QTableWidget::currentCellChanged, host.Guard,
                         [host, &run](int row, int column, int oldRow, int oldColumn) {
                             // The mark of an allowed press is looked at first, so the code runs
                             // once per click. After a refusal the old cell is set with signals
                             // blocked, since going back would otherwise enter this handler again,
                             // and nothing is stored.
                             if (!run.TakeAllowed(row, column) && !run.MaySelect(row, column)) {
                                 const QSignalBlocker blocker(&run);
                                 run.setCurrentCell(oldRow, oldColumn);
                                 return;
                             }
                             host.Control->StoreFromView(kPropActiveColumn, TVariant::Of(column));
                             host.Control->StoreFromView(kPropActiveRow, TVariant::Of(row));
                         });
    }

private:
    // The members of the grid's Options set that the table shows, by their element numbers.
    enum TGridOption {
        kVertLine = 2,
        kHorzLine = 3,
        kRangeSelect = 4,
        kEditing = 10,
        kRowSelect = 12,
    };
    // Options is a bit set, each element being one bit: 1040 is 1024 + 16, bits 10 and 4, so
    // editing and range selection are on.
    static bool Has(std::int32_t options, TGridOption option) { return (options >> option & 1) != 0; }
    static void ShowOptions(QTableWidget& table, std::int32_t options) {
        // The table has a single switch for its grid, so either of the two line options shows the
        // lines in both directions.
        table.setShowGrid(Has(options, kVertLine) || Has(options, kHorzLine));
        table.setEditTriggers(Has(options, kEditing) ? QAbstractItemView::AllEditTriggers
                                                     : QAbstractItemView::NoEditTriggers);
        table.setSelectionBehavior(Has(options, kRowSelect) ? QAbstractItemView::SelectRows
                                                            : QAbstractItemView::SelectItems);
        table.setSelectionMode(Has(options, kRangeSelect) ? QAbstractItemView::ExtendedSelection
                                                          : QAbstractItemView::SingleSelection);
    }
    static void Fill(QTableWidget& table, TLiveControl& control) {
        const TStringGrid& grid = control.Items().Grid;
        table.setRowCount(grid.RowCount());
        table.setColumnCount(grid.ColCount());
        const QColor fixed = table.palette().color(QPalette::Button);
        for (int column = 0; column < grid.ColCount(); ++column)
            table.setColumnWidth(column, grid.ColWidths[static_cast<std::size_t>(column)]);
        for (int row = 0; row < grid.RowCount(); ++row)
            table.setRowHeight(row, grid.RowHeights[static_cast<std::size_t>(row)]);
        for (int row = 0; row < grid.RowCount(); ++row)
            for (int column = 0; column < grid.ColCount(); ++column) {
                // The cast is there because Cell has no const form to call on this reference; the
                // cell is read here and not assigned.
                auto* item = new QTableWidgetItem(ToQt(const_cast<TStringGrid&>(grid).Cell(column, row)));
                if (row < grid.FixedRows || column < grid.FixedCols) {
                    // Enabled alone means neither selectable nor editable. In a grid of 3 by 3
                    // with one fixed row and one fixed column this marks five cells.
                    item->setFlags(Qt::ItemIsEnabled);
                    item->setBackground(fixed);
                }
                // The table takes ownership of the item and deletes the one that stood there, so
                // filling again leaves no items behind.
                table.setItem(row, column, item);
            }
    }
};

// --- pickers and bars ---

class TColourPicker : public QFrame {
public:
    explicit TColourPicker(QWidget* parent) : QFrame(parent) {
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
        setAutoFillBackground(true);
    }
    TAdapterHost Host;

protected:
    // A click (the left button let go over the picker) picks a colour; Change runs only when it
    // differs from the one before.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QFrame::mouseReleaseEvent(event);
        // Alive is tested before the control is touched, and a release outside the picker is no
        // click.
        if (!Host.Alive() || event->button() != Qt::LeftButton ||
            !rect().contains(event->position().toPoint()))
            return;
        const std::int32_t before = Host.Control->IntValue(kPropColor);
        std::int32_t chosen = before;
        if (!ColourChooser()(chosen) || chosen == before) return;
        // The picker does not show the new colour yet, so it goes in through SetValue, unlike the
        // handlers that report with StoreFromView what their widget already shows.
        Host.Control->SetValue(kPropColor, TVariant::Of(chosen));
        Host.Raise(kEventChange, nullptr);
    }
};

class TColourPickerAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override { return new TColourPicker(parent); }
    bool Show(QWidget&, TLiveControl&, int, const TVariant&) const override { return false; }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        static_cast<TColourPicker&>(widget).Host = host;
    }
};

class TTrackbarAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override { return new QSlider(Qt::Horizontal, parent); }
    bool Show(QWidget& widget, TLiveControl&, int id, const TVariant& value) const override {
        auto& slider = static_cast<QSlider&>(widget);
        // A new limit can also move the value: lowering the maximum to 10 takes a slider at 50
        // back to 10, which would be reported as a move by the user.
        const QSignalBlocker blocker(&slider);
        if (id == kPropMin)
            slider.setMinimum(value.Int);
        else if (id == kPropMax)
            slider.setMaximum(value.Int);
        else if (id == kPropTrackPosition)
            slider.setValue(value.Int);
        else
            return false;
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        QObject::connect(&static_cast<QSlider&>(widget), &QSlider::valueChanged, host.Guard,
                         [host](int value) {
                             host.Control->StoreFromView(kPropTrackPosition, TVariant::Of(value));
                             host.Raise(kEventChange, nullptr);
                         });
    }
};

class TProgressbarAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override { return new QProgressBar(parent); }
    bool Show(QWidget& widget, TLiveControl&, int id, const TVariant& value) const override {
        auto& bar = static_cast<QProgressBar&>(widget);
        if (id == kPropMin)
            bar.setMinimum(value.Int);
        else if (id == kPropMax)
            bar.setMaximum(value.Int);
        else if (id == kPropProgress)
            bar.setValue(value.Int);
        else
            return false;
        return true;
    }
    // A progress bar takes no input, so there is nothing to report back.
    void Connect(QWidget&, const TAdapterHost&) const override {}
};

// --- code-carrying fields ---

// A one-line code field; its marker says the text is script code.
class TScriptEditAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override { return new TShadowEdit(parent); }
    bool Show(QWidget& widget, TLiveControl&, int id, const TVariant& value) const override {
        auto& edit = static_cast<TShadowEdit&>(widget);
        if (id == kPropCode) {
            // An equal text is left alone, since setting it again would move the caret away from
            // where the user is typing.
            if (edit.text() != ToQt(value.Text)) {
                edit.setText(ToQt(value.Text));
                edit.setCursorPosition(0); // a code set from outside reads from its start
            }
        } else if (id == kPropContainsScript) {
            edit.SetScriptMarker(value.Int != 0);
        } else {
            return false;
        }
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        auto& edit = static_cast<TShadowEdit&>(widget);
        // textEdited fires for typing and not for setText, so Show needs no signal blocker here.
        // Changes the field makes by itself are reported through CodeChanged below.
        QObject::connect(&edit, &QLineEdit::textEdited, host.Guard, [host](const QString& text) {
            host.Control->StoreFromView(kPropCode, TVariant::OfText(FromQt(text)));
            host.Raise(kEventChange, nullptr);
        });
        edit.CodeChanged = [host, &edit] {
            host.Control->StoreFromView(kPropCode, TVariant::OfText(FromQt(edit.text())));
            host.Raise(kEventChange, nullptr);
        };
    }
};

// A drop-down of code items: each entry is a piece of code, the chosen one the result code. The
// control's Change is the box's code change, its DropDown that of the inner combo (which, as the
// box's focus proxy, also gives its focus and key events).
class TSyntaxComboAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override { return new TShadowComboBox(parent); }
    bool Show(QWidget& widget, TLiveControl&, int id, const TVariant& value) const override {
        auto& box = static_cast<TShadowComboBox&>(widget);
        // The blocker is put on the inner combo, whose index signal is the one connected below;
        // choosing an entry from the control is thus not stored back.
        const QSignalBlocker blocker(box.Combo);
        if (id == kPropCodeItems) {
            box.SetCodeItems(value.Text);
        } else if (id == kPropContainsScript) {
            box.SetCodeMode(value.Int != 0);
        } else if (id == kPropItemIndex) {
            box.Combo->setCurrentIndex(value.Int - 1);
        } else if (id == kPropResultCode) {
            // A code equal to the box's present one is not set again.
            if (box.GetResultCode() != value.Text) box.SetResultCode(value.Text);
        } else {
            return false;
        }
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        auto& box = static_cast<TShadowComboBox&>(widget);
        box.DroppedDown = [host] { host.Raise(kEventDropDown, nullptr); };
        // Storing and telling are separate: this callback raises Change, while ResultCodeChanged
        // below stores the code without an event.
        box.OnCodeChange = [host] { host.Raise(kEventChange, nullptr); };
        box.ResultCodeChanged = [host, &box] {
            host.Control->StoreFromView(kPropResultCode, TVariant::OfText(box.GetResultCode()));
        };
        QObject::connect(box.Combo, &QComboBox::currentIndexChanged, host.Guard, [host](int index) {
            host.Control->StoreFromView(kPropItemIndex, TVariant::Of(index + 1));
        });
    }
};

// The script editor with its colouring, context menu and status bar: its whole text is the Code.
class TCodeEditorAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override { return new TScriptEditor(parent, 1, true); }
    bool Show(QWidget& widget, TLiveControl&, int id, const TVariant& value) const override {
        auto& panel = static_cast<TScriptEditor&>(widget);
        if (id == kPropCode) {
            // The text is set just when it differs, so the editor is not reset by a value it
            // already shows.
            if (panel.Editor().PlainText() != value.Text) panel.Editor().SetScriptText(value.Text);
        } else if (id == kPropReadOnly) {
            panel.Editor().setReadOnly(value.Int != 0);
        } else if (id == kPropShowStatusbar) {
            panel.SetShowStatusBar(value.Int != 0);
        } else {
            return false;
        }
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        TQ7ScriptEditor& editor = static_cast<TScriptEditor&>(widget).Editor();
        // contentsChanged covers typing as well as texts set by program. The handler stores the
        // whole text and raises no event.
        QObject::connect(editor.document(), &QTextDocument::contentsChanged, host.Guard, [host, &editor] {
            host.Control->StoreFromView(kPropCode, TVariant::OfText(editor.PlainText()));
        });
    }
};

// The smart edit's String (87) is its value text; its Lines the template entries.
class TSmartEditAdapter : public TControlAdapter {
public:
    static constexpr int kSmartString = 87;
    QWidget* Create(QWidget* parent) const override { return new TSmartEdit(parent); }
    bool Show(QWidget& widget, TLiveControl& control, int id, const TVariant&) const override {
        if (id != kPropLines && id != kSmartString) return false;
        auto& edit = static_cast<TSmartEdit&>(widget);
        // Lines and value are both set, whichever arrived, and in this order: SetValueText builds
        // the pick list from the value and the entries, so the entries have to be there first.
        edit.SetLines(control.Value(kPropLines).Text);
        edit.SetValueText(control.Value(kSmartString).Text);
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        // Takes along the control alone, since a changed value is stored here and raises no event.
        static_cast<TSmartEdit&>(widget).ValueChanged = [control = host.Control](const std::string& value) {
            control->StoreFromView(kSmartString, TVariant::OfText(value));
        };
    }
};

// The icon box: the picture of the 2D icon the Icon property names; the modeller picks another
// with a double-click or drops one from the resource manager, which raises Change.
class TIconAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override { return new TImageInScroll(parent); }
    bool Show(QWidget& widget, TLiveControl&, int id, const TVariant& value) const override {
        if (id != kPropIcon) return false;
        static_cast<TImageInScroll&>(widget).ShowIcon(value.Int);
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        auto& box = static_cast<TImageInScroll&>(widget);
        box.OnIconChange = [host, &box] {
            host.Control->StoreFromView(kPropIcon, TVariant::Of(box.Icon()));
            host.Raise(kEventChange, nullptr);
        };
    }
};

// --- menus, trees, status bars ---

void AddMenuItems(QWidget& menu, const std::vector<std::unique_ptr<TMenuItemData>>& items,
                  const TAdapterHost& host) {
    for (const auto& item : items) {
        QAction* action = nullptr;
        if (!item->Children.empty()) {
            auto* sub = new QMenu(ToQt(item->Caption), &menu);
            // The submenu is filled by the same function, to whatever depth the items go. It is a
            // child of the menu above it and is freed with that menu.
            AddMenuItems(*sub, item->Children, host);
            action = sub->menuAction();
        } else {
            action = new QAction(ToQt(item->Caption), &menu);
            // The action keeps a bare pointer to its item, so the actions must be made anew when
            // the items are replaced. Click decides whether the menu item hook is raised.
            const TMenuItemData* data = item.get();
            QObject::connect(action, &QAction::triggered, host.Guard, [host, data] {
                if (host.Control->Items().Menu.Click(*data)) host.Raise(kEventMenuItemHook, nullptr);
            });
        }
        action->setObjectName(ToQt(item->ItemName));
        action->setShortcut(QKeySequence(ToQt(item->ShortcutText)));
        // An item becomes checkable only if it is checked, so an unchecked one shows no box and
        // does not toggle when clicked. The order matters: an action that is not checkable cannot
        // be checked.
        action->setCheckable(item->Checked);
        action->setChecked(item->Checked);
        action->setEnabled(item->Enabled);
        action->setVisible(item->Visible);
        menu.addAction(action);
    }
}

// A widget that keeps the host of its control (menus rebuild their items through it).
template <class Base> class THosted : public Base {
public:
    using Base::Base;
    TAdapterHost Host;
};

// Main and popup menus are rebuilt from their items whenever these change.
template <class Menu> class TMenuAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override {
        if constexpr (std::is_same_v<Menu, QMenu>) {
            return new THosted<QMenu>(parent);
        } else {
            return new THosted<QMenuBar>(parent);
        }
    }
    bool Show(QWidget& widget, TLiveControl&, int id, const TVariant&) const override {
        if (id != kPropMainMenuItems && id != kPropPopupMenuItems) return false;
        Rebuild(static_cast<THosted<Menu>&>(widget));
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        static_cast<THosted<Menu>&>(widget).Host = host;
        // Items shown before the host was known could not be built, so the menu is built here,
        // right after the host is set.
        Rebuild(static_cast<THosted<Menu>&>(widget));
    }

private:
    static void Rebuild(THosted<Menu>& menu) {
        if (!menu.Host.Alive()) return;
        menu.clear();
        // clear() takes the actions away but leaves the submenu widgets, which are children of the
        // menu. Just the direct ones are deleted, because deeper submenus go with their parents
        // and would otherwise be deleted twice.
        qDeleteAll(menu.template findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
        AddMenuItems(menu, menu.Host.Control->Items().Menu.TopItems(), menu.Host);
        // A menu bar also tells its host when it has been rebuilt; a popup menu does not.
        if constexpr (std::is_same_v<Menu, QMenuBar>)
            if (menu.Host.MenuBarChanged) menu.Host.MenuBarChanged(menu);
    }
};

class TTreeAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override {
        auto* tree = new QTreeWidget(parent);
        tree->setHeaderHidden(true);
        return tree;
    }
    bool Show(QWidget& widget, TLiveControl& control, int id, const TVariant&) const override {
        auto& tree = static_cast<QTreeWidget&>(widget);
        // Clearing and filling the tree changes its current item, which would run the node change
        // codes without the user having chosen anything.
        const QSignalBlocker blocker(&tree);
        if (id == kPropTreeItems) {
            // The nodes are made anew; the node selected before stays selected.
            tree.clear();
            AddNodes(tree.invisibleRootItem(), control.Items().Tree.TopNodes());
            tree.setCurrentItem(ItemOf(tree, control.Items().Tree.Selected()));
        } else if (id == kPropSelected) {
            tree.setCurrentItem(ItemOf(tree, control.Items().Tree.Selected()));
        } else if (id == 97) {
            tree.setMouseTracking(true);
        } else {
            return false;
        }
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        auto& tree = static_cast<QTreeWidget&>(widget);
        QObject::connect(&tree, &QTreeWidget::currentItemChanged, host.Guard, [host](QTreeWidgetItem* item) {
            TTreeModel& model = host.Control->Items().Tree;
            // The binding is looked up at each change, so the code in force at that moment is
            // used; without a binding it is empty. Select then gives the codes to run, in order.
            const TOnEventInfo* change =
                host.Control->Instance.FindBinding(host.Control->Index, kEventNodeChange);
            model.ChangeCode = change != nullptr ? change->EffectiveCode() : std::string();
            RunCodes(host, model.Select(NodeOf(item)));
        });
        // The filter is a child of the tree, so it is freed with it and its reference to the tree
        // stays valid.
        tree.installEventFilter(new TDeleteKey(tree, host));
    }

private:
    // The Delete key deletes the selected node, running the delete codes.
    class TDeleteKey : public QObject {
    public:
        TDeleteKey(QTreeWidget& tree, TAdapterHost host)
            : QObject(&tree), Tree_(tree), Host_(std::move(host)) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete)
                return false;
            if (!Host_.Alive()) return true;
            TTreeModel& model = Host_.Control->Items().Tree;
            TTreeNodeData* node = model.Selected();
            // With nothing selected the key goes on to the tree as usual.
            if (node == nullptr) return false;
            const QSignalBlocker blocker(&Tree_);
            // The item goes before its node, because it holds a bare pointer to that node. Qt then
            // picks another current item, and the blocker keeps this from running the change codes
            // in the middle of the deletion.
            delete Tree_.currentItem();
            RunCodes(Host_, model.Remove(*node));
            return true;
        }

    private:
        QTreeWidget& Tree_;
        TAdapterHost Host_;
    };
    static void RunCodes(const TAdapterHost& host, const std::vector<std::string>& codes) {
        for (const std::string& code : codes) {
            // The hook event carries no code of its own, so each code is left in the model just
            // before its event. Raising once for several codes would run the last one alone.
            host.Control->Items().Tree.PendingCode = code;
            host.Raise(kEventTreeNodeHook, nullptr);
        }
    }
    static TTreeNodeData* NodeOf(QTreeWidgetItem* item) {
        // Each item carries the address of its node in the model, which is valid while the node
        // lives; new nodes therefore need new items.
        return item != nullptr ? static_cast<TTreeNodeData*>(item->data(0, Qt::UserRole).value<void*>())
                               : nullptr;
    }
    static QTreeWidgetItem* ItemOf(QTreeWidget& tree, const TTreeNodeData* node) {
        // Walks the whole tree, nested items included. For a null node no item matches, and
        // setting the null result as current item clears the selection.
        for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it)
            if (NodeOf(*it) == node) return *it;
        return nullptr;
    }
    static void AddNodes(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<TTreeNodeData>>& nodes) {
        for (const auto& node : nodes) {
            auto* item = new QTreeWidgetItem(parent, {ToQt(node->NodeText)});
            item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(node.get()));
            AddNodes(item, node->Children);
            // Expanding works only for an item that is already in a tree, which holds here because
            // each item is made beneath a parent that is in it.
            item->setExpanded(node->Expanded);
        }
    }
};

// A status bar: its panels side by side, a size grip at the right; it raises Resize.
class TStatusBar : public QFrame {
public:
    explicit TStatusBar(QWidget* parent) : QFrame(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->setSpacing(2);
        // With the grip this makes two fixed layout entries; ShowPanels counts on them and puts
        // the labels in front.
        layout->addStretch();
        Grip = new QSizeGrip(this);
        layout->addWidget(Grip, 0, Qt::AlignBottom | Qt::AlignRight);
    }
    void ShowPanels(const std::vector<TStatusPanel>& panels) {
        auto* row = static_cast<QHBoxLayout*>(layout());
        while (row->count() > 2) { // the stretch and the grip stay
            // takeAt hands over the layout entry but does not free the widget in it, so both are
            // deleted.
            QLayoutItem* item = row->takeAt(0);
            delete item->widget();
            delete item;
        }
        int at = 0;
        for (const TStatusPanel& panel : panels) {
            auto* label = new QLabel(ToQt(panel.Text), this);
            // A negative width is taken as 0.
            label->setFixedWidth(std::max(0, panel.Width));
            label->setFrameShape(panel.Bevel == 0 ? QFrame::NoFrame : QFrame::Panel);
            label->setFrameShadow(panel.Bevel == 2 ? QFrame::Raised : QFrame::Sunken);
            label->setAlignment(Qt::AlignVCenter | (panel.Alignment == 1   ? Qt::AlignRight
                                                    : panel.Alignment == 2 ? Qt::AlignHCenter
                                                                           : Qt::AlignLeft));
            // Labels go in at 0, 1, 2 and so on, which keeps their order and leaves the stretch
            // and the grip at the end.
            row->insertWidget(at++, label);
        }
    }
    QSizeGrip* Grip;
    TAdapterHost Host;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        if (Host.Raise) Host.Raise(kEventResize, nullptr);
    }
};

class TStatusBarAdapter : public TControlAdapter {
public:
    QWidget* Create(QWidget* parent) const override { return new TStatusBar(parent); }
    bool Show(QWidget& widget, TLiveControl& control, int id, const TVariant& value) const override {
        auto& bar = static_cast<TStatusBar&>(widget);
        if (id == kPropStatusPanels)
            bar.ShowPanels(control.Items().Panels);
        else if (id == kPropSizeGrip)
            bar.Grip->setVisible(value.Int != 0);
        else
            return false;
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        static_cast<TStatusBar&>(widget).Host = host;
    }
};

// --- view panels ---

// The window a view engine draws in; white with a caption while no engine shows.
class TViewHost : public QFrame {
public:
    explicit TViewHost(QWidget* parent) : QFrame(parent) {
        // Gives the widget a native window of its own, for the engine to draw in.
        setAttribute(Qt::WA_NativeWindow);
        setFocusPolicy(Qt::StrongFocus);
    }
    QString Caption;
    TViewPanel* Panel = nullptr;
    // The engine opens when the host is first shown or from the event loop, whichever comes first,
    // unless it opened before (as its instance was made): once opened, it opens again only when the
    // panel asks (Reopen).
    bool OpenPending = false;

    // Opens the panel's engine now; the error goes on to the caller.
    void Open() {
        // Cleared first, so that being shown while the engine opens does not start a second
        // opening. If Open throws, the flag stays false and neither the show event nor the timer
        // tries again.
        OpenPending = false;
        Caption.clear();
        update();
        // The handle is the address of this widget and not a window number of the system, so the
        // receiver has to turn it back into a widget.
        Panel->Open(reinterpret_cast<TWindowHandle>(this));
        // Before the views run a panel opens nothing: it tries again.
        OpenPending = Panel->Engine() == nullptr;
    }
    // Opens it where nobody waits to hear of a failure: the error goes to the error tracer.
    void OpenReportingErrors() {
        // Called from event handlers and timers, where an exception must not pass through Qt's
        // event loop.
        try {
            Open();
        } catch (const std::exception& error) {
            AddTraceLine(error.what(), true);
        }
    }

protected:
    // Showing the form opens its views at once, so that the script that showed it finds them open.
    void showEvent(QShowEvent* event) override {
        QFrame::showEvent(event);
        if (OpenPending) OpenReportingErrors();
    }
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        // While an engine shows, the caption is empty and nothing is painted over its picture.
        if (Caption.isEmpty()) return;
        QPainter painter(this);
        painter.fillRect(contentsRect(), Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(contentsRect(), Qt::AlignCenter, Caption);
    }
};

// Opens the panel's engine once the instance is complete, from the event loop.
class TViewPanelAdapter : public TControlAdapter {
public:
    explicit TViewPanelAdapter(const char* closedCaption) : ClosedCaption_(closedCaption) {}
    QWidget* Create(QWidget* parent) const override { return new TViewHost(parent); }
    bool Show(QWidget& widget, TLiveControl&, int id, const TVariant& value) const override {
        if (id != kPropBackgroundColor) return false;
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, ColourOf(value.Int));
        widget.setPalette(palette);
        // Without this Qt would not fill the widget with the window colour just set.
        widget.setAutoFillBackground(true);
        return true;
    }
    void Connect(QWidget& widget, const TAdapterHost& host) const override {
        auto& view = static_cast<TViewHost&>(widget);
        TViewPanel& panel = *host.Control->Items().View;
        TFormInspector& inspector = host.Control->Instance.Inspector;
        // Refers to the inspector without keeping it alive, so the panel must not post after the
        // inspector is gone.
        panel.Post = [&inspector](std::function<void()> task) { inspector.Post(std::move(task)); };
        // The panel holds these callbacks and may still call them when the widget is gone; the
        // guarded pointer is null by then, and they do nothing.
        QPointer<TViewHost> guarded(&view);
        const QString caption = ClosedCaption_;
        panel.Closed = [guarded, caption] {
            if (guarded == nullptr) return;
            guarded->Caption = caption;
            guarded->update();
        };
        // A panel whose engine did not open with its instance (one added later, or made before the
        // views started) opens it here, as does one given a display atom after its engine closed;
        // nobody waits for that, so a failure goes to the error tracer.
        view.Panel = &panel;
        view.OpenPending = true;
        panel.Reopen = [guarded] {
            if (guarded != nullptr) guarded->OpenReportingErrors();
        };
        // A delay of 0 means after the present work has returned to the event loop. OpenPending is
        // tested again at that point, because showing the form may have opened the engine already.
        QTimer::singleShot(0, host.Guard, [guarded] {
            if (guarded != nullptr && guarded->OpenPending) guarded->OpenReportingErrors();
        });
    }

private:
    const char* ClosedCaption_;
};

} // namespace

// The cast is unchecked, so the widget has to be one made by the view panel adapter. An error
// while opening reaches the caller here, unlike the openings from the event loop.
void OpenViewPanel(QWidget& host) {
    static_cast<TViewHost&>(host).Open();
}

void AttachPopupMenu(QWidget& widget, const TAdapterHost& host, std::int32_t reference) {
    widget.setContextMenuPolicy(reference > 0 ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    // Takes away the former menu's handler, so that attaching again replaces the menu. Otherwise
    // one right-click would open both.
    QObject::disconnect(&widget, &QWidget::customContextMenuRequested, nullptr, nullptr);
    if (reference <= 0) return;
    QObject::connect(&widget, &QWidget::customContextMenuRequested, host.Guard,
                     [host, &widget, reference](QPoint at) {
                         // The reference counts from 1 and the widgets from 0, so reference 3
                         // means widget 2. It is looked up at the click, and the cast gives null
                         // for a widget that is no popup menu.
                         auto* menu = dynamic_cast<THosted<QMenu>*>(host.WidgetOf(reference - 1));
                         if (menu == nullptr) return;
                         // The menu's Alignment: its left (0), right (1) or centre (2) at the point.
                         QPoint place = widget.mapToGlobal(at);
                         const std::int32_t alignment = menu->Host.Control->IntValue(kPropAlignment);
                         // The popup is placed by its left edge, so the point moves left: with a
                         // menu 120 wide, alignment 1 moves it by 120 and alignment 2 by 60.
                         if (alignment == 1) place.rx() -= menu->sizeHint().width();
                         if (alignment == 2) place.rx() -= menu->sizeHint().width() / 2;
                         menu->popup(place);
                     });
}

void SetColourChooser(TColourChooser chooser) {
    ColourChooser() = std::move(chooser);
}

// The map is built at the first call and keeps its adapters, so the returned pointer may be kept
// but must not be deleted. A kind that is not listed gives null.
const TControlAdapter* AdapterOfKind(int kind) {
    static const std::map<int, std::shared_ptr<TControlAdapter>> adapters = {
        {kKindMemo, std::make_shared<TMemoAdapter>()},
        {kKindMultiPage, std::make_shared<TMultiPageAdapter>()},
        {kKindPanel, std::make_shared<TPanelAdapter>()},
        {kKindRadioButton, std::make_shared<TRadioButtonAdapter>()},
        {kKindRadioGroup, std::make_shared<TRadioGroupAdapter>()},
        {kKindSinglePage, std::make_shared<TSinglePageAdapter>()},
        {kKindStaticText, std::make_shared<TStaticTextAdapter>()},
        {kKindTable, std::make_shared<TTableAdapter>()},
        {kKindTabs, std::make_shared<TTabsAdapter>()},
        {kKindColorPicker, std::make_shared<TColourPickerAdapter>()},
        {kKindScriptEdit, std::make_shared<TScriptEditAdapter>()},
        {kKindSyntaxComboBox, std::make_shared<TSyntaxComboAdapter>()},
        {kKindIcon, std::make_shared<TIconAdapter>()},
        {kKindCodeEditor, std::make_shared<TCodeEditorAdapter>()},
        {kKindSmartEdit, std::make_shared<TSmartEditAdapter>()},
        {kKindMainMenu, std::make_shared<TMenuAdapter<QMenuBar>>()},
        {kKindTreeView, std::make_shared<TTreeAdapter>()},
        {kKindStatusBar, std::make_shared<TStatusBarAdapter>()},
        {kKindPopupMenu, std::make_shared<TMenuAdapter<QMenu>>()},
        {kKindTrackbar, std::make_shared<TTrackbarAdapter>()},
        {kKindProgressbar, std::make_shared<TProgressbarAdapter>()},
        {kKindVisualization2D, std::make_shared<TViewPanelAdapter>("2D engine closed.")},
        {kKindVisualization3D, std::make_shared<TViewPanelAdapter>("3D engine closed.")},
    };
    const auto found = adapters.find(kind);
    return found != adapters.end() ? found->second.get() : nullptr;
}

} // namespace kq::gui
