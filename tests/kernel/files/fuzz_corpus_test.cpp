// Replays every seed and finding of the fuzz corpus through the fuzz targets' entry functions, so
// that the sanitizers of the test build see them on every run.

#include "fuzz/fuzz_entries.h"

#include <gtest/gtest.h>

#include "tests/fuzz_corpus_replay.h"

#include <filesystem>
#include <utility>

namespace kq {
namespace {

TEST(FuzzCorpus, DecompressTextReplaysEveryFile) {
    ReplayFuzzCorpus("decompress_text", fuzz::DecompressTextEntry);
}

TEST(FuzzCorpus, FilerRecordsReplaysEveryFile) {
    ReplayFuzzCorpus("filer_records", fuzz::FilerRecordsEntry);
}

TEST(FuzzCorpus, BinaryScriptReplaysEveryFile) {
    ReplayFuzzCorpus("binary_script", fuzz::BinaryScriptEntry);
}

TEST(FuzzCorpus, ChartFileReplaysEveryFile) {
    ReplayFuzzCorpus("chart_file", fuzz::ChartFileEntry);
}

TEST(FuzzCorpus, GanttFileReplaysEveryFile) {
    ReplayFuzzCorpus("gantt_file", fuzz::GanttFileEntry);
}

TEST(FuzzCorpus, ValidChartAndGanttSeedsLoad) {
    for (const char* seed : {"valid_line", "valid_pie"}) {
        TChartForm form(1, "");
        EXPECT_TRUE(LoadChartBytes(form, FuzzFileBytes(kFuzzCorpus / "chart_file" / seed))) << seed;
        EXPECT_EQ(form.GetPointValue(1, 2), 5) << seed;
    }
    fuzz::TNoGanttWindow host;
    TGanttChart chart(host);
    EXPECT_TRUE(LoadGanttBytes(chart, FuzzFileBytes(kFuzzCorpus / "gantt_file/valid_v1")));
    EXPECT_EQ(chart.GetJobEnd(1, 2), 9);
    EXPECT_TRUE(chart.FActivities[1].ColorSet);
}

TEST(FuzzCorpus, WaveFileReplaysEveryFile) {
    ReplayFuzzCorpus("wave_file", fuzz::WaveFileEntry);
}

TEST(FuzzCorpus, TextTargetsReplayEveryFile) {
    const std::pair<const char*, int (*)(const std::uint8_t*, std::size_t)> targets[] = {
        {"text_compiler", fuzz::TextCompilerEntry},
        {"text_compiler_deep", fuzz::TextCompilerDeepEntry},
        {"table_file", fuzz::TableFileEntry},
        {"language_catalogue", fuzz::LanguageCatalogueEntry},
        {"rich_text", fuzz::RichTextEntry},
        {"history_analysis", fuzz::HistoryAnalysisEntry},
        {"template_file", fuzz::TemplateFileEntry},
    };
    for (const auto& [target, entry] : targets)
        ReplayFuzzCorpus(target, entry);
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage)); // the catalogue that the other tests read
}

// The valid seeds were made by an implementation of their own; reading them proves the formats
// agree with it, and that the seeds reach past the first check.
TEST(FuzzCorpus, ValidSeedsAreAccepted) {
    EXPECT_EQ(DecompressText(FuzzFileBytes(kFuzzCorpus / "decompress_text/valid_lines")),
              "Dim x := 1\r\n{{Init}}\r\nx := x + 1\r\n\r\n");
    const std::filesystem::path path = kFuzzCorpus / "filer_records/two_records";
    TKQReader reader;
    reader.OpenFile(path.string());
    for (int record = 0; record < 2; ++record) {
        std::uint8_t size[4];
        reader.ReadRaw(size, sizeof size);
        reader.ReadRecord(static_cast<std::uint32_t>(size[0] | size[1] << 8 | size[2] << 16 | size[3] << 24));
        EXPECT_NO_THROW(fuzz::RunRecordOperations(reader)) << record;
    }
    TKQScriptReader script(fuzz::FuzzInterpreter());
    ASSERT_TRUE(script.Open((kFuzzCorpus / "binary_script/valid_sections").string()));
    EXPECT_EQ(script.Sections().Count(), 3);
    int statements = 0;
    // Of the four statements, the two that use the seed's variable a are skipped: it is unknown here.
    const int silentMode = std::exchange(gSilentMode, 2);
    script.ReadSections("", [&](TScriptNode*) { ++statements; });
    gSilentMode = silentMode;
    EXPECT_EQ(statements, 2);
}

} // namespace
} // namespace kq
