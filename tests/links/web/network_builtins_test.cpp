#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

class NetworkBuiltinsTest : public ScriptTest {};

// Every socket, mail and web built-in reaches its routine and has its help and syntax line.
TEST_F(NetworkBuiltinsTest, AllRoutinesAreBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : {977, 978, 979, 980, 981, 982, 983, 984, 985, 988, 990, 991, 603, 604, 605, 989, 834,
                   835, 833, 1131, 606, 607, 608, 609, 610, 415, 643, 698, 767, 414, 758, 769, 775}) {
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
        EXPECT_EQ(GetLangText(kSyntaxTextBase + id).rfind(interpreter.FunctionName(id), 0), 0u) << id;
        EXPECT_TRUE(HasLangText(kHelpTextBase + id)) << id;
    }
}

} // namespace
} // namespace kq
