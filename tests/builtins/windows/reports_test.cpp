/*
 * Exercises the report builtins, which fill the lists, header and switches held by Reports(), and
 * checks the report composed from them. Refused calls return 0 and send a message to the trace
 * sink, which the fixture captures. Items must be created under a name before data can be added to
 * them. ComposeReport then turns the stored items into a flat sequence of bands, depending on
 * which switches are on.
 */
#include <gtest/gtest.h>

#include "kernel/documents/report_layout.h"
#include "tests/builtins/result_builtins_fixture.h"

namespace kq {
namespace {

class ReportBuiltinsTest : public ResultBuiltinsTest {
protected:
    void SetUp() override {
        ResultBuiltinsTest::SetUp();
        // The sink keeps error messages and ignores other trace output, so an empty traced means
        // that a call raised no complaint.
        previousSink_ = SetTraceSink([this](const std::string& text, bool isError) {
            if (isError) traced.push_back(text);
        });
    }
    void TearDown() override {
        // The sink's lambda holds this fixture's this pointer, so the earlier sink has to be back
        // in place before the fixture is destroyed.
        SetTraceSink(previousSink_);
        ResultBuiltinsTest::TearDown();
    }
    std::vector<std::string> traced;

private:
    TraceSink previousSink_;
};

TEST_F(ReportBuiltinsTest, NamesAreUniqueAndMatchedExactly) {
    struct Case {
        std::string script;
        long double result;
        std::string message;
    };
    // The rows run in order and share one set of reports, so their order matters: each duplicate
    // is refused because an earlier row created that name. Names are case-sensitive, which is why
    // queue is not found while Queue exists.
    const Case cases[] = {
        {"ReportCreateGraph([Queue], [time], [length], 0)", 1, ""},
        {"ReportCreateGraph([Queue], [time], [length], 0)", 0, "Graph 'Queue' already defined!"},
        {"ReportAddGraphData([queue], 1, 2)", 0, "Graph 'queue' not found!"},
        {"ReportAddGraphData([Queue], 1, 2)", 1, ""},
        {"ReportCreateStandardStatisticsItem([T])", 1, ""},
        {"ReportCreateStandardStatisticsItem([T])", 0, "Standardstatisticsitem 'T' already defined!"},
        {"ReportAddStandardStatistic([U], 1, 2, 3, 4, 5, 6, 7)", 0, "Standardstatistic 'U' not found!"},
        {"ReportAddStandardStatistic([T], [a], 2, 3, 4, 5, 6, 7)", 1, ""},
        {"ReportCreateCustomStatisticsItem([G])", 1, ""},
        {"ReportCreateCustomStatisticsItem([G])", 0, "Customstatisticsitem 'G' already defined!"},
        {"ReportAddCustomStatistic([H], [s])", 0, "Customstatistic 'H' not found!"},
        {"ReportAddCustomStatistic([G], [s])", 1, ""},
        {"ReportAddCustomSubStatistic([H], [s], [n], [v])", 0, "Customstatistic 'H' not found!"},
        {"ReportAddCustomSubStatistic([G], [s], [mean], [2.5])", 1, ""},
        {"ReportAddCustomSubStatistic([G], [other], [mean], [1])", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Cleared per row, so that a message from one script is not counted against the next.
        traced.clear();
        EXPECT_EQ(Number(c.script), c.result);
        EXPECT_EQ(traced,
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
    // The refused call for queue added nothing, so Queue holds just the point from the accepted
    // call.
    EXPECT_EQ(Reports().Graphs().Find("Queue")->Points.size(), 1u);
    // A row stores the seven values after the item's name: a at index 0, then 2 to 7, which puts 7
    // at index 6.
    EXPECT_EQ(Reports().StandardStatistics().Find("T")->Rows[0][6], "7");
    EXPECT_EQ(Reports().CustomStatistics().Find("G")->Statistics[0].Subs[0].Value, "2.5");
}

TEST_F(ReportBuiltinsTest, ANinthSubStatisticIsRefused) {
    Run("Do(ReportCreateCustomStatisticsItem([G]), ReportAddCustomStatistic([G], [s]))");
    // Eight sub-statistics fit into one statistic. The ninth returns 0, leaves one message and
    // does not change the stored list.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(Number("ReportAddCustomSubStatistic([G], [s], [n], [v])"), 1);
    EXPECT_EQ(Number("ReportAddCustomSubStatistic([G], [s], [n], [v])"), 0);
    EXPECT_EQ(traced.size(), 1u);
    EXPECT_EQ(Reports().CustomStatistics().Find("G")->Statistics[0].Subs.size(), 8u);
}

TEST_F(ReportBuiltinsTest, SwitchesOnlyOnOne) {
    // Pairs a builtin with the accessor of its switch. The accessors return references to the
    // flags, and the member function pointer lets one loop test the four of them.
    struct Case {
        std::string script;
        bool& (ReportSupport::*flag)();
    };
    const Case cases[] = {{"ReportUseGraphs", &ReportSupport::PrintGraphs},
                          {"ReportUseHeader", &ReportSupport::PrintHeader},
                          {"ReportUseCustomReport", &ReportSupport::PrintCustomReport},
                          {"ReportUseStandardReport", &ReportSupport::PrintStandardReport}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_FALSE((Reports().*c.flag)());
        Run(c.script + "(1)");
        EXPECT_TRUE((Reports().*c.flag)());
        // The switch was on, so a false flag here proves that 2 turns it off and is not simply
        // ignored.
        Run(c.script + "(2)");
        EXPECT_FALSE((Reports().*c.flag)());
    }
    // The two extra parameters set the captions of the confidence bounds, upper first.
    Run("ReportUseStandardReport(1, [Up (90%)], [Low (90%)])");
    EXPECT_EQ(Reports().UpperBoundCaption(), "Up (90%)");
    EXPECT_EQ(Reports().LowerBoundCaption(), "Low (90%)");
}

TEST_F(ReportBuiltinsTest, HeaderAndResets) {
    EXPECT_EQ(Number("ReportHeaderInformation(1000, 100.5, 12, [Batch means], [Line 2])"), 1);
    EXPECT_EQ(Reports().Header().WarmUpPeriod, 100.5);
    EXPECT_EQ(Reports().Header().Description, "Line 2");
    // Each of the three lists gets an item first, since otherwise the checks for empty lists would
    // pass without any reset.
    Run("Do(ReportCreateGraph([g], [], [], 1), ReportCreateStandardStatisticsItem([t]), "
        "ReportCreateCustomStatisticsItem([c]))");
    Run("Do(ReportResetGraphs, ReportResetStandardStatistics, ReportResetCustomStatistics)");
    EXPECT_TRUE(Reports().Graphs().Items().empty());
    EXPECT_TRUE(Reports().StandardStatistics().Items().empty());
    EXPECT_TRUE(Reports().CustomStatistics().Items().empty());
}

TEST_F(ReportBuiltinsTest, LoadingAMissingReportIsReported) {
    const std::string missing = sandbox.PathOf("missing.pdf");
    EXPECT_EQ(Number("ReportLoad([" + missing + "])"), 0);
    // The message ends with the path as it was given.
    EXPECT_EQ(traced, (std::vector<std::string>{"Could not load report: " + missing}));
}

TEST_F(ReportBuiltinsTest, TheCompositeReportFollowsTheSwitches) {
    Run("Do(ReportCreateGraph([Line], [x], [y], 0), ReportCreateGraph([Dots], [x], [y], 1), "
        "ReportCreateStandardStatisticsItem([T1]), ReportCreateStandardStatisticsItem([T2]), "
        "ReportCreateStandardStatisticsItem([Empty]), ReportCreateCustomStatisticsItem([G]), "
        "ReportAddCustomStatistic([G], [s]), ReportAddCustomSubStatistic([G], [s], [n], [v]))");
    // T1 gets three rows and T2 one, while Empty keeps none, so the composition below meets tables
    // of different lengths.
    for (const char* table : {"T1", "T1", "T1", "T2"})
        Run(std::string("ReportAddStandardStatistic([") + table + "], [r], 1, 2, 3, 4, 5, 6)");
    Run("ReportUseGraphs(1)");
    std::vector<TReportBand> bands = ComposeReport(Reports());
    // With just the graphs switched on there is one band per graph, and the tables stay out
    // although they hold data. The last parameter of ReportCreateGraph chooses between a line (0)
    // and points (1).
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_FALSE(bands[0].GraphAsPoints());
    EXPECT_TRUE(bands[1].GraphAsPoints());

    Run("Do(ReportUseGraphs(0), ReportUseStandardReport(1, [], []), ReportUseHeader(1), "
        "ReportUseCustomReport(1))");
    bands = ComposeReport(Reports());
    using K = TReportBand::TKind;
    std::vector<K> kinds;
    for (const TReportBand& band : bands)
        kinds.push_back(band.Kind);
    // Ten bands: the header, T1 with its title and three rows, T2 with its title and one row,
    // Empty with a title alone, then the custom title and its one statistic. The graphs are gone
    // because their switch is off again.
    EXPECT_EQ(kinds, (std::vector<K>{K::Header, K::StandardTitle, K::StandardRow, K::StandardRow,
                                     K::StandardRow, K::StandardTitle, K::StandardRow, K::StandardTitle,
                                     K::CustomTitle, K::CustomStatistic}));
    EXPECT_EQ(bands[1].Texts[3], "Lower Bound (95%)");
    // The first sub-statistic has its name at index 1 and its value eight places later at 9, in
    // step with the limit of eight. Index 16, the place of the eighth value, stays blank because
    // there is just one.
    EXPECT_EQ(bands.back().Texts[1], "n");
    EXPECT_EQ(bands.back().Texts[9], "v");
    EXPECT_EQ(bands.back().Texts[16], "");
}

} // namespace
} // namespace kq
