/*
 * Turns the bands of a results report into painted pages. PaintReport opens a painter on the
 * device and hands the bands in order to a TReportPainter, which keeps a running vertical position
 * and begins a page when the next block does not fit. Printer, PDF file and preview all go through
 * this one function, and the bands are composed anew for each output. Print writes a PDF file when
 * the system has no printer.
 */
#include "environment/results/report_printer.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>

#include "kernel/base/lang_texts.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences.h"

namespace kq {

namespace {

// Without a printer the report becomes a PDF file, and the modeller is told where.
constexpr int kTextReportWrittenTo = 6450;
constexpr int kTextReportNotWritten = 6451;

// Paints bands down the page and starts a new page when one does not fit.
class TReportPainter {
public:
    // The painter must already be active and have its font set, because the page area and the line
    // height are taken from it here. A font height of 100 device units gives lines of 130.
    TReportPainter(QPagedPaintDevice& device, QPainter& painter)
        : Device_(device), P_(painter), Page_(painter.viewport()), Line_(P_.fontMetrics().height() * 1.3) {
        Y_ = Page_.top();
    }

    void Paint(const TReportBand& band) {
        switch (band.Kind) {
        case TReportBand::TKind::Header:
            // Reserves all five lines at once so that the header is not split. The band holds ten
            // texts: text 0 stands beside text 5, and text 4 beside text 9.
            Need(5 * Line_);
            for (int i = 0; i < 5; ++i)
                Row({band.Texts[static_cast<std::size_t>(i)], band.Texts[static_cast<std::size_t>(i + 5)]},
                    {0.3});
            Y_ += Line_;
            break;
        case TReportBand::TKind::StandardTitle:
            // Half a line of space, the bold title and the column heads take two and a half lines,
            // so three are reserved to keep them on one page.
            Need(3 * Line_);
            Y_ += Line_ / 2;
            Bold(band.Texts[0]);
            // Starting at 1 skips the title just drawn in bold; text 1 then lands in the first
            // standard column, at 0.2 of the width.
            Row(std::vector<std::string>(band.Texts.begin(), band.Texts.end()), StandardColumns(), 1);
            break;
        case TReportBand::TKind::StandardRow:
            Need(Line_);
            Row(band.Texts, StandardColumns());
            break;
        case TReportBand::TKind::CustomTitle:
            Need(2 * Line_);
            Y_ += Line_ / 2;
            Bold(band.Texts[0]);
            break;
        case TReportBand::TKind::CustomStatistic:
            PaintCustom(band.Texts);
            break;
        case TReportBand::TKind::Graph:
            PaintGraph(band);
            break;
        }
    }
    int Pages() const { return Pages_; }

private:
    static std::vector<double> StandardColumns() { return {0.2, 0.333, 0.466, 0.6, 0.733, 0.866}; }

    // Makes room for a block but does not move Y_ past it. With the bottom at 1000 and Y_ at 950,
    // a height of 100 starts a new page. At the top of a page nothing happens, so a block taller
    // than a page does not leave an empty page before it.
    void Need(double height) {
        if (Y_ + height <= Page_.bottom() || Y_ == Page_.top()) return;
        Device_.newPage();
        ++Pages_;
        Y_ = Page_.top();
    }

    void Bold(const std::string& text) {
        QFont font = P_.font();
        font.setBold(true);
        // Saving and restoring keeps the bold font from the rows that follow, which are measured
        // and drawn with the painter's current font.
        P_.save();
        P_.setFont(font);
        P_.drawText(QRectF(Page_.left(), Y_, Page_.width(), Line_), Qt::AlignLeft | Qt::AlignVCenter,
                    QString::fromStdString(text));
        P_.restore();
        Y_ += Line_;
    }

    // Texts at the left edge and at the given fractions of the page width; From skips texts. A text
    // wider than its column wraps onto more lines, short of the next column, and the row grows.
    void Row(const std::vector<std::string>& texts, const std::vector<double>& columns,
             std::size_t from = 0) {
        constexpr int kFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
        std::vector<QRectF> cells;
        double height = Line_;
        // Measuring and drawing are two passes, because the height of the row is known only after
        // its last text has been measured.
        for (std::size_t i = from; i < texts.size(); ++i) {
            // Text 0 starts at the left edge and text i at columns[i - 1]. With the standard
            // columns, text 1 runs from 0.2 to 0.333 of the page width, less a third of a line as
            // a gap. Surplus texts all start at the last column. An empty column list is valid for
            // a single text only, since size() - 1 would wrap round.
            const double left = i == 0 ? 0 : columns[std::min(i - 1, columns.size() - 1)];
            const double right = i < columns.size() ? columns[i] : 1.0;
            const double width = (right - left) * Page_.width() - (i + 1 < texts.size() ? Line_ / 3 : 0);
            cells.emplace_back(Page_.left() + left * Page_.width(), Y_, width, Line_);
            // The page-high rectangle gives the text room to wrap, so the result shows the height
            // it really needs.
            const QRectF needed =
                P_.boundingRect(QRectF(cells.back().topLeft(), QSizeF(width, Page_.height())), kFlags,
                                QString::fromStdString(texts[i]));
            height = std::max(height, needed.height());
        }
        for (std::size_t i = from; i < texts.size(); ++i) {
            QRectF& cell = cells[i - from];
            // All cells get the height of the tallest one, so shorter texts are centred against
            // it.
            cell.setHeight(height);
            P_.drawText(cell, kFlags, QString::fromStdString(texts[i]));
        }
        Y_ += height;
    }

