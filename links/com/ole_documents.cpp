/*
 * Keeps a list of named windows and builds in each a view of one file: rendered pages, a picture,
 * text or just an icon. Inserting finds or creates the window for a name and has it load the file,
 * which picks the view by MIME type and replaces the former one. Closing a window merely hides it,
 * because the list owns it until the document is deleted. Positions are 1-based, with 0 for no
 * match, and shift down when an earlier document is deleted.
 */
#include "links/com/ole_documents.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <poppler-qt6.h>

#include <memory>

#include "links/com/office_pages.h"

namespace kq::links {

namespace {

constexpr int kLinkIconSize = 100;
constexpr int kMaxPdfPages = 20; // pages rendered into the window; a longer file opens with a double click

// Tries the theme's icon for the exact type, then its icon for the generic type, and asks Qt's
// file icon provider when the theme has neither.
QPixmap TypeIcon(const QString& path, int size) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull()) icon = QFileIconProvider().icon(QFileInfo(path));
    return icon.pixmap(size, size);
}

QLabel* PictureLabel(const QPixmap& pixmap) {
    auto* label = new QLabel;
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The PDF's pages one under the other; nil when poppler cannot read it.
QWidget* PdfView(const QString& path) {
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    // A file that needs a password loads but stays locked, and counts as unreadable here.
    if (!document || document->isLocked()) return nullptr;
    auto* pages = new QWidget;
    auto* layout = new QVBoxLayout(pages);
    // A file of 35 pages shows pages 0 to 19; one of 3 pages shows all three.
    for (int i = 0; i < std::min(document->numPages(), kMaxPdfPages); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        // PDF lengths are in points of 1/72 inch, so at 72 dpi a point becomes a pixel: a page of
        // 612 x 792 points gives a picture of 612 x 792 pixels.
        if (page) layout->addWidget(PictureLabel(QPixmap::fromImage(page->renderToImage(72, 72))));
    }
    return pages;
}

// The area takes ownership of Content and leaves it at its own size, scrolling when the window is
// smaller. Content needs its layout before it gets here.
QWidget* Scrolled(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidget(content);
    area->setAlignment(Qt::AlignCenter);
    return area;
}

// The icon of the file's type with a note of why the document itself does not show.
QWidget* IconWithNote(const QString& path, const QString& note) {
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    layout->addWidget(PictureLabel(TypeIcon(path, 64)));
    auto* text = new QLabel(note + QStringLiteral(" A double click opens it in the desktop's program for its type."));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch();
    return view;
}

// An office document's pages, made by the office suite.
QWidget* OfficeView(const QString& path) {
    // This object holds the temporary folder with the PDF, so it has to live until PdfView has
    // turned the pages into pictures; the returned view no longer needs the file.
    const TOfficePdf converted = ConvertToPdf(path);
    if (converted.Pdf.isEmpty()) return IconWithNote(path, converted.Problem);
    if (QWidget* pages = PdfView(converted.Pdf)) return Scrolled(pages);
    return IconWithNote(path, QStringLiteral("The office suite's PDF of this document could not be read."));
}

// What the window shows of the file embedded; the icon of its type when nothing here can show it.
QWidget* EmbeddedView(const QString& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.inherits(QStringLiteral("application/pdf"))) {
        if (QWidget* pdf = PdfView(path)) return Scrolled(pdf);
    }
    if (IsOfficeDocument(type)) return OfficeView(path);
    if (QImageReader(path).canRead()) return Scrolled(PictureLabel(QPixmap(path)));
    if (type.inherits(QStringLiteral("text/html")) || type.inherits(QStringLiteral("text/plain"))) {
        auto* text = new QTextBrowser;
        // A click on a link must not replace the document shown.
        text->setOpenLinks(false);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return nullptr;
        const QString content = QString::fromUtf8(file.readAll());
        // HTML is asked for first because text/html also inherits text/plain and would otherwise
        // show its source.
        if (type.inherits(QStringLiteral("text/html"))) text->setHtml(content);
        else text->setPlainText(content);
        text->viewport()->setCursor(Qt::PointingHandCursor);
        return text;
    }
    return PictureLabel(TypeIcon(path, 64));
}

} // namespace

