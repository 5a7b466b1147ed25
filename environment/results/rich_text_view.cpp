/*
 * Converts rich text in both directions between paragraphs of formatted runs and a Qt text
 * document. One direction writes through a cursor, block by block and run by run; the other walks
 * the blocks and their fragments. A font name, size or colour that is not given stays an unset
 * property on the Qt side, and an unset property is left at its default on the way back.
 */
#include "environment/results/rich_text_view.h"

#include <QTextBlock>
#include <QTextCursor>

#include <cmath>

#include "environment/results/chart_colors.h"

namespace kq {

namespace {

// Indexed with the numeric value of TRichAlignment, so the order here must follow that
// enumeration.
constexpr Qt::Alignment kAlignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};

QTextCharFormat CharFormatOf(const TRichFormat& format) {
    QTextCharFormat qformat;
    if (!format.FontName.empty()) qformat.setFontFamilies({QString::fromStdString(format.FontName)});
    // Sizes are counted in half points: 21 becomes 10.5 points. Zero sets no size, so the
    // document's own font size applies.
    if (format.HalfPoints > 0) qformat.setFontPointSize(format.HalfPoints / 2.0);
    qformat.setFontWeight(format.Bold ? QFont::Bold : QFont::Normal);
    qformat.setFontItalic(format.Italic);
    qformat.setFontUnderline(format.Underline);
    if (format.Color != kRichAutoColor) qformat.setForeground(ToQColor(format.Color));
    return qformat;
}

TRichFormat RichFormatOf(const QTextCharFormat& qformat) {
    TRichFormat format;
    if (qformat.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = qformat.fontFamilies().toStringList();
        // Only the first family is kept; any fallbacks after it are dropped.
        if (!families.isEmpty()) format.FontName = families.front().toStdString();
    }
    if (qformat.hasProperty(QTextFormat::FontPointSize))
        format.HalfPoints = static_cast<std::int32_t>(std::lround(qformat.fontPointSize() * 2));
    // Weights heavier than bold also count as bold, as the rich format has only a yes or no for
    // it.
    format.Bold = qformat.fontWeight() >= QFont::Bold;
    format.Italic = qformat.fontItalic();
    format.Underline = qformat.fontUnderline();
    if (qformat.hasProperty(QTextFormat::ForegroundBrush)) format.Color = FromQColor(qformat.foreground().color());
    return format;
}

TRichAlignment RichAlignmentOf(Qt::Alignment alignment) {
    if (alignment & Qt::AlignHCenter) return TRichAlignment::Center;
    if (alignment & Qt::AlignRight) return TRichAlignment::Right;
    if (alignment & Qt::AlignJustify) return TRichAlignment::Justify;
    return TRichAlignment::Left;
}

} // namespace

void ShowRichDocument(const TRichDocument& document, QTextDocument& target) {
    target.clear();
    QTextCursor cursor(&target);
    for (std::size_t i = 0; i < document.Paragraphs.size(); ++i) {
        const TRichParagraph& paragraph = document.Paragraphs[i];
        QTextBlockFormat block;
        block.setAlignment(kAlignments[static_cast<int>(paragraph.Alignment)]);
        // A cleared document still has one empty block. The first paragraph takes it over, since
        // inserting a block would leave an empty line on top; later blocks start with a plain
        // character format instead of the preceding run's.
        if (i == 0)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block, QTextCharFormat());
        for (const TRichRun& run : paragraph.Runs)
            cursor.insertText(QString::fromStdString(run.Text), CharFormatOf(run.Format));
    }
}

TRichDocument RichDocumentOf(const QTextDocument& source) {
    TRichDocument document;
    // An empty Qt document still holds one empty block: that is no paragraph at all.
    if (source.isEmpty()) return document;
    for (QTextBlock block = source.begin(); block != source.end(); block = block.next()) {
        const TRichAlignment alignment = RichAlignmentOf(block.blockFormat().alignment());
        // Added before the fragments are read, so an empty block remains as an empty paragraph.
        document.Paragraphs.push_back({{}, alignment});
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const TRichFormat format = RichFormatOf(fragment.fragment().charFormat());
            const QStringList lines = fragment.fragment().text().split(QChar::LineSeparator);
            for (qsizetype line = 0; line < lines.size(); ++line) {
                // The first piece continues the current paragraph and each further one opens a new
                // paragraph with the same alignment: two pieces around one separator end up in two
                // paragraphs.
                if (line > 0) document.Paragraphs.push_back({{}, alignment});
                AppendRichRun(document.Paragraphs.back(), lines[line].toStdString(), format);
            }
        }
    }
    return document;
}

} // namespace kq
