/*
 * Checks that a rich document shown in a QTextDocument and read back compares equal to what went
 * in.
 */
#include <gtest/gtest.h>

#include <QTextDocument>

#include "environment/results/rich_text_view.h"

namespace kq {
namespace {

TEST(RichTextViewTest, DocumentsShownInQtComeBackUnchanged) {
    const TRichFormat plain;
    const TRichFormat heading{"Liberation Sans", 28, true, false, false, kRichAutoColor};
    // An empty font name, size 0 and a set colour stand beside plain runs in one paragraph, so the
    // run boundaries must survive too.
    const TRichFormat marked{"", 0, false, true, true, 0x0000C8};
    const TRichDocument documents[] = {
        {},
        {{{{{"one line", plain}}, TRichAlignment::Left}}},
        {{{{{"Title", heading}}, TRichAlignment::Center},
          {{}, TRichAlignment::Left},
          {{{"plain ", plain}, {"marked", marked}, {"\tend", plain}}, TRichAlignment::Right},
          {{{"justified", plain}}, TRichAlignment::Justify}}},
    };
    for (const TRichDocument& document : documents) {
        QTextDocument shown;
        ShowRichDocument(document, shown);
        EXPECT_EQ(RichDocumentOf(shown), document) << WriteRichText(document);
    }
}

TEST(RichTextViewTest, ALineSeparatorStartsANewParagraph) {
    QTextDocument shown;
    // Qt keeps a line separator inside one text block, so the split into two paragraphs is the
    // work of RichDocumentOf.
    shown.setPlainText(QString("first") + QChar::LineSeparator + "second");
    const TRichDocument document = RichDocumentOf(shown);
    ASSERT_EQ(document.Paragraphs.size(), 2u);
    EXPECT_EQ(document.Paragraphs[1].Runs.at(0).Text, "second");
}

} // namespace
} // namespace kq
