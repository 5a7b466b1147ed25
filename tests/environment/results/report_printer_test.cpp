#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QPieSeries>
#include <QProcess>
#include <QStandardPaths>
#include <QXYSeries>

#include "builtins/function_table.h"
#include "builtins/graphs.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/settings/preferences.h"
#include "kernel/script/interpreter.h"
#include "tests/environment/results/result_windows_fixture.h"

namespace kq {
namespace {

class ReportPrinterTest : public ResultWindowsTest {
protected:
    void SetUp() override {
        ResultWindowsTest::SetUp();
        RegisterFunctionCategories(interpreter);
        RegisterBuiltinFunctions(interpreter);
        RegisterNamedConstants(interpreter);
        InitFunctionTable(interpreter);
        previous_ = std::exchange(gInterpreter, &interpreter);
        ResetGraphBuiltins();
    }
    void TearDown() override {
        ResetGraphBuiltins();
        gInterpreter = previous_;
        ResultWindowsTest::TearDown();
    }
    void Run(const std::string& script) {
        std::string text;
        interpreter.ExecuteCommand(script, text);
    }
    TInterpreter interpreter;
    TInterpreter* previous_ = nullptr;

    // The page count that the PDF tool reads from the file; -1 when it cannot read it.
    static int PdfPages(const std::string& file) {
        QProcess pdfinfo;
        pdfinfo.start("pdfinfo", {QString::fromStdString(file)});
        if (!pdfinfo.waitForFinished(30000) || pdfinfo.exitCode() != 0) return -1;
        for (const QString& line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split('\n'))
            if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
        return -1;
    }
};

// A model run fills the report through its built-ins and prints it; without a printer it
// becomes a PDF whose pages the PDF tool reads.
TEST_F(ReportPrinterTest, AScriptRunPrintsItsReportToPdf) {
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) GTEST_SKIP() << "pdfinfo is not installed";
    env->Report.PdfPath = QString::fromStdString(Path("report.pdf"));
    Run("Do(ReportHeaderInformation(1000, 100, 40, [Replications], [Two machines]), ReportUseHeader(1), "
        "ReportCreateGraph([Queue], [time], [length], 0), ReportCreateGraph([Waits], [job], [wait], 1), "
        "ReportCreateStandardStatisticsItem([Machines]), ReportUseStandardReport(1, [], []), "
        "ReportCreateCustomStatisticsItem([Orders]), ReportAddCustomStatistic([Orders], [Late]), "
        "ReportAddCustomSubStatistic([Orders], [Late], [count], 3), ReportUseCustomReport(1), "
        "ReportUseGraphs(1), "
        "Repeat(60, Do(ReportAddGraphData([Queue], Count, Mod(Count, 7)), "
        "ReportAddGraphData([Waits], Count, Sqrt(Count)), "
        "ReportAddStandardStatistic([Machines], Count, 1, 2, 3, 4, 5, 6))), ReportPrintReport)");
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_GE(PdfPages(Path("report.pdf")), 2);
    const std::string told = GetLangText(6450) + " " + Path("report.pdf");
    EXPECT_NE(std::find(messages.begin(), messages.end(), told), messages.end()) << told;
}

// The program's folder may be closed to the user who runs it: without a printer the report goes
// where the model's other outputs go, the work folder (made when missing), and the message says so.
TEST_F(ReportPrinterTest, WithoutAPrinterTheReportIsWrittenToTheWorkFolder) {
    const std::string work = Path("work") + "/";
    const TRestoreOnExit<std::string> workFolder(gPreferences.WorkDirectory, work);
    Run("Do(ReportCreateGraph([Queue], [time], [length], 0), ReportAddGraphData([Queue], 1, 2), "
        "ReportUseGraphs(1), ReportPrintReport)");
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(work + "report.pdf")));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().absoluteFilePath("report.pdf")));
    const std::string told = GetLangText(6450) + " " + work + "report.pdf";
    EXPECT_NE(std::find(messages.begin(), messages.end(), told), messages.end()) << told;
}

