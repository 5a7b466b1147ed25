/*
 * Passes fuzz inputs to MetaFileEntry after setting up Qt without a display.
 */
#include <QGuiApplication>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

#include "fuzz/views_fuzz_entries.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt reads this while constructing the application, so it comes first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return kq::fuzz::MetaFileEntry(data, size);
}
