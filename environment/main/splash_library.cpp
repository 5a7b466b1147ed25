#include "environment/main/splash_library.h"

#include <dlfcn.h>

namespace kq {

namespace {

// Calls the entry without arguments and result when the library has it.
void CallEntry(void* library, const char* name) {
    auto* entry = reinterpret_cast<void (*)()>(dlsym(library, name));
    if (entry == nullptr) return;
    try {
        entry();
    } catch (...) {
        // The program runs on without what the entry would have shown.
    }
}

} // namespace

TSplashLibrary::~TSplashLibrary() {
    if (Splash_ != nullptr) dlclose(Splash_);
}

void TSplashLibrary::ShowStandardSplash() { ShowSplash("DoShowStandardSplash"); }

void TSplashLibrary::ShowApplicationSplash() { ShowSplash("DoShowApplicationSplash"); }

void TSplashLibrary::ShowSplash(const char* entry) {
    if (Splash_ == nullptr) Splash_ = dlopen(FileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Splash_ != nullptr) CallEntry(Splash_, entry);
}

void TSplashLibrary::CloseSplash() {
    if (Splash_ == nullptr) return;
    CallEntry(Splash_, "DoCloseSplash");
    dlclose(Splash_);
    Splash_ = nullptr;
}

void TSplashLibrary::ShowAbout() {
    void* library = dlopen(FileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    CallEntry(library, "DoShowAbout");
    dlclose(library);
}

} // namespace kq
