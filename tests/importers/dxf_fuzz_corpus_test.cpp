// Replays the seeds and findings of the fuzz corpora of the DXF reader, the CAD import scripts, the
// 3DS reader and the VRML value reader through their fuzz entries, so that the sanitizers of the
// test build see them on every run.

#include "fuzz/dxf_fuzz_entries.h"
#include "fuzz/file3ds_fuzz_entries.h"
#include "fuzz/vrml_fuzz_entries.h"

#include <gtest/gtest.h>

#include "tests/fuzz_corpus_replay.h"

#include <filesystem>

namespace kq {
namespace {

TEST(DxfFuzzCorpus, DxfReaderReplaysEveryFile) {
    ReplayFuzzCorpus("dxf_reader", fuzz::DxfReaderEntry);
}

TEST(DxfFuzzCorpus, CisScriptReplaysEveryFile) {
    ReplayFuzzCorpus("cis_script", fuzz::CisScriptEntry);
}

TEST(DxfFuzzCorpus, File3DSReaderReplaysEveryFile) {
    ReplayFuzzCorpus("file3ds_reader", fuzz::File3DSEntry);
}

TEST(DxfFuzzCorpus, VrmlValuesReplaysEveryFile) {
    ReplayFuzzCorpus("vrml_values", fuzz::VrmlValueEntry);
}

TEST(DxfFuzzCorpus, VrmlFileReplaysEveryFile) {
    ReplayFuzzCorpus("vrml_file", fuzz::VrmlFileEntry);
}

} // namespace
} // namespace kq
