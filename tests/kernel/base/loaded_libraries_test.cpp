#include "kernel/base/loaded_libraries.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

bool Loaded(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

// A library closed on the way out, as the OpenGL driver is, stays in the process for the leak check.
TEST(LoadedLibraries, ALibraryLoadedAtTheEndStaysWhenItsOwnerClosesIt) {
    void* library = dlopen(KQ_EMPTY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    kq::KeepLoadedLibrariesUntilExit();
    dlclose(library);
    EXPECT_TRUE(Loaded(KQ_EMPTY_LIBRARY));
}

} // namespace
