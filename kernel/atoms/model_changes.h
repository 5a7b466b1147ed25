#pragma once
// The change count of the model: every change of the atom tree, of an atom's record, of the event
// list or of the clock adds one, whoever makes it (the atom editor, a script, a run). The model
// commands mark the count when a model is opened, made or saved; a count past the mark means the
// model holds work that its file does not, and the commands that replace it ask first.

#include <cstdint>

namespace kq {

// One more change of the model.
void NoteModelChange();
// The changes counted since the program started.
std::uint64_t ModelChangeCount();
// The model as it stands is the one of its file (just opened, made or saved).
void MarkModelUnchanged();
// A change was noted since the last mark.
bool ModelChangedSinceMark();

// While one lives no change is counted: for writes whose owner counts them as one change, or as none
// when they put back what the model held.
class TModelChangesHeld {
public:
    TModelChangesHeld();
    ~TModelChangesHeld();
    TModelChangesHeld(const TModelChangesHeld&) = delete;
    TModelChangesHeld& operator=(const TModelChangesHeld&) = delete;
};

} // namespace kq
