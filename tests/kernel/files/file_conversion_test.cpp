/*
 * Tests ConvertFileByExtension against real files in a scratch folder, with the view and
 * environment services replaced by recording ones. The fixture installs those services before each
 * test and puts the previous ones back afterwards; in between, the tests read Views->Converted and
 * Env->Asked to see what the converter requested. Outcomes come back as a string: the target path
 * on success, a language text otherwise. The last test takes the recording views out and checks
 * the pictures that are really written.
 */
#include "kernel/files/file_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/files/picture_conversion.h"
#include "kernel/services/headless_view_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "tests/kernel/services/confirming_environment.h"
#include "tests/test_folder.h"

namespace kq {
namespace {

// Stands in for the image layer: it notes each request as "source>target@quality" and reports
// success without writing a target file.
class ConvertingViews : public HeadlessViewServices {
public:
    bool ConvertImageFile(const std::string& source, const std::string& target, int quality) override {
        Converted.push_back(source + ">" + target + "@" + std::to_string(quality));
        return true;
    }
    std::vector<std::string> Converted;
};

class FileConversionTest : public ::testing::Test {
protected:
    // The raw pointers are taken before the move, because ownership passes to the registry; they
    // let a test inspect the installed objects.
    void SetUp() override {
        ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
        folder_ =
            TestFolderPath("kq_conversion_");
        std::filesystem::create_directories(folder_);
        auto environment = std::make_unique<ConfirmingEnvironment>();
        Env = environment.get();
        previousEnvironment_ = InstallEnvironmentServices(std::move(environment));
        auto views = std::make_unique<ConvertingViews>();
        Views = views.get();
        previousViews_ = InstallViewServices(std::move(views));
    }
    void TearDown() override {
        InstallViewServices(std::move(previousViews_));
        InstallEnvironmentServices(std::move(previousEnvironment_));
        std::filesystem::remove_all(folder_);
    }

    std::string MakeFile(const std::string& name) {
        const std::string path = PathOf(name);
        std::ofstream(path) << "x";
        return path;
    }
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
    std::string Convert(const std::string& source, const std::string& target, int overwrite = 0,
                        int quality = 0) {
        // The marker text makes a conversion that never sets its result fail the comparison with a
        // path or message.
        std::string result = "unchanged";
        ConvertFileByExtension(source, target, overwrite, quality, result);
        return result;
    }

    ConfirmingEnvironment* Env = nullptr;
    ConvertingViews* Views = nullptr;

private:
    std::filesystem::path folder_;
    std::unique_ptr<EnvironmentServices> previousEnvironment_;
    std::unique_ptr<ViewServices> previousViews_;
};

TEST_F(FileConversionTest, EmptyTargetTakesTheExtensionOfTheKind) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.tvr", "a.tvr"}, {"b.DXF", "b.tvr"}, {"c.stl", "c.tvr"}, {"d.sdx", "d.mod"}, {"e.gif", "e.bmp"},
    };
    // Overwrite is 1 because the target of a.tvr is the source file itself, which already exists.
    for (const auto& [source, target] : cases)
        EXPECT_EQ(Convert(MakeFile(source), "", 1), PathOf(target)) << source;
    EXPECT_TRUE(Views->Converted.empty()) << "only JPEG and bitmap sources are converted";
}

TEST_F(FileConversionTest, JpegAndBitmapAreConvertedThroughTheImageLayer) {
    const std::string jpeg = MakeFile("photo.Jpg");
    EXPECT_EQ(Convert(jpeg, "", 0, 150), PathOf("photo.bmp"));
    const std::string bitmap = MakeFile("pic.bmp");
    EXPECT_EQ(Convert(bitmap, PathOf("out.jpg"), 0, 30), PathOf("out.jpg"));
    EXPECT_EQ(Convert(jpeg, PathOf("q.bmp"), 0, -4), PathOf("q.bmp"));
    // The recorded qualities differ from those passed in: 150 arrives as 100 and -4 as 0 for the
    // JPEG source, while 30 arrives as 0 for the bitmap source.
    EXPECT_EQ(Views->Converted, (std::vector<std::string>{jpeg + ">" + PathOf("photo.bmp") + "@100",
                                                          bitmap + ">" + PathOf("out.jpg") + "@0",
                                                          jpeg + ">" + PathOf("q.bmp") + "@0"}));
}

TEST_F(FileConversionTest, MissingSourceAndUnknownKindReportThroughTheResult) {
    EXPECT_EQ(Convert(PathOf("none.jpg"), ""), GetLangText(3550));
    EXPECT_EQ(Convert(MakeFile("notes.txt"), ""), GetLangText(3547));
    EXPECT_EQ(Convert(MakeFile("noext"), ""), GetLangText(3547));
    EXPECT_TRUE(Views->Converted.empty());
}

TEST_F(FileConversionTest, ExistingTargetNeedsOverwriteOrConfirmation) {
    const std::string source = MakeFile("m.sdx");
    const std::string target = MakeFile("m.mod");
    EXPECT_EQ(Convert(source, ""), GetLangText(3549));
    EXPECT_EQ(Env->Asked, std::vector<std::string>{GetLangText(3548) + " " + target});
    // The same call now succeeds on a yes alone. Asked is then cleared, so that the last check
    // proves overwrite 1 asks no question.
    Env->Answer = true;
    EXPECT_EQ(Convert(source, ""), target);
    Env->Asked.clear();
    EXPECT_EQ(Convert(source, "", 1), target);
    EXPECT_TRUE(Env->Asked.empty());
}

// Without a display the pictures are still converted, and nothing is said about it.
TEST_F(FileConversionTest, HeadlessImageConversionConvertsThePicture) {
    // Holding the returned views keeps the object behind Views alive until it is installed again
    // below, before TearDown.
    auto views = InstallViewServices(nullptr);
    std::vector<std::string> lines;
    // The sink refers to the local lines, so the previous sink has to be back before this test
    // returns.
    TraceSink sink = SetTraceSink([&](const std::string& text, bool) { lines.push_back(text); });
    TRgbPicture picture{8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 200)};
    ASSERT_TRUE(WriteBitmapFile(PathOf("h.bmp"), picture));
    EXPECT_EQ(Convert(PathOf("h.bmp"), ""), PathOf("h.jpg"));
    EXPECT_EQ(Convert(PathOf("h.jpg"), PathOf("back.bmp")), PathOf("back.bmp"));
    SetTraceSink(sink);
    InstallViewServices(std::move(views));
    EXPECT_TRUE(lines.empty());
    TRgbPicture back;
    ASSERT_TRUE(ReadBitmapFile(PathOf("back.bmp"), back));
    EXPECT_EQ(back.Width, 8);
}

} // namespace
} // namespace kq
