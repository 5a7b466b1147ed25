#pragma once
// Office documents (spreadsheets, word-processor texts, drawings, presentations) shown as pages: a
// headless office suite (soffice, or libreoffice, on the PATH) turns a copy of the file into PDF in a
// private temporary folder, bounded by the link time-out; the window then shows the PDF's pages.

#include <QString>

#include <memory>

class QMimeType;
class QTemporaryDir;

namespace kq::links {

// True for the types that only an office suite can show.
bool IsOfficeDocument(const QMimeType& type);

// The PDF made of an office document, or why there is none.
struct TOfficePdf {
    TOfficePdf();
    TOfficePdf(TOfficePdf&&) noexcept;
    ~TOfficePdf();
    QString Pdf;                           // the PDF's path; empty when the conversion failed
    QString Problem;                       // what went wrong, for the modeller
    std::unique_ptr<QTemporaryDir> Folder; // holds the copy and the PDF while they are needed
};

// Converts the document at Path with the office suite found on the PATH.
TOfficePdf ConvertToPdf(const QString& path);

} // namespace kq::links