    void PaintCustom(const std::vector<std::string>& texts) {
        Need(3 * Line_);
        Row({texts[0]}, {});
        std::vector<double> columns;
        for (int i = 1; i < 8; ++i)
            columns.push_back(i / 8.0);
        // Text 0 is the title, texts 1 to 8 are the names, and the values follow from text 9 on;
        // fewer than nine texts would run past the end.
        std::vector<std::string> names(texts.begin() + 1, texts.begin() + 9);
        std::vector<std::string> values(texts.begin() + 9, texts.end());
        names.insert(names.begin(), "");
        values.insert(values.begin(), "");
        // Row gives text i the left edge columns[i - 1], so the leading 0.0 and the empty first
        // text, which Row skips, put the first name at 0 and the eighth at 0.875.
        columns.insert(columns.begin(), 0.0);
        Row(names, columns, 1);
        Row(values, columns, 1);
    }

    void PaintGraph(const TReportBand& band) {
        const TGraphObject& g = *band.Graph;
        const double height = Page_.height() * 0.4;
        // The title takes one line, the frame the height less two lines, and the space below it
        // two lines: one line less than reserved. band.Graph must not be null here.
        Need(height + 2 * Line_);
        Bold(g.Name);
        // Four lines' width on the left holds the vertical title and the value labels; one line's
        // width stays free on the right.
        const QRectF plot(Page_.left() + Line_ * 4, Y_, Page_.width() - Line_ * 5, height - 2 * Line_);
        P_.drawRect(plot);
        double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
        if (!g.Points.empty()) {
            x0 = x1 = g.Points.front().first;
            y0 = y1 = g.Points.front().second;
            for (const auto& [x, y] : g.Points) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
        // A single point or equal values give a span of zero, by which the mapping below would
        // divide. If all y are 5, the axis runs from 5 to 6.
        if (x1 <= x0) x1 = x0 + 1;
        if (y1 <= y0) y1 = y0 + 1;
        // Maps graph values to page positions. The y term is subtracted from the bottom because
        // device coordinates grow downwards.
        auto at = [&](double x, double y) {
            return QPointF(plot.left() + (x - x0) / (x1 - x0) * plot.width(),
                           plot.bottom() - (y - y0) / (y1 - y0) * plot.height());
        };
        // Metrics made for the painter's device measure in its resolution, not in the screen's.
        const QFontMetricsF metrics(P_.font(), P_.device());
        // The y labels must stay within the four lines left of the frame. A third of the width for
        // each x label keeps both clear of each other and leaves the middle to the title.
        const double yBox = Line_ * 3.8, xBox = plot.width() / 3;
        P_.drawText(QRectF(Page_.left(), plot.top(), yBox, Line_), Qt::AlignRight,
                    AxisLabel(y1, y1 - y0, metrics, yBox));
        P_.drawText(QRectF(Page_.left(), plot.bottom() - Line_, yBox, Line_), Qt::AlignRight,
                    AxisLabel(y0, y1 - y0, metrics, yBox));
        P_.drawText(QRectF(plot.left(), plot.bottom(), plot.width(), Line_), Qt::AlignLeft,
                    AxisLabel(x0, x1 - x0, metrics, xBox));
        P_.drawText(QRectF(plot.left(), plot.bottom(), plot.width(), Line_), Qt::AlignRight,
                    AxisLabel(x1, x1 - x0, metrics, xBox));
        P_.drawText(QRectF(plot.left(), plot.bottom(), plot.width(), Line_), Qt::AlignHCenter,
                    QString::fromStdString(g.HorizontalTitle));
        P_.save();
        P_.translate(Page_.left(), plot.center().y());
        // After this turn x runs up the page, so a rectangle from minus half to plus half the
        // frame's height is centred on the frame.
        P_.rotate(-90);
        P_.drawText(QRectF(-plot.height() / 2, 0, plot.height(), Line_), Qt::AlignHCenter,
                    QString::fromStdString(g.VerticalTitle));
        P_.restore();
        P_.save();
        // Keeps markers and line within the frame; the restore at the end lifts the clip and
        // resets pen and brush.
        P_.setClipRect(plot);
        if (band.GraphAsPoints()) {
            P_.setPen(Qt::darkGray);
            P_.setBrush(Qt::yellow);
            const double r = Line_ / 4;
            for (const auto& [x, y] : g.Points)
                P_.drawEllipse(at(x, y), r, r);
        } else {
            P_.setPen(QPen(Qt::red, Line_ / 10));
            QPainterPath path;
            for (std::size_t i = 0; i < g.Points.size(); ++i)
                i == 0 ? path.moveTo(at(g.Points[i].first, g.Points[i].second))
                       : path.lineTo(at(g.Points[i].first, g.Points[i].second));
            P_.drawPath(path);
        }
        P_.restore();
        // One line for the labels under the frame and one as a gap before the next band.
        Y_ = plot.bottom() + 2 * Line_;
    }

    QPagedPaintDevice& Device_;
    QPainter& P_;
    QRectF Page_;
    // Initialised from P_, so it has to stay declared after it.
    double Line_;
    double Y_;
    // Starts at 1 because beginning to paint already opens the first page.
    int Pages_ = 1;
};

} // namespace

namespace {

// Fixed notation with Decimals decimals, without trailing zeros; QString::number writes the C
// locale's form whatever the program's locale is.
QString FixedLabel(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    // Zeros are cut only after a decimal point, so 2.500 becomes 2.5 while 100 keeps its zeros. A
    // value like -0.0004 with three decimals shrinks to -0, which is returned as 0.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace

QString AxisLabel(double value, double span, const QFontMetricsF& metrics, double width) {
    constexpr int kMostDecimals = 15, kSpanDigits = 4;
    const int spanMagnitude = span > 0 ? static_cast<int>(std::floor(std::log10(span))) : 0;
    // A span of 250 has magnitude 2 and gets one decimal, a span of 0.05 has magnitude -2 and gets
    // five, and a span of 20000 gets none.
    int decimals = std::clamp(kSpanDigits - 1 - spanMagnitude, 0, kMostDecimals);
    QString text = FixedLabel(value, decimals);
    while (decimals > 0 && metrics.horizontalAdvance(text) > width)
        text = FixedLabel(value, --decimals);
    // A whole number too long for the box: its leading digits and an exponent.
    for (int digits = kSpanDigits; digits > 0 && metrics.horizontalAdvance(text) > width; --digits)
        text = QString::number(value, 'g', digits);
    // If even one digit with its exponent is wider than the box, that text is returned all the
    // same.
    return text;
}

int PaintReport(QPagedPaintDevice& device, const std::vector<TReportBand>& bands) {
    QPainter painter;
    // Zero pages means that painting could not begin; otherwise the count is at least 1, even
    // without bands.
    if (!painter.begin(&device)) return 0;
    // Must come before the TReportPainter, which derives its line height from this font.
    painter.setFont(QFont("Arial", 10));
    TReportPainter report(device, painter);
    for (const TReportBand& band : bands)
        report.Paint(band);
    painter.end();
    return report.Pages();
}

bool TQtReportSupport::PrintToPdf(const QString& fileName) {
    QPdfWriter writer(fileName);
    // Page size and margins have to be set before painting begins, as the painter's page area
    // follows from them.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setTitle("Report");
    return PaintReport(writer, ComposeReport(*this)) > 0;
}

void TQtReportSupport::Print() {
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // Beside the model's other outputs: the program's own folder may be closed to its users.
        const std::string path =
            QDir::isAbsolutePath(PdfPath) ? PdfPath.toStdString() : WorkFilePath(PdfPath.toStdString());
        if (PrintToPdf(QString::fromStdString(path)))
            Environment().ShowInformation(GetLangText(kTextReportWrittenTo) + " " + path);
        else
            Environment().ShowError(GetLangText(kTextReportNotWritten) + " " + path);
        return;
    }
    // A default-constructed QPrinter stands for the system's default printer, so no dialog
    // appears.
    QPrinter printer;
    PaintReport(printer, ComposeReport(*this));
}

void TQtReportSupport::Preview() {
    QPrintPreviewDialog preview;
    // The dialog asks for the pages again whenever it needs them, for example after a change of
    // the page setup, and each request composes the bands afresh.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [this](QPrinter* printer) { PaintReport(*printer, ComposeReport(*this)); });
    preview.exec();
}

// Saved reports are the PDF files of earlier prints; the desktop's viewer shows them.
bool TQtReportSupport::OpenReport(const std::string& fileName) {
    QFile file(QString::fromStdString(fileName));
    // The file is judged by its first bytes, not by its extension; one that cannot be opened or
    // does not begin with the PDF mark gives false.
    if (!file.open(QIODevice::ReadOnly) || !file.read(5).startsWith("%PDF")) return false;
    return Environment().OpenDocument(fileName, "", QFileInfo(file).absolutePath().toStdString());
}

} // namespace kq
