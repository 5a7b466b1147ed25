#include "views/gl/view_status_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QList>
#include <QWidget>

#include <string>
#include <vector>

namespace kq {
namespace {

// The 2D view's layout "W %wx;%wy|Scale %sc|%an" with texts longer than the 27 pixels a code gets.
std::vector<int> Edges() {
    std::vector<TStatusPanel> layout;
    ParseStatusBarLayout(k2DStatusCodes, "W %wx;%wy|Scale %sc|%an", layout);
    return StatusPanelEdges(layout);
}

TEST(ViewStatusBar, EdgesCountCodesAndCharactersAndTheLastStretches) {
    EXPECT_EQ(Edges(), (std::vector<int>{2 * 8 + 27 + 8 + 27, 78 + 6 * 8 + 27, -1}));
}

// Wide enough, each panel holds its whole text; too narrow, the panels share the width, each text
// cut at its own panel's edge: a panel never reaches into the next one.
TEST(ViewStatusBar, PanelsHoldTheirTextsAndNeverRunIntoTheNext) {
    const std::vector<std::string> texts{"W 20.75;9.00", "Scale 123456.00", "Machine"};
    for (const int width : {800, 150, 40}) {
        QWidget host;
        host.resize(width, 40);
        host.show();
        auto* bar = new TViewStatusBar(&host);
        bar->SetPanels(Edges());
        bar->SetTexts(texts);
        bar->setGeometry(0, 0, width, bar->sizeHint().height());
        bar->show();
        const QList<QLabel*> panels = bar->findChildren<QLabel*>();
        ASSERT_EQ(panels.size(), 3);
        EXPECT_EQ(bar->Texts(), texts);
        for (qsizetype i = 0; i + 1 < panels.size(); ++i) {
            EXPECT_LE(panels[i]->geometry().right(), panels[i + 1]->geometry().left()) << width << " panel " << i;
            if (width == 800) {
                EXPECT_GE(panels[i]->width(), panels[i]->sizeHint().width()) << "the whole text of panel " << i;
            }
        }
        EXPECT_LE(panels.back()->geometry().right(), width) << width;
    }
}

} // namespace
} // namespace kq
