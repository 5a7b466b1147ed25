// The serial link tests run the ports' poll timers on one Qt event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <clocale>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
