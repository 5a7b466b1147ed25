// Replays the seeds and findings of the views' fuzz corpora through the fuzz entry functions, so
// that the sanitizers of the test build see them on every run; writes the seeds when asked to.
#include <gtest/gtest.h>

#include "tests/fuzz_corpus_replay.h"

#include <filesystem>

#include "fuzz/views_fuzz_entries.h"

namespace kq {
namespace {

TEST(ViewsFuzzCorpus, MetaFileReplaysEveryFile) {
    ReplayFuzzCorpus("metafile", fuzz::MetaFileEntry);
}

TEST(ViewsFuzzCorpus, PictureReplaysEveryFile) {
    ReplayFuzzCorpus("picture", fuzz::PictureEntry);
}

} // namespace
} // namespace kq
