// Replays the seeds and findings of the GUI readers' fuzz corpus through the fuzz targets' entry
// functions, so that the sanitizers of the test build see them on every run.

#include "fuzz/gui_fuzz_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kq {
namespace {

// The build defines the folder; it holds one subfolder per fuzz target.
const std::filesystem::path kCorpus = KQ_FUZZ_CORPUS_DIR;

std::string FileBytes(const std::filesystem::path& path) {
    // Binary mode keeps every byte as stored. A file that cannot be opened yields an empty string,
    // not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The entry's result must be 0, but the main check is that it runs through without a crash or
// sanitizer report. The trace names the file being replayed when an expectation fails.
void Replay(const std::string& target, int (*entry)(const std::uint8_t*, std::size_t)) {
    int files = 0;
    for (const auto& file : std::filesystem::directory_iterator(kCorpus / target)) {
        SCOPED_TRACE(file.path().string());
        const std::string bytes = FileBytes(file.path());
        EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        ++files;
    }
    // Without this count a folder that lost its files would pass unnoticed.
    EXPECT_GT(files, 0) << "empty corpus " << target;
}

TEST(GuiFuzzCorpus, TextReplaysEveryFile) {
    Replay("gui_text", fuzz::GuiTextEntry);
}

TEST(GuiFuzzCorpus, BinaryReplaysEveryFile) {
    Replay("gui_binary", fuzz::GuiBinaryEntry);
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
        // Binary seeds are stored without the signature, as the binary entry gets the file's bytes
        // unchanged; ReadDefinitionText needs it put in front.
        const std::string bytes =
            (seed.Binary ? std::string(gui::kBinarySignature) : "") + FileBytes(kCorpus / seed.File);
        gui::TReadResult result;
        // EXPECT lets the loop go on after a mismatch, so FreeRead still releases what was read.
        EXPECT_EQ(gui::ReadDefinitionText(bytes, result), seed.Forms) << seed.File;
        fuzz::FreeRead(result);
    }
}

} // namespace
} // namespace kq
