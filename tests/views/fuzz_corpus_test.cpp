// Replays the seeds and findings of the views' fuzz corpora through the fuzz entry functions, so
// that the sanitizers of the test build see them on every run; writes the seeds when asked to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fuzz/views_fuzz_entries.h"

namespace kq {
namespace {

const std::filesystem::path kCorpus = std::filesystem::path(KQ_SOURCE_DIR) / "fuzz/corpus";

void Replay(const std::string& target, int (*entry)(const std::uint8_t*, std::size_t)) {
    int files = 0;
    for (const auto& file : std::filesystem::directory_iterator(kCorpus / target)) {
        SCOPED_TRACE(file.path().string());
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        ++files;
    }
    EXPECT_GT(files, 0) << "empty corpus " << target;
}

TEST(ViewsFuzzCorpus, MetaFileReplaysEveryFile) {
    Replay("metafile", fuzz::MetaFileEntry);
}

TEST(ViewsFuzzCorpus, PictureReplaysEveryFile) {
    Replay("picture", fuzz::PictureEntry);
}

} // namespace
} // namespace kq
