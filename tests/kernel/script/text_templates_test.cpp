/*
 * Expands templates in which the script between ".[" and "]." is replaced by its value, both in
 * strings and from file to file. Each test gets a folder of its own, created after the evaluation
 * fixture is set up and removed before that is torn down. Probes stand in for the script function
 * Trace to show what a block passes on, or that nothing was run at all. The error list is compared
 * too where silence or a certain report is part of the behaviour.
 */
#include "kernel/script/text_templates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kernel/base/lang_texts.h"
#include "kernel/files/compression.h"
#include "tests/kernel/script/evaluation_fixture.h"
#include "tests/test_folder.h"

namespace kq {
namespace {

class TextTemplateTest : public EvaluationTest {
protected:
    void SetUp() override {
        EvaluationTest::SetUp();
        folder_ =
            TestFolderPath("kq_templates_");
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        EvaluationTest::TearDown();
    }

    std::string Expand(const std::string& text) {
        // A start value that no case expects, so that an expansion which fails to write its result
        // shows up, even for empty text.
        std::string result = "unchanged";
        ExpandTextTemplate(text, result);
        return result;
    }
    std::string PathOf(const std::string& name) { return (folder_ / name).string(); }
    static std::string ReadAll(const std::string& path) {
        // Binary mode keeps "\r\n" as written, which the expected texts spell out.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::filesystem::path folder_;
};

// In "a].[1]." the two markers share one dot. Only that dot is replaced, by the 0 of an empty
// command, and "[1]." stays as plain text.
TEST_F(TextTemplateTest, BlocksAreReplacedByTheirValue) {
    const std::pair<const char*, const char*> cases[] = {
        {"x=.[1+1].", "x=2"},
        {"x=.[1+1]. y", "x=2 y"},
        {".[1+1].", "2"},
        {"a .[ [t] ]. b", "a t b"}, // the text result wins over the number
        {".[1].-.[+(2,3)].", "1-5"},
        {"no blocks here", "no blocks here"},
        {"", ""},
        {"x.[", "x"},           // a block still open at the end is dropped
        {"]. .[1].", "]. "},    // a stray "]." keeps the block after it from closing
        {"a].b", "a].b"},       // a stray "]." outside blocks stays in the text
        {"a].[1].", "a]0[1]."}, // ".[" closed at once by the "]." around it: an empty command
        {"v=.[1.5].%", "v=1.5%"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Expand(text), expected) << text;
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(TextTemplateTest, NestedMarkersStayPartOfTheOuterBlock) {
    std::vector<std::string> seen;
    SetProbe([&](TScriptNode* node, std::string& text) {
        seen.push_back(Text(node, 1, text));
        // The buffer used to fetch the parameter is also the text result of the call. Left filled,
        // it would win over the number, and the output would be "<.[in].>" instead of "<0>".
        text.clear();
        return 0;
    });
    EXPECT_EQ(Expand("<.[Trace([.[in].])].>"), "<0>");
    EXPECT_EQ(seen, std::vector<std::string>{".[in]."});
}

TEST_F(TextTemplateTest, TemplateFileIsExpandedIntoTheOutputFile) {
    const std::string input = PathOf("page.txt");
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the expansion reads it. Its last line has no line end, yet the output gets one.
    std::ofstream(input, std::ios::binary) << "Hello .[[World]].\r\nSum .[1+2].";
    ExpandTemplateFile(input, PathOf("out.txt"));
    EXPECT_EQ(ReadAll(PathOf("out.txt")), "Hello World\r\nSum 3\r\n");
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(TextTemplateTest, CompressedTemplateFileIsDecompressedFirst) {
    const std::string input = PathOf("packed.txt");
    {
        // The inner scope closes the stream, and with that flushes it, before the file is read
        // again.
        std::ofstream out(input, std::ios::binary);
        CompressStringListToFile(out, {"n=.[+(4,5)]."});
    }
    ExpandTemplateFile(input, PathOf("out.txt"));
    EXPECT_EQ(ReadAll(PathOf("out.txt")), "n=9\r\n\r\n");
}

TEST_F(TextTemplateTest, FileNameIsNeverRunAsScript) {
    int runs = 0;
    // Counts the calls: a name that was expanded would run Trace and make the count differ from 0.
    SetProbe([&](TScriptNode*, std::string&) { return ++runs; });
    const std::string input = PathOf("x.[Trace(1)].txt");
    std::ofstream(input, std::ios::binary) << "plain";
    ExpandTemplateFile(input, PathOf(".[Trace(2)]."));
    EXPECT_EQ(ReadAll(PathOf(".[Trace(2)].")), "plain\r\n");
    EXPECT_EQ(runs, 0);
}

TEST_F(TextTemplateTest, MissingInputDoesNothingAndUnwritableOutputIsReported) {
    // A missing template is passed over silently, and no empty output file is left behind.
    ExpandTemplateFile(PathOf("missing.txt"), PathOf("out.txt"));
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.txt")));
    EXPECT_TRUE(TakeErrors().empty());

    const std::string input = PathOf("in.txt");
    std::ofstream(input, std::ios::binary) << "x";
    // The parent folder does not exist, so opening the output fails although the input is there.
    // The report carries the full path and the system's reason.
    const std::string output = PathOf("no_folder/out.txt");
    ExpandTemplateFile(input, output);
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{"The document " + output + " (No such file or directory) cannot be written."});
}

} // namespace
} // namespace kq
