// Replays the seeds and findings of the fuzz corpora of the DXF reader, the CAD import scripts, the
// 3DS reader and the VRML value reader through their fuzz entries, so that the sanitizers of the
// test build see them on every run.

#include "fuzz/dxf_fuzz_entries.h"
#include "fuzz/file3ds_fuzz_entries.h"
#include "fuzz/vrml_fuzz_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kq {
namespace {

void Replay(const char* target, int (*entry)(const std::uint8_t*, std::size_t)) {
    int files = 0;
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(KQ_SOURCE_DIR) / "fuzz/corpus" / target)) {
        SCOPED_TRACE(file.path().string());
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        ++files;
    }
    EXPECT_GT(files, 0) << target;
}

TEST(DxfFuzzCorpus, DxfReaderReplaysEveryFile) {
    Replay("dxf_reader", fuzz::DxfReaderEntry);
}

TEST(DxfFuzzCorpus, CisScriptReplaysEveryFile) {
    Replay("cis_script", fuzz::CisScriptEntry);
}

TEST(DxfFuzzCorpus, File3DSReaderReplaysEveryFile) {
    Replay("file3ds_reader", fuzz::File3DSEntry);
}

TEST(DxfFuzzCorpus, VrmlValuesReplaysEveryFile) {
    Replay("vrml_values", fuzz::VrmlValueEntry);
}

} // namespace
} // namespace kq
