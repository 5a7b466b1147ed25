/*
 * Picks a conversion from the source file's extension and reports the outcome as text. The
 * extension is looked up in a table whose position gives the kind, and the same row supplies the
 * extension for a target left empty. A missing source, an unknown kind or a refused overwrite ends
 * the call early, before the view service is reached.
 */
#include "kernel/files/file_conversion.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

#include "kernel/base/lang_texts.h"
#include "kernel/base/text_routines.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/paths.h"

namespace kq {

namespace {

enum : int { kKindJpeg = 4, kKindBitmap = 6 };

struct TConversionKind {
    std::string_view SourceExtension;
    std::string_view TargetExtension;
};

// Kind N at index N - 1.
constexpr std::array<TConversionKind, 7> kKinds{{
    {".tvr", ".tvr"},
    {".dxf", ".tvr"},
    {".stl", ".tvr"},
    {".jpg", ".bmp"},
    {".sdx", ".mod"},
    {".bmp", ".jpg"},
    {".gif", ".bmp"},
}};

// The position of the extension's "." in Name ("\\" and "/" separate folders), npos when the file
// name has none.
std::size_t ExtensionStart(const std::string& name) {
    // Searching for separators as well keeps a dot in a folder name from counting: in "a.b/c" the
    // last match is "/", so the result is npos.
    const std::size_t dot = name.find_last_of(".\\/");
    return dot != std::string::npos && name[dot] == '.' ? dot : std::string::npos;
}

// The kind (1..7) of Source's extension; 0 for any other.
int KindOf(const std::string& source) {
    const std::size_t dot = ExtensionStart(source);
    std::string extension = dot == std::string::npos ? "" : source.substr(dot);
    LowerCaseAsciiInPlace(extension);
    for (std::size_t k = 0; k < kKinds.size(); ++k)
        if (kKinds[k].SourceExtension == extension) return static_cast<int>(k + 1);
    return 0;
}

bool FileExists(const std::string& name) {
    // With an error code the query does not throw; a failed query counts as no file, as does a
    // folder.
    std::error_code error;
    return std::filesystem::is_regular_file(ResolvePath(name), error);
}

} // namespace

void ConvertFileByExtension(const std::string& source, std::string target, int overwrite, int quality,
                            std::string& resultText) {
    if (!FileExists(source)) {
        resultText = GetLangText(3550);
        return;
    }
    const int kind = KindOf(source);
    if (kind == 0) {
        resultText = GetLangText(3547);
        return;
    }
    // A kind other than 0 means an extension was found, so the cut is at a real dot: "part.jpg" is
    // kind 4, row 3, and becomes "part.bmp".
    if (target.empty())
        target = source.substr(0, ExtensionStart(source)) + std::string(kKinds[kind - 1].TargetExtension);
    if (overwrite == 0 && FileExists(target) &&
        !Environment().ConfirmOkCancel(GetLangText(3548) + " " + target)) {
        resultText = GetLangText(3549);
        return;
    }
    resultText = target;
    if (kind == kKindJpeg)
        Views().ConvertImageFile(ResolvePath(source), ResolvePath(target), std::clamp(quality, 0, 100));
    else if (kind == kKindBitmap)
        Views().ConvertImageFile(ResolvePath(source), ResolvePath(target), 0);
}

} // namespace kq
