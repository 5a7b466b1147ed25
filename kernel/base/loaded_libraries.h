#pragma once
// The shared libraries in the process when the program begins to end.

namespace kq {

// Keeps every shared library loaded now in the process until the process ends, whoever closes it
// later. Qt's X11 platform and EGL close the OpenGL driver while the program ends; the driver's
// memory, still held through its own globals, would then count as leaked at the leak check, which
// names the unloaded library only as "<unknown module>". Call before views and windows go: when the
// program begins to shut down (Exit frees the views at once) and once the event loop has ended.
void KeepLoadedLibrariesUntilExit();

} // namespace kq
