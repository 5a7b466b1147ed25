// Replays the seeds and findings of the GUI readers' fuzz corpus through the fuzz targets' entry
// functions, so that the sanitizers of the test build see them on every run.

#include "fuzz/gui_fuzz_entries.h"

#include <gtest/gtest.h>

#include "tests/fuzz_corpus_replay.h"

#include <filesystem>
#include <iterator>

namespace kq {
namespace {

TEST(GuiFuzzCorpus, TextReplaysEveryFile) {
    ReplayFuzzCorpus("gui_text", fuzz::GuiTextEntry);
}

TEST(GuiFuzzCorpus, BinaryReplaysEveryFile) {
    ReplayFuzzCorpus("gui_binary", fuzz::GuiBinaryEntry);
}

TEST(GuiFuzzCorpus, SeedsAreValidForms) {
    const struct {
        const char* File;
        bool Binary;
        int Forms;
    } seeds[] = {
        {"gui_text/sample", false, 1},   {"gui_text/library", false, 2},  {"gui_text/strings", false, 1},
        {"gui_text/views", false, 1},    {"gui_binary/sample", true, 1},  {"gui_binary/protected", true, 1},
        {"gui_binary/library", true, 2}, {"gui_text/pictures", false, 1}, {"gui_binary/pictures", true, 1},
    };
    for (const auto& seed : seeds) {
        const std::string bytes =
            (seed.Binary ? std::string(gui::kBinarySignature) : "") + FuzzFileBytes(kFuzzCorpus / seed.File);
        gui::TReadResult result;
        EXPECT_EQ(gui::ReadDefinitionText(bytes, result), seed.Forms) << seed.File;
        fuzz::FreeRead(result);
    }
}

} // namespace
} // namespace kq
