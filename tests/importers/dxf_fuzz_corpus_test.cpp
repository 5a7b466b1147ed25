// Replays the seeds and findings of the DXF reader's fuzz corpus through its fuzz entry, so that
// the sanitizers of the test build see them on every run.

#include "fuzz/dxf_fuzz_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kq {
namespace {

TEST(DxfFuzzCorpus, ReplaysEveryFile) {
    int files = 0;
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(KQ_SOURCE_DIR) / "fuzz/corpus/dxf_reader")) {
        SCOPED_TRACE(file.path().string());
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(fuzz::DxfReaderEntry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace kq
