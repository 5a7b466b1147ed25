/*
 * Counts changes in plain globals and compares the count with the one stored at the last mark.
 */
#include "kernel/atoms/model_changes.h"

namespace kq {

namespace {

std::uint64_t gChanges = 0;
std::uint64_t gMarked = 0;
// A depth, so holds may nest.
int gHeld = 0;

} // namespace

void NoteModelChange() {
    if (gHeld == 0) ++gChanges;
}

std::uint64_t ModelChangeCount() {
    return gChanges;
}

void MarkModelUnchanged() {
    gMarked = gChanges;
}

bool ModelChangedSinceMark() {
    return gChanges != gMarked;
}

TModelChangesHeld::TModelChangesHeld() {
    ++gHeld;
}

TModelChangesHeld::~TModelChangesHeld() {
    --gHeld;
}

} // namespace kq