// "OLE Document": the window of one document; closing it only hides it.
class TOleDocumentWindow : public QWidget {
public:
    TOleDocumentWindow() {
        setWindowTitle(QStringLiteral("OLE Document"));
        resize(432, 331);
        new QVBoxLayout(this);
        layout()->setContentsMargins(0, 0, 0, 0);
    }

    // Builds the new view before deleting the old one, so a missing or unreadable file leaves the
    // former content and path in place. A link skips the look at the contents and shows the type's
    // icon only.
    bool Load(const QString& path, bool asLink) {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable()) return false;
        QWidget* view = asLink ? PictureLabel(TypeIcon(path, kLinkIconSize)) : EmbeddedView(path);
        if (view == nullptr) return false;
        delete Content_;
        Content_ = view;
        Path_ = info.absoluteFilePath();
        if (asLink) {
            view->setFixedSize(kLinkIconSize, kLinkIconSize);
            static_cast<QVBoxLayout*>(layout())->addWidget(view, 0, Qt::AlignTop | Qt::AlignLeft);
        } else {
            layout()->addWidget(view);
        }
        // A child added to a window that is already visible stays hidden until it is shown.
        view->show();
        // Labels and text viewports receive the mouse events themselves, so the filter has to sit
        // on the nested widgets as well; findChildren leaves out the view itself, which gets its
        // own below.
        for (QWidget* child : view->findChildren<QWidget*>()) child->installEventFilter(this);
        view->installEventFilter(this);
        show();
        return true;
    }

protected:
    // Ignoring the event keeps the window alive for TOleDocuments; a later Load under the same
    // name shows it again.
    void closeEvent(QCloseEvent* event) override {
        hide();
        event->ignore();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) OpenInDesktop();
        return QWidget::eventFilter(watched, event);
    }
    // Catches double clicks on the bare window, such as the space beside a link's icon.
    void mouseDoubleClickEvent(QMouseEvent*) override { OpenInDesktop(); }

private:
    // The file travels as an argument of its own, never through a shell.
    void OpenInDesktop() const {
        // Path_ stays empty until a Load has succeeded. It is absolute, so it cannot be taken for
        // an option of xdg-open, and the program started outlives this one.
        if (!Path_.isEmpty()) QProcess::startDetached(QStringLiteral("xdg-open"), {Path_});
    }

    QWidget* Content_ = nullptr;
    QString Path_;
};

// Defined here and not in the header because the vector's unique_ptr needs the complete
// TOleDocumentWindow to destroy it.
TOleDocuments::TOleDocuments() = default;
TOleDocuments::~TOleDocuments() = default;

int TOleDocuments::FindOleDocument(const std::string& name) const {
    // Counts down from the size so that the last match wins; i is already the 1-based position, so
    // a match at index 2 returns 3.
    for (std::size_t i = Documents_.size(); i > 0; --i)
        if (Documents_[i - 1].Name == name) return static_cast<int>(i);
    return 0;
}

QWidget* TOleDocuments::DocumentWindow(int position) const {
    if (position < 1 || position > static_cast<int>(Documents_.size())) return nullptr;
    return Documents_[position - 1].Window.get();
}

// A known name reuses its window, which also keeps its title; a new name gets its entry first, so
// both cases load through the same position. Exceptions become false and do not reach the caller.
bool TOleDocuments::InsertOleDocument(const std::string& name, const std::string& fileName, bool asLink) {
    try {
        int position = FindOleDocument(name);
        if (position == 0) {
            auto window = std::make_unique<TOleDocumentWindow>();
            window->setWindowTitle(QString::fromStdString(name + " - " + fileName));
            window->show();
            Documents_.push_back({name, std::move(window)});
            position = static_cast<int>(Documents_.size());
        }
        return Documents_[position - 1].Window->Load(QString::fromStdString(fileName), asLink);
    } catch (const std::exception&) {
        return false;
    }
}

bool TOleDocuments::DeleteOleDocument(const std::string& name) {
    const int position = FindOleDocument(name);
    if (position == 0) return false;
    // Destroys the window with its entry. Later documents move down: after position 1 of 3 is
    // deleted, the former 2 and 3 are 1 and 2.
    Documents_.erase(Documents_.begin() + (position - 1));
    return true;
}

} // namespace kq::links
