/*
 * Turns the parse trees of script statements into a Qt tree and shows it in a modal dialog.
 * ShowSyntaxWindow makes the window, AddParseTrees copies the items in recursively, and then
 * either the given runner or exec() takes over. Closing the dialog empties the tree, and
 * destroying it saves its placement.
 */
#include "environment/script/syntax_window.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/form_placement.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

constexpr const char* kSyntaxFormName = "formSyntax";

// The images of the tree in the order of TSyntaxTreeItem's kinds: a call with parameters, a
// variable, a text, a number, a call without parameters.
QIcon SyntaxImage(int kind) {
    struct TGlyph {
        const char* Letter;
        QColor Colour;
    };
    static const TGlyph kGlyphs[] = {
        {"f", QColor(0, 0, 160)}, {"v", QColor(0, 128, 0)}, {"T", QColor(160, 80, 0)},
        {"#", QColor(96, 96, 96)}, {"f", QColor(96, 128, 224)},
    };
    // Kind indexes the table directly, so it must be 0 to 4; 3, for example, gives the grey number
    // sign.
    const TGlyph& glyph = kGlyphs[kind];
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents; this also leaves the corners outside the rounded box
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(glyph.Colour);
    // The fill is the letter's own colour at 190 percent brightness: grey 96 becomes about 182, so
    // the letter stands out against it.
    painter.setBrush(glyph.Colour.lighter(190));
    painter.drawRoundedRect(1, 1, 13, 13, 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, QString::fromLatin1(glyph.Letter));
    return QIcon(pixmap);
}

} // namespace

TformSyntax::TformSyntax() {
    setWindowTitle(QStringLiteral("Q7Script"));
    // This call replaces all window flags, so Qt::Dialog has to be among them; no minimise button
    // is asked for.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    // exec() is modal anyway; this makes the window modal for a runner that calls show() instead.
    setModal(true);
    tvScript_ = new QTreeWidget(this);
    tvScript_->setObjectName(QStringLiteral("tvScript"));
    tvScript_->setHeaderHidden(true);
    tvScript_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvScript_->setContextMenuPolicy(Qt::CustomContextMenu);
    cmdOk_ = new QPushButton(QStringLiteral("Ok"), this);
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    cmdOk_->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdOk_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tvScript_);
    layout->addLayout(bottom);
    pmMain_ = new QMenu(this);
    pmMain_->setObjectName(QStringLiteral("pmMain"));
    pmCollapse_ = pmMain_->addAction(QStringLiteral("&Collapse"), QKeySequence(Qt::Key_F9), tvScript_,
                                     &QTreeView::collapseAll);
    pmCollapse_->setObjectName(QStringLiteral("pmCollapse"));
    pmExpand_ = pmMain_->addAction(QStringLiteral("&Expand"), QKeySequence(Qt::Key_F10), tvScript_,
                                   &QTreeView::expandAll);
    pmExpand_->setObjectName(QStringLiteral("pmExpand"));
    // The shortcuts work while the window has the focus, the menu closed.
    addAction(pmCollapse_);
    addAction(pmExpand_);
    // A scroll area reports the point in viewport coordinates, so the viewport, not the tree, must
    // map it to the screen.
    connect(tvScript_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmMain_->popup(tvScript_->viewport()->mapToGlobal(at)); });
    // Ok is the default and the cancel button: Return and Escape both clear and close.
    connect(cmdOk_, &QPushButton::clicked, this, &QDialog::accept);
    // Sent after both accept and reject, so every way of finishing the dialog empties the tree. A
    // runner has to read the tree before then.
    connect(this, &QDialog::finished, this, [this] { Clear(); });
    resize(400, 360);
    RestoreFormPlacement(*this, kSyntaxFormName);
    NumberTexts({{this, 10102}, {cmdOk_, 10104}, {pmCollapse_, 10106}, {pmExpand_, 10108}});
    TranslateForm(this);
}

TformSyntax::~TformSyntax() {
    SaveFormPlacement(*this, kSyntaxFormName);
}

void TformSyntax::Clear() {
    tvScript_->clear();
}

void TformSyntax::AddParseTrees(const std::vector<TSyntaxTreeItem>& trees) {
    // Read once before the loop, so all trees get the same parent: two trees become siblings, not
    // one inside the other. In a new window it is null and they go to the top level.
    QTreeWidgetItem* selected = tvScript_->currentItem();
    for (const TSyntaxTreeItem& tree : trees)
        AddParseTree(tree, selected);
}

void TformSyntax::AddParseTree(const TSyntaxTreeItem& item, QTreeWidgetItem* parent) {
    // Either constructor appends the node and hands it to its parent or the tree, which deletes it
    // later. Children are added in order, so the rows follow the order of the parse tree.
    auto* node = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvScript_);
    node->setText(0, QString::fromStdString(item.Text));
    node->setIcon(0, SyntaxImage(item.Image));
    // The kind is stored beside the icon, because it could not be read back from the picture.
    node->setData(0, Qt::UserRole, item.Image);
    for (const TSyntaxTreeItem& child : item.Children)
        AddParseTree(child, node);
}

void ShowSyntaxWindow(const std::vector<TSyntaxTreeItem>& trees, const TSyntaxWindowRunner& run) {
    // Lives on the stack until this function returns, so the runner must not keep a reference to
    // it.
    TformSyntax window;
    window.AddParseTrees(trees);
    if (run)
        run(window);
    else
        window.exec();
}

} // namespace kq
