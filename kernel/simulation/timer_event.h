#pragma once
// The per-frame script of the application object: a text compiled once and run once per frame for
// a number of frames (the built-ins SetTimerEvent and TimerEvent set and read it; the frame loop
// runs it).

#include <string>

#include "kernel/script/script_node.h"

namespace kq {

class TInterpreter;

class TTimerEvent {
public:
    TTimerEvent() = default;
    ~TTimerEvent() { FreeExprNode(fCode); }
    TTimerEvent(const TTimerEvent&) = delete;
    TTimerEvent& operator=(const TTimerEvent&) = delete;

    // Frees the old code and compiles Text for Count frames (at least 1). An empty text, or one
    // that does not compile, leaves no per-frame script.
    void Set(TInterpreter& interpreter, const std::string& text, int count);
    // The frame loop's step: runs the code once as simulation code and counts the frame down; the
    // last frame removes the script. Aborts pass on to the frame loop.
    void RunFrame(TInterpreter& interpreter);

    const std::string& Text() const { return fText; }
    int Repeats() const { return fRepeats; }
    bool Installed() const { return fCode != nullptr; }

private:
    std::string fText;
    PScriptNode fCode = nullptr;
    int fRepeats = 0;
};

// The one per-frame script.
extern TTimerEvent gTimerEvent;

} // namespace kq
