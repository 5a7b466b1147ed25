#pragma once
// Scripts run against a fresh headless environment, whose charts, Gantt chart and report lists
// the tests read back, with the graph built-ins at their start values (and back there afterwards) and
// a folder of files.

#include <memory>

#include "builtins/graphs.h"
#include "kernel/documents/charts.h"
#include "kernel/documents/gantt_chart.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {

class ResultBuiltinsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        previous_ = InstallEnvironmentServices(nullptr);
        Environment().CreateWindows();
        ResetGraphBuiltins();
    }
    void TearDown() override {
        ResetGraphBuiltins();
        InstallEnvironmentServices(std::move(previous_));
        ScriptTest::TearDown();
    }
    TCharts& Charts() { return static_cast<TCharts&>(Environment().Charts()); }
    TGanttChart& Gantt() { return static_cast<TGanttChart&>(Environment().Gantt()); }
    ReportSupport& Reports() { return Environment().Reports(); }
    long double Number(const std::string& script) { return Run(script).Number; }

    TFileSandbox sandbox{"kq_result_builtins_"};

private:
    std::unique_ptr<EnvironmentServices> previous_;
};

} // namespace kq
