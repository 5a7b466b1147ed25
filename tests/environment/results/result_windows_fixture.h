#pragma once
// Result windows in a test: language texts loaded, trace lines kept, a temporary folder, and a
// headless environment whose report support prints through the Qt report printer.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "environment/results/chart_window.h"
#include "environment/results/gantt_window.h"
#include "environment/results/report_printer.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"

namespace kq {

// The headless environment with the result windows of the program: chart windows, the Gantt
// window and the report printer.
class PrintingEnvironment : public HeadlessEnvironmentServices {
public:
    PrintingEnvironment() {
        ChartHost.SetRegistry(&Charts_);
        ChartHost.MakePendingWindows();
        GanttHost.SetChart(&Gantt_);
    }
    ChartRegistry& Charts() override { return Charts_; }
    GanttChart& Gantt() override { return Gantt_; }
    ReportSupport& Reports() override { return Report; }
    int ShowMessageBox(const std::string& text, int type) override {
        MessageBoxes.push_back({text, type});
        return 1;
    }
    TAnswer AskConfirmation(const std::string& text, TQuestionButtons) override {
        Confirmations.push_back(text);
        return ConfirmationAnswer;
    }
    TCharts& QtCharts() { return Charts_; }
    std::vector<std::pair<std::string, int>> MessageBoxes; // text and box type
    std::vector<std::string> Confirmations;
    TAnswer ConfirmationAnswer = TAnswer::NotShown;
    TQtChartHost ChartHost;
    TQtGanttHost GanttHost;
    TQtReportSupport Report;

private:
    TCharts Charts_{ChartHost};
    TGanttChart Gantt_{GanttHost};
};

class ResultWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
        ASSERT_TRUE(folder.isValid());
        auto environment = std::make_unique<PrintingEnvironment>();
        env = environment.get();
        previousEnvironment_ = InstallEnvironmentServices(std::move(environment));
        previousSink_ = SetTraceSink(
            [this](const std::string& text, bool isError) { (isError ? errors : messages).push_back(text); });
    }
    void TearDown() override {
        SetTraceSink(previousSink_);
        InstallEnvironmentServices(std::move(previousEnvironment_));
    }
    std::string Path(const std::string& name) const {
        return QDir(folder.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir folder;
    PrintingEnvironment* env = nullptr;
    std::vector<std::string> messages, errors;

private:
    std::unique_ptr<EnvironmentServices> previousEnvironment_;
    TraceSink previousSink_;
};

} // namespace kq
