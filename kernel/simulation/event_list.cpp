#include "kernel/simulation/event_list.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/script/script_node.h"
#include "kernel/services/trace.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/model_changes.h"

namespace kq {

namespace {

// A waiting statement that will not be retried gives its node back: the in-use mark goes, and a node
// whose tree was freed while it waited is freed now.
void ReleaseWaitingNode(TScriptNode* node) {
    if (node == nullptr) return;
    node->Flags &= static_cast<std::uint8_t>(~kNodeInUse);
    if (node->Flags & kNodeReleaseRequested) FreeExprNode(node);
}

std::string FixedTwoDecimals(double value) {
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return error == std::errc{} ? std::string(buffer, end) : std::string{};
}

std::string EventLine(const TEventRec& event) {
    std::string line = GetLangText(2601) + "  " + GetLangText(2602) + " " + FixedTwoDecimals(event.Time) +
                       " " + GetLangText(2603) + " " + std::to_string(event.EventCode) + " " +
                       GetLangText(2604) + " " + std::to_string(event.Priority) + " ";
    if (event.Atom != nullptr) {
        line += GetLangText(2605) + " (" + std::to_string(event.Atom->ID) + ") " + event.Atom->Name;
    } else {
        line += GetLangText(2606);
    }
    if (const TAtom* involved = event.Involved.Get()) {
        line += " " + GetLangText(2607) + " (" + std::to_string(involved->ID) + ") ";
    }
    return line;
}

// Fetching heap entries and event records ahead pays only when the heap, of 16-byte entries, does not
// stay in the caches: when it holds more entries than this.
constexpr std::size_t kFetchAheadEntries = (std::size_t{512} << 10) / 16;

// The parts of an atom that firing its event reads first.
[[gnu::always_inline]] inline void PrefetchForEvent(const TAtom& atom) {
    // The first 32 bytes: pending events, mother, trigger slots, handle and the alive mark.
    __builtin_prefetch(&atom.PendingEvents);
    // The listener, which the dispatch of OnEvent reads before the code runs.
    __builtin_prefetch(&atom.Listener);
}

} // namespace

bool TEventHandler::TFiresLater::operator()(const TEntry& a, const TEntry& b) const {
    if (a.Time != b.Time) return a.Time > b.Time;
    const TEventRec& x = *a.Record;
    const TEventRec& y = *b.Record;
    if (x.Priority != y.Priority) return x.Priority < y.Priority;
    return x.Order_ < y.Order_;
}

TEventHandler::~TEventHandler() {
    Clear();
    for (std::size_t chunk = 0; chunk < Chunks_.size(); ++chunk)
        FreeLargeBlock(Chunks_[chunk], ChunkRecords(chunk) * sizeof(TEventRec));
}

// The records live in chunks of growing size, up to about 2 MiB each.
std::size_t TEventHandler::ChunkRecords(std::size_t chunk) {
    constexpr std::size_t kLargest = (std::size_t{2} << 20) / sizeof(TEventRec);
    return chunk >= 6 ? kLargest : std::min(kLargest, std::size_t{1024} << chunk);
}

TEventRec* TEventHandler::NewRecord() {
    static_assert(std::is_trivially_destructible_v<TEventRec>);
    if (Spare_.empty()) {
        if (Chunks_.empty() || ChunkUsed_ == ChunkRecords(Chunks_.size() - 1)) {
            Chunks_.push_back(static_cast<TEventRec*>(
                AllocateLargeBlock(ChunkRecords(Chunks_.size()) * sizeof(TEventRec))));
            ChunkUsed_ = 0;
        }
        return new (Chunks_.back() + ChunkUsed_++) TEventRec;
    }
    TEventRec* record = Spare_.back();
    Spare_.pop_back();
    *record = TEventRec{};
    return record;
}

void TEventHandler::Recycle(TEventRec* record) {
    record->Involved = TAtomRef();
    Spare_.push_back(record);
}

void TEventHandler::Insert(TEventRec* record) {
    record->Order_ = ++NextOrder_;
    record->Live_ = true;
    Heap_.push_back(TEntry{record->Time, record});
    SiftUp(Heap_.size() - 1);
    ++Pending_;
    Cursor_ = record;
    if (record->Atom == nullptr) return;
    TEventRec*& head = record->Atom->PendingEvents;
    record->AtomPrev_ = nullptr;
    record->AtomNext_ = head;
    if (head != nullptr) head->AtomPrev_ = record;
    head = record;
}

// The record's entry stays in the heap, stale from now on; the record goes back for reuse with it.
void TEventHandler::Unlink(TEventRec* record) {
    NoteModelChange();
    record->Live_ = false;
    --Pending_;
    DropStaleTop();
    if (Heap_.size() > 2 * Pending_ + 64) DropAllStale();
    if (Cursor_ == record) Cursor_ = nullptr;
    if (record->Atom == nullptr) return;
    if (record->AtomNext_ != nullptr) record->AtomNext_->AtomPrev_ = record->AtomPrev_;
    if (record->AtomPrev_ != nullptr)
        record->AtomPrev_->AtomNext_ = record->AtomNext_;
    else
        record->Atom->PendingEvents = record->AtomNext_;
    record->AtomPrev_ = nullptr;
    record->AtomNext_ = nullptr;
}

// Only when the heap holds stale entries is the record of the top read.
void TEventHandler::DropStaleTop() {
    while (Heap_.size() > Pending_ && !IsLive(Heap_.front())) {
        TEventRec* record = Heap_.front().Record;
        PopTop();
        Recycle(record);
    }
}

void TEventHandler::PopTop() {
    Heap_.front() = Heap_.back();
    Heap_.pop_back();
    if (!Heap_.empty()) SiftDown(0);
}

void TEventHandler::EraseStale() {
    std::erase_if(Heap_, [this](const TEntry& entry) {
        if (IsLive(entry)) return false;
        Recycle(entry.Record);
        return true;
    });
}

void TEventHandler::DropAllStale() {
    EraseStale();
    Heapify();
}

// The heap is four-ary: the children of entry i are 4i + 1 .. 4i + 4, which lie side by side in
// memory, so that a sift down reads half as many cache lines as a binary heap's.
void TEventHandler::SiftUp(std::size_t index) {
    const TEntry entry = Heap_[index];
    while (index > 0) {
        const std::size_t parent = (index - 1) / kHeapArity;
        if (!TFiresLater{}(Heap_[parent], entry)) break;
        Heap_[index] = Heap_[parent];
        index = parent;
    }
    Heap_[index] = entry;
}

// Of the children First .. Size - 1 (at most four), the one that fires first. Four children are
// compared as two pairs and their winners, so that the first two comparisons do not wait on each
// other. The times decide by index arithmetic rather than by branches, which random times would
// mispredict at every level; only equal times read the records, on the exact path.
std::size_t TEventHandler::EarliestChild(const TEntry* heap, std::size_t first, std::size_t size) {
    if (first + kHeapArity <= size) [[likely]] {
        const double t0 = heap[first].Time;
        const double t1 = heap[first + 1].Time;
        const double t2 = heap[first + 2].Time;
        const double t3 = heap[first + 3].Time;
        if (t0 == t1 || t2 == t3) [[unlikely]]
            return EarliestChildExact(heap, first, size);
        const std::size_t left = first + static_cast<std::size_t>(t1 < t0);
        const std::size_t right = first + 2 + static_cast<std::size_t>(t3 < t2);
        const double leftTime = heap[left].Time;
        const double rightTime = heap[right].Time;
        if (leftTime == rightTime) [[unlikely]]
            return EarliestChildExact(heap, first, size);
        return rightTime < leftTime ? right : left;
    }
    return EarliestChildExact(heap, first, size);
}

std::size_t TEventHandler::EarliestChildExact(const TEntry* heap, std::size_t first, std::size_t size) {
    if (first + kHeapArity <= size) {
        const std::size_t left = TFiresLater{}(heap[first], heap[first + 1]) ? first + 1 : first;
        const std::size_t right = TFiresLater{}(heap[first + 2], heap[first + 3]) ? first + 3 : first + 2;
        return TFiresLater{}(heap[left], heap[right]) ? right : left;
    }
    std::size_t next = first;
    for (std::size_t child = first + 1; child < size; ++child)
        if (TFiresLater{}(heap[next], heap[child])) next = child;
    return next;
}

void TEventHandler::SiftDown(std::size_t index) {
    TEntry* heap = Heap_.data();
    const std::size_t size = Heap_.size();
    const TEntry entry = heap[index];
    const bool fetchAhead = size > kFetchAheadEntries;
    for (;;) {
        const std::size_t first = index * kHeapArity + 1;
        if (first >= size) break;
        if (fetchAhead) {
            const std::size_t grandchildren = first * kHeapArity + 1;
            for (std::size_t line = grandchildren; line < std::min(grandchildren + kHeapArity * kHeapArity, size);
                 line += kCacheLine / sizeof(TEntry))
                __builtin_prefetch(&heap[line]);
        }
        const std::size_t next = EarliestChild(heap, first, size);
        if (!TFiresLater{}(entry, heap[next])) break;
        heap[index] = heap[next];
        index = next;
    }
    heap[index] = entry;
}

void TEventHandler::Heapify() {
    for (std::size_t index = Heap_.size() / kHeapArity + 1; index-- > 0;)
        if (index < Heap_.size()) SiftDown(index);
}

std::vector<TEventRec*> TEventHandler::Ordered() const {
    std::vector<TEntry> entries;
    entries.reserve(Pending_);
    for (const TEntry& entry : Heap_)
        if (IsLive(entry)) entries.push_back(entry);
    std::sort(entries.begin(), entries.end(),
              [](const TEntry& a, const TEntry& b) { return TFiresLater{}(b, a); });
    std::vector<TEventRec*> records;
    records.reserve(entries.size());
    for (const TEntry& entry : entries)
        records.push_back(entry.Record);
    return records;
}

void TEventHandler::Free(TEventRec* record) {
    Unlink(record); // recycled when its stale entry leaves the heap
}

void TEventHandler::AddEvent(TAtom* atom, std::int32_t code, double time, std::int32_t priority,
                             TAtom* involved) {
    if (atom != nullptr) atom->HasEvents = true;
    InsertNew(atom, code, time, priority, TAtomRef(involved));
}

void TEventHandler::InsertNew(TAtom* atom, std::int32_t code, double time, std::int32_t priority,
                              TAtomRef involved) {
    NoteModelChange();
    TEventRec* record = NewRecord();
    record->Time = time;
    record->EventCode = code;
    record->Priority = priority;
    record->Atom = atom;
    record->Involved = involved;
    Insert(record);
}

TEventRec* TEventHandler::BeginFirst(double& time) {
    if (Pending_ == 0) return nullptr;
    TEventRec* record = Heap_.front().Record;
    PopTop();
    Unlink(record);
    // What the next events read is fetched while this one executes. In a large heap their records
    // and atoms lie far apart in memory, so they are fetched in two stages an event apart: the atom
    // of the next event, whose record was fetched one event ago, and the record of the event after
    // it (nearly always the earliest child of the next one). Each has a whole event to arrive. The
    // fetches stay in this function: in one of their own, which has no other effect, the compiler
    // drops the call.
    if (Heap_.size() > kFetchAheadEntries) {
        const TEventRec* next = Heap_.front().Record;
        if (next->Atom != nullptr) PrefetchForEvent(*next->Atom);
        __builtin_prefetch(Heap_[EarliestChild(Heap_.data(), 1, Heap_.size())].Record);
    } else if (!Heap_.empty()) {
        __builtin_prefetch(Heap_.front().Record);
    }
    if (Taken_ != nullptr) Recycle(Taken_); // a previous event whose RemoveFirst never came
    Taken_ = record;
    Executing_ = record;
    time = record->Time;
    record->Time = -1;
    return record;
}

void TEventHandler::RemoveFirst() {
    if (Executing_ == Taken_) Executing_ = nullptr;
    if (Taken_ != nullptr) Recycle(Taken_);
    Taken_ = nullptr;
    Cursor_ = Heap_.empty() ? nullptr : Heap_.front().Record;
    if (Cursor_ != nullptr && Cursor_->Atom != nullptr) PrefetchForEvent(*Cursor_->Atom);
}

TEventRec* TEventHandler::ExchangeExecuting(TEventRec* record) {
    TEventRec* previous = Executing_;
    Executing_ = record;
    return previous;
}

TEventRec* TEventHandler::RemoveAtCursor() {
    if (Cursor_ == nullptr) return nullptr;
    const std::vector<TEventRec*> events = Ordered();
    auto next = std::next(std::find(events.begin(), events.end(), Cursor_));
    TEventRec* following = next == events.end() ? nullptr : *next;
    Free(Cursor_);
    Cursor_ = following;
    return following;
}

void TEventHandler::RemoveEventsOfAtom(const TAtom* atom, std::int32_t code) {
    if (atom == nullptr || !atom->HasEvents || Pending_ == 0) return;
    TEventRec* record = atom->PendingEvents;
    while (record != nullptr) {
        TEventRec* next = record->AtomNext_;
        if (code == 0 || record->EventCode == code) Free(record);
        record = next;
    }
}

void TEventHandler::DelayEvents(const TAtom* atom, double delta, double clock) {
    if (delta == 0 || Pending_ == 0) return;
    std::vector<TEventRec*> events = SortedEventsOf(atom);
    // Later: from the last event to the first; earlier: from the first to the last. Each one is added
    // again, so among equal times and priorities the moved events stand first.
    if (delta > 0) std::reverse(events.begin(), events.end());
    // Each event moves to a new record: the stale entry of the old one keeps its sort keys.
    for (TEventRec* record : events) {
        const double time = delta > 0 ? record->Time + delta : std::max(record->Time + delta, clock);
        const std::int32_t code = record->EventCode;
        const std::int32_t priority = record->Priority;
        TAtom* atom = record->Atom;
        const TAtomRef involved = record->Involved;
        Unlink(record); // may already give the record back for reuse
        InsertNew(atom, code, time, priority, involved);
    }
}

void TEventHandler::ShiftTimes(double delta) {
    // The shift may turn nearly equal times into equal ones: the order is built again.
    EraseStale();
    for (TEntry& entry : Heap_) {
        entry.Record->Time -= delta;
        entry.Time = entry.Record->Time;
    }
    Heapify();
}

void TEventHandler::Clear() {
    while (Pending_ != 0)
        Free(Heap_.front().Record);
    Cursor_ = nullptr;
    FreeWaiting(Waiting_);
    FreeWaiting(Retrying_);
}

// One node waits in several records when code shared by several atoms (a class's code) waits for
// each of them; it is given back once no record holds it any more.
void TEventHandler::FreeWaiting(std::deque<TWaitRec>& list) {
    std::vector<TScriptNode*> nodes;
    for (const TWaitRec& record : list)
        nodes.push_back(record.Node);
    list.clear();
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    for (TScriptNode* node : nodes)
        if (!IsWaiting(node)) ReleaseWaitingNode(node);
}

void TEventHandler::AddWaiting(TScriptNode* node, TAtom* atom) {
    NoteModelChange();
    Waiting_.push_front(TWaitRec{node, TAtomRef(atom)});
}

bool TEventHandler::IsListedWaiting(const TScriptNode* node) const {
    auto holds = [node](const TWaitRec& record) { return record.Node == node; };
    return std::any_of(Waiting_.begin(), Waiting_.end(), holds) ||
           std::any_of(Retrying_.begin(), Retrying_.end(), holds);
}

void TEventHandler::BeginRetry() {
    Retrying_.insert(Retrying_.end(), Waiting_.begin(), Waiting_.end());
    Waiting_.clear();
}

bool TEventHandler::NextWaiting(TScriptNode*& node, TAtom*& atom) {
    while (!Retrying_.empty()) {
        const TWaitRec record = Retrying_.front();
        Retrying_.pop_front();
        if (record.Atom.Expired()) {
            if (!IsWaiting(record.Node)) ReleaseWaitingNode(record.Node);
            continue;
        }
        node = record.Node;
        atom = record.Atom.Get();
        return true;
    }
    return false;
}

std::vector<TEventRec*> TEventHandler::SortedEventsOf(const TAtom* atom) const {
    std::vector<TEntry> entries;
    if (atom != nullptr) {
        for (TEventRec* record = atom->PendingEvents; record != nullptr; record = record->AtomNext_)
            entries.push_back(TEntry{record->Time, record});
    }
    // Latest first, then turned round: the order in which they fire.
    std::sort(entries.begin(), entries.end(), TFiresLater{});
    std::vector<TEventRec*> events;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        events.push_back(it->Record);
    return events;
}

std::vector<const TEventRec*> TEventHandler::EventsOfAtom(const TAtom* atom) const {
    const std::vector<TEventRec*> events = SortedEventsOf(atom);
    return {events.begin(), events.end()};
}

void TEventHandler::ListEvents() const {
    const std::vector<TEventRec*> events = Ordered();
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        AddTraceLine(EventLine(**it), false);
    if (Taken_ != nullptr) AddTraceLine(EventLine(*Taken_), false);
}

std::vector<const TEventRec*> TEventHandler::PendingEvents() const {
    const std::vector<TEventRec*> events = Ordered();
    return {events.begin(), events.end()};
}

void TEventHandler::ForgetAtom(const TAtom& atom) {
    RemoveEventsOfAtom(&atom, 0);
    for (TEventRec* record : {Taken_, Executing_}) {
        if (record != nullptr && record->Atom == &atom) record->Atom = nullptr;
    }
}

} // namespace kq
