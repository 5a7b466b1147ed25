#pragma once
// gOleList: the documents that scripts show in windows of their own, by name. A document window
// shows what Qt can show of the file (text, HTML, pictures, PDF pages), office documents as the pages
// an office suite makes of them (office_pages.h), otherwise the icon of the file's type, with a note
// when an office suite is missing or failed; a linked document shows that icon, 100 x 100, at the
// top. A double click opens the file in the desktop's program for its type.

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace kq::links {

class TOleDocumentWindow;

class TOleDocuments {
public:
    TOleDocuments();
    ~TOleDocuments();

    bool InsertOleDocument(const std::string& name, const std::string& fileName, bool asLink);
    bool DeleteOleDocument(const std::string& name);
    // The 1-based position of the last document named Name (exact comparison), 0 when none.
    int FindOleDocument(const std::string& name) const;
    // The window of the document at Position (1-based), for tests; nil when none.
    QWidget* DocumentWindow(int position) const;

private:
    struct TDocument {
        std::string Name;
        std::unique_ptr<TOleDocumentWindow> Window;
    };
    std::vector<TDocument> Documents_;
};

} // namespace kq::links
