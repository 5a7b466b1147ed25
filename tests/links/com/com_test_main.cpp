// The com link tests run with one application object: the document and type-library windows need it.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

int main(int argc, char* argv[]) {
    // Listing the tests happens without the tests' environment; windows then go off screen too.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The interface files installed for the tests, and settings of their own; a machine without
    // interface files when KQ_COM_EMPTY_MACHINE is set.
    const bool empty = std::getenv("KQ_COM_EMPTY_MACHINE") != nullptr;
    setenv("XDG_DATA_HOME", empty ? KQ_TEST_CONFIG_HOME "/empty" : KQ_TEST_DATA_HOME, 1);
    setenv("XDG_DATA_DIRS", empty ? KQ_TEST_CONFIG_HOME "/empty" : KQ_TEST_DATA_HOME ":/usr/share", 1);
    setenv("XDG_CONFIG_HOME", KQ_TEST_CONFIG_HOME, 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