// The same run fills a line chart, a pie and the Gantt chart, saves the chart and Gantt files and
// opens them in new windows, which show the same points.
TEST_F(ReportPrinterTest, ChartFilesOfAScriptRunOpenInNewWindows) {
    const std::string line = Path("line.chf"), pie = Path("pie.chf"), gantt = Path("plan.gcf");
    Run("Do(GraphID(1), SetGraphData(1, 40, Mod(gp * 7, 11), []), SaveGraph([" + line +
        "]), "
        "GraphID(2), SetGraphType(5), SetSinglePoint(1, 1, 30, [A]), SetSinglePoint(1, 2, 70, [B]), "
        "SaveGraph([" +
        pie +
        "]), GanttAddActivity([Cut]), GanttAddActivity([Weld]), GanttAddSequence([Order]), "
        "Repeat(10, GanttAddJob(1, Count * 10, Count * 10 + 5, Mod(Count, 2) + 1, [j])), GanttSave([" +
        gantt +
        "]), "
        "GraphID(11), OpenGraph([" +
        line + "]), GraphID(12), OpenGraph([" + pie +
        "]), GanttClear, "
        "GanttLoad([" +
        gantt + "]), GanttShow)");
    ASSERT_TRUE(errors.empty()) << errors.front();
    TCharts& charts = env->QtCharts();
    TChartWindow* lineWindow = env->ChartHost.WindowOf(*charts.Form(11));
    ASSERT_NE(lineWindow, nullptr);
    lineWindow->Refresh();
    auto* series = qobject_cast<QXYSeries*>(lineWindow->Chart()->series().front());
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->count(), 40);
    for (int p = 0; p < 40; ++p)
        EXPECT_EQ(series->at(p).y(), charts.Form(1)->GetPointValue(1, p + 1)) << p;
    TChartWindow* pieWindow = env->ChartHost.WindowOf(*charts.Form(12));
    pieWindow->Refresh();
    auto* slices = qobject_cast<QPieSeries*>(pieWindow->Chart()->series().front());
    ASSERT_NE(slices, nullptr);
    EXPECT_EQ(slices->slices()[1]->value(), 70);
    EXPECT_TRUE(env->GanttHost.Visible());
    EXPECT_EQ(env->Gantt().GetJobEnd(1, 10), 105);
}

TEST_F(ReportPrinterTest, OnlyTheSectionsSwitchedOnArePrinted) {
    TQtReportSupport& report = env->Report;
    report.Graphs().Add("g").AddPoint(1, 1);
    QPdfWriter none(QString::fromStdString(Path("none.pdf")));
    EXPECT_EQ(PaintReport(none, ComposeReport(report)), 1); // an empty report is one blank page
    report.PrintGraphs() = true;
    for (int i = 0; i < 5; ++i)
        report.Graphs().Add("g" + std::to_string(i)).AddPoint(i, i);
    QPdfWriter graphs(QString::fromStdString(Path("graphs.pdf")));
    EXPECT_EQ(PaintReport(graphs, ComposeReport(report)), 3); // two graphs to a page
}

// A graph's axis labels give the digits that tell the axis' values apart, and fewer where the box
// is narrow: a long number never runs out of its box with its first digits cut off.
TEST_F(ReportPrinterTest, AxisLabelsRoundToWhatTheAxisCanShow) {
    const QFontMetricsF metrics(QFont("Arial", 10));
    const double wide = 1000;
    const struct {
        double Value, Span, Width;
        const char* Label;
    } cases[] = {
        {58.2572927237903, 58.2572927237903, wide, "58.26"},
        {58.2572927237903, 0.001, wide, "58.257293"},
        {0, 58.2572927237903, wide, "0"},
        {100, 100, wide, "100"},
        {1234567.891, 1234567.891, wide, "1234568"},
        {1e20, 1e20, metrics.horizontalAdvance("1.0e+20"), "1e+20"},
        {-0.00123456789, 0.00123456789, wide, "-0.001235"},
        {58.2572927237903, 0.001, metrics.horizontalAdvance("58.26"), "58.26"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const QString label = AxisLabel(c.Value, c.Span, metrics, c.Width);
        EXPECT_EQ(label.toStdString(), c.Label);
        EXPECT_LE(metrics.horizontalAdvance(label), c.Width);
    }
}

TEST_F(ReportPrinterTest, LoadingAMissingReportIsReported) {
    const std::string missing = Path("missing.pdf");
    EXPECT_FALSE(env->Report.LoadReport(missing));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Could not load report: " + missing);
}

} // namespace
} // namespace kq
