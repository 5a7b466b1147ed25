#pragma once
// The printed results report: the bands of the composite report painted with QPainter onto the
// pages of a printer, a PDF file or the preview.

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QString>

#include <vector>

#include "kernel/documents/report_layout.h"

namespace kq {

// The label of Value on a graph's axis whose values span Span, in a box Width wide: the digits that
// tell the axis' values apart (four significant ones of the span), fewer while the text is wider
// than the box.
QString AxisLabel(double value, double span, const QFontMetricsF& metrics, double width);

// Paints Bands onto Device from its first page on; the number of pages used.
int PaintReport(QPagedPaintDevice& device, const std::vector<TReportBand>& bands);

// The report window's data and its output: printing goes to the default printer, or without one
// to the PDF file PdfPath (in the work folder unless a whole path is set); the preview shows the
// same pages.
class TQtReportSupport : public TReportLists {
public:
    void Preview() override;
    void Print() override;
    // Prints to a PDF file; false when it cannot be written.
    bool PrintToPdf(const QString& fileName);
    QString PdfPath = "report.pdf";

protected:
    bool OpenReport(const std::string& fileName) override;
};

} // namespace kq
