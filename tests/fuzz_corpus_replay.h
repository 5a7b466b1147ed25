#pragma once
// Replays the seeds and findings of a fuzz corpus through a fuzz target's entry function, so that
// the sanitizers of the test build see them on every run. A test binary names the folder of the
// corpora in KQ_FUZZ_CORPUS_DIR.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kq {

inline const std::filesystem::path kFuzzCorpus = KQ_FUZZ_CORPUS_DIR;

inline std::string FuzzFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void ReplayFuzzCorpus(const std::string& target, int (*entry)(const std::uint8_t*, std::size_t)) {
    int files = 0;
    for (const auto& file : std::filesystem::directory_iterator(kFuzzCorpus / target)) {
        SCOPED_TRACE(file.path().string());
        const std::string bytes = FuzzFileBytes(file.path());
        EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        ++files;
    }
    EXPECT_GT(files, 0) << "empty corpus " << target;
}

} // namespace kq
