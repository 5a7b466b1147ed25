#pragma once
// The host side of the splash library: the splash at start-up and the about box come from a library
// that the program loads by file name from its own folder. A missing library, a missing entry or an
// exception inside a call leaves the program without splash or about box, and says nothing.

#include <string>

namespace kq {

inline constexpr const char* kSplashLibraryFile = "libkqIntro.so";

class TSplashLibrary {
public:
    explicit TSplashLibrary(std::string fileName) : FileName_(std::move(fileName)) {}
    ~TSplashLibrary();
    TSplashLibrary(const TSplashLibrary&) = delete;
    TSplashLibrary& operator=(const TSplashLibrary&) = delete;

    // Load the library, keep it and call its splash entry; the splash stays until CloseSplash.
    void ShowStandardSplash();
    void ShowApplicationSplash();
    // Whether a library was loaded for the splash and not yet closed.
    bool HoldsSplash() const { return Splash_ != nullptr; }
    // Remove the splash through the library and unload it, also when that call failed.
    void CloseSplash();
    // Load the library afresh, show its about box and unload it again.
    void ShowAbout();

private:
    void ShowSplash(const char* entry);

    std::string FileName_;
    void* Splash_ = nullptr;
};

} // namespace kq
