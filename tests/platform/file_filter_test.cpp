// The file filters of scripts ("description|patterns|...") as Qt's file dialogs read them.

#include "platform/file_filter.h"

#include <gtest/gtest.h>

namespace kq {
namespace {

TEST(FileFilterTest, EachPairBecomesADescriptionWithItsPatternsShownOnce) {
    const struct {
        const char* Filter;
        const char* Expected;
    } cases[] = {
        {"Model files|*.mod", "Model files (*.mod)"},
        {"Model files (*.mod)|*.mod", "Model files (*.mod)"},
        {"Pictures|*.bmp;*.jpg|All files|*.*", "Pictures (*.bmp *.jpg);;All files (*)"},
        {"Charts (*.chf)|*.chf|All files (*.*)|*.*", "Charts (*.chf);;All files (*)"},
        {"Pictures (*.bmp)|*.bmp;*.jpg", "Pictures (*.bmp) (*.bmp *.jpg)"},
        {"", ""},
    };
    for (const auto& test : cases) EXPECT_EQ(QtFileFilter(test.Filter).toStdString(), test.Expected) << test.Filter;
}

// A save dialog gives a bare name the extension of the filter chosen, the first mask's.
TEST(FileFilterTest, TheExtensionOfAFilterIsItsFirstMasks) {
    const struct {
        const char* Filter;
        const char* Extension;
    } cases[] = {
        {"Model files (*.mod)", "mod"},
        {"Scripts (*.txt *.q7s)", "txt"},
        {"Chart files (*.CHF)", "CHF"},
        {"All files (*)", ""},
        {"All files (*.*)", ""},
        {"Backups (*.mod.*)", ""},
        {"No masks", ""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(FilterExtension(test.Filter).toStdString(), test.Extension) << test.Filter;
}

} // namespace
} // namespace kq
