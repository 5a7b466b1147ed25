/*
 * Checks a report from filling to printed pages, reading the result as a page count rather than
 * comparing its looks. One test drives the whole path from a script command through the built-ins
 * to a PDF on disk, which an external tool then reads. The others work on the environment's report
 * directly: one composes and paints it into PDF writers, the other asks for a file that does not
 * exist and looks at the collected errors.
 */
#include <gtest/gtest.h>

#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

#include "builtins/function_table.h"
#include "kernel/interpreter.h"
#include "tests/environment/result_windows_fixture.h"

namespace kq {
namespace {

class ReportPrinterTest : public ResultWindowsTest {
protected:
    // The page count that the PDF tool reads from the file; -1 when it cannot read it.
    static int PdfPages(const std::string& file) {
        QProcess pdfinfo;
        pdfinfo.start("pdfinfo", {QString::fromStdString(file)});
        // A tool that never started also ends here, since waiting on it returns false; the wait is
        // bounded at 30 seconds.
        if (!pdfinfo.waitForFinished(30000) || pdfinfo.exitCode() != 0) return -1;
        // The number follows the six characters of the prefix, so "Pages:   2" gives 2.
        for (const QString& line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split('\n'))
            if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
        return -1;
    }
};

// A model run fills the report through its built-ins and prints it; without a printer it
// becomes a PDF whose pages the PDF tool reads.
TEST_F(ReportPrinterTest, AScriptRunPrintsItsReportToPdf) {
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) GTEST_SKIP() << "pdfinfo is not installed";
    TInterpreter interpreter;
    RegisterFunctionCategories(interpreter);
    RegisterBuiltinFunctions(interpreter);
    RegisterNamedConstants(interpreter);
    InitFunctionTable(interpreter);
    // The global is pointed at a local object, so the old pointer must be back before this test
    // returns.
    TInterpreter* previous = gInterpreter;
    gInterpreter = &interpreter;
    env->Report.PdfPath = QString::fromStdString(Path("report.pdf"));
    std::string text;
    // Printing comes last in the command, after the 60 rounds that add the data.
    interpreter.ExecuteCommand(
        "Do(ReportHeaderInformation(1000, 100, 40, [Replications], [Two machines]), ReportUseHeader(1), "
        "ReportCreateGraph([Queue], [time], [length], 0), ReportCreateGraph([Waits], [job], [wait], 1), "
        "ReportCreateStandardStatisticsItem([Machines]), ReportUseStandardReport(1, [], []), "
        "ReportCreateCustomStatisticsItem([Orders]), ReportAddCustomStatistic([Orders], [Late]), "
        "ReportAddCustomSubStatistic([Orders], [Late], [count], 3), ReportUseCustomReport(1), ReportUseGraphs(1), "
        "Repeat(60, Do(ReportAddGraphData([Queue], Count, Mod(Count, 7)), "
        "ReportAddGraphData([Waits], Count, Sqrt(Count)), "
        "ReportAddStandardStatistic([Machines], Count, 1, 2, 3, 4, 5, 6))), ReportPrintReport)",
        text);
    gInterpreter = previous;
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    EXPECT_GE(PdfPages(Path("report.pdf")), 2);
}

TEST_F(ReportPrinterTest, OnlyTheSectionsSwitchedOnArePrinted) {
    TQtReportSupport& report = env->Report;
    // The graph holds a point, so the single page below comes from the switch and not from missing
    // data.
    report.Graphs().Add("g").AddPoint(1, 1);
    QPdfWriter none(QString::fromStdString(Path("none.pdf")));
    EXPECT_EQ(PaintReport(none, ComposeReport(report)), 1); // an empty report is one blank page
    report.PrintGraphs() = true;
    // With "g" from above these make six graphs, and 6 / 2 gives the three pages expected.
    for (int i = 0; i < 5; ++i)
        report.Graphs().Add("g" + std::to_string(i)).AddPoint(i, i);
    QPdfWriter graphs(QString::fromStdString(Path("graphs.pdf")));
    EXPECT_EQ(PaintReport(graphs, ComposeReport(report)), 3); // two graphs to a page
}

TEST_F(ReportPrinterTest, LoadingAMissingReportIsReported) {
    const std::string missing = Path("missing.pdf");
    EXPECT_FALSE(env->Report.LoadReport(missing));
    // Stops the test on an empty list, before its first element is read.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Could not load report: " + missing);
}

} // namespace
} // namespace kq
