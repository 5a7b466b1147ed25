/*
 * Lists script statements as plain text, so that a test can loop over them and run one after
 * another.
 */
#pragma once
// The statements that open every window of the environment a session can show from a script.

namespace kq {

// The array takes its size from the entries, so a new statement needs no count changed and a
// range-based loop picks it up. Being inline, the table is one object shared by every source file
// that includes it. Each entry is complete as written, with its argument in brackets where it has
// one.
inline constexpr const char* kEveryWindowScripts[] = {"DisplayRunControl",
                                                      "DisplayQ7Script",
                                                      "DisplayTracer",
                                                      "DisplayErrorTracer",
                                                      "DisplayGraph",
                                                      "DisplayClock",
                                                      "DisplayTreeView(Model)",
                                                      "DisplayInteractiveLanguage",
                                                      "DisplayWatches(1)",
                                                      "DisplayAppVar(1)",
                                                      "DisplayLayers(1)",
                                                      "DisplayMemoryMonitor",
                                                      "DisplayDebugger(1)",
                                                      "DisplayEditor",
                                                      "GanttShow"};

} // namespace kq
