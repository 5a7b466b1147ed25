#include "kernel/base/loaded_libraries.h"

#include <dlfcn.h>
#include <link.h>

#include <cstddef>

namespace kq {

void KeepLoadedLibrariesUntilExit() {
    dl_iterate_phdr(
        [](dl_phdr_info* library, std::size_t, void*) {
            // The program itself has no name here, and the kernel's vDSO cannot be opened: both stay as they are.
            if (library->dlpi_name != nullptr && library->dlpi_name[0] != '\0')
                dlopen(library->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace kq
