#pragma once
// The future event list: the pending events of the one simulation, ordered by time, then the larger
// priority first, then the newest first among events of equal time and priority; and the list of
// waiting statements (Wait calls whose condition was false), retried after every event.
//
// The run loop takes the head event out of the order for as long as it executes (BeginFirst ...
// RemoveFirst), so no operation that its code calls (removing, delaying, clearing) can free or move
// it. Events are linked by atom (from TAtom::PendingEvents): the events of one atom are found without a
// walk of the list.
//
// The order is a four-ary heap of 16-byte entries that carry the event time, so that sifting reads
// an event record only when two times are equal. A removed event leaves its entry behind, marked
// stale in its record; such entries are dropped when they reach the top, or all at once when they
// outnumber the pending events. A record goes back for reuse only once no entry names it, so the
// sort keys of every entry stay as they were while it is in the heap.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "kernel/base/large_blocks.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_handles.h"

namespace kq {

struct TAtom;
struct TScriptNode;

// One cache line per record: the fetch of the next event's record ahead of time brings all of it.
struct alignas(kCacheLine) TEventRec {
    double Time = 0;            // simulated time at which it fires; -1 while it executes
    std::int32_t EventCode = 0; // passed to OnEvent; 0 for the run-until marker
    std::int32_t Priority = 0;  // at equal time the larger value fires first
    TAtom* Atom = nullptr;      // the atom whose OnEvent fires
    TAtomRef Involved;          // the involved atom; reads nullptr once that atom is gone

private:
    friend class TEventHandler;
    bool Live_ = false;             // its heap entry is live: the event is pending
    std::uint64_t Order_ = 0;       // insertion number: the newest first among equals
    TEventRec* AtomPrev_ = nullptr; // the other pending events of the same atom
    TEventRec* AtomNext_ = nullptr;
};

// One waiting statement: the call node of a Wait or WaitGlobal call and the atom that was current
// when it started waiting (none for WaitGlobal).
struct TWaitRec {
    TScriptNode* Node = nullptr;
    TAtomRef Atom;
};

class TEventHandler : public TAtomEvents {
public:
    TEventHandler() = default;
    TEventHandler(const TEventHandler&) = delete;
    TEventHandler& operator=(const TEventHandler&) = delete;
    ~TEventHandler();

    // Adds an event by the ordering rule and makes it the cursor; sets Atom's HasEvents. The time is
    // not checked.
    void AddEvent(TAtom* atom, std::int32_t code, double time, std::int32_t priority, TAtom* involved);

    bool Empty() const { return Pending_ == 0; }
    std::size_t Count() const { return Pending_; }
    // The next event to fire; nullptr when none is pending.
    const TEventRec* First() const { return Heap_.empty() ? nullptr : Heap_.front().Record; }

    // Takes the head event out of the order to execute it: it becomes Executing, Time receives its
    // time and its own Time becomes -1. nullptr when no event is pending.
    TEventRec* BeginFirst(double& time);
    // Frees the event taken by BeginFirst (the one just executed); Executing becomes nullptr and the
    // cursor the new head.
    void RemoveFirst();

    // The event whose trigger runs; nullptr between events.
    TEventRec* Executing() const { return Executing_; }
    // Makes Record the executing event for an immediate trigger and returns the one it replaces; the
    // caller restores that one afterwards and owns Record.
    TEventRec* ExchangeExecuting(TEventRec* record);

    TEventRec* Cursor() const { return Cursor_; }
    // Frees the cursor event; the cursor moves to the event after it, which is returned.
    TEventRec* RemoveAtCursor();

    // Frees every pending event of Atom, or with Code not 0 only those with that event code. The
    // executing event stays.
    void RemoveEventsOfAtom(const TAtom* atom, std::int32_t code);
    // Moves every pending event of Atom by Delta, never to before Clock; moved events obey the
    // ordering rule again.
    void DelayEvents(const TAtom* atom, double delta, double clock);
    // Subtracts Delta from the time of every pending event.
    void ShiftTimes(double delta);
    // Frees every pending event and every waiting statement.
    void Clear();

    // Puts a waiting statement in front of the list. Node stays marked in use by the caller; the list
    // hands it back by NextWaiting, or clears the mark (freeing the node when its tree has been freed
    // meanwhile) when it drops the record.
    void AddWaiting(TScriptNode* node, TAtom* atom);
    bool HasWaiting() const { return !Waiting_.empty(); }
    // Node belongs to a waiting statement (queued, or not yet handed back by the retry).
    // Inline: every trigger asks it, nearly always with no statement waiting.
    bool IsWaiting(const TScriptNode* node) const {
        return (!Waiting_.empty() || !Retrying_.empty()) && IsListedWaiting(node);
    }
    // Takes the whole waiting list for a retry; statements that wait again go into a new list.
    void BeginRetry();
    // The next statement of the retry, from the most recently queued on: its node and atom. Records of
    // atoms that have gone since are dropped. False when the retry is done.
    bool NextWaiting(TScriptNode*& node, TAtom*& atom);

    // The pending events of Atom in the order in which they fire.
    std::vector<const TEventRec*> EventsOfAtom(const TAtom* atom) const;
    // The waiting statements, the most recently queued first.
    const std::deque<TWaitRec>& WaitingList() const { return Waiting_; }

    // Writes one line per pending event to the message trace, the last event first.
    void ListEvents() const;
    // The pending events in firing order, the executing one left out.
    std::vector<const TEventRec*> PendingEvents() const;

    // Called when Atom is disposed: its pending events go and the executing event forgets it.
    void ForgetAtom(const TAtom& atom) override;

private:
    // One heap entry: the time of its record and the record, which holds the other sort keys.
    struct TEntry {
        double Time;
        TEventRec* Record;
    };
    static_assert(sizeof(TEntry) == 16);
    // Places entry 1 on a cache line boundary, so that the four children of any entry share two cache
    // lines instead of straddling three.
    template <class T> struct TChildAlignedAllocator {
        using value_type = T;
        static constexpr std::size_t kShift = kCacheLine - sizeof(T);
        TChildAlignedAllocator() = default;
        template <class U> TChildAlignedAllocator(const TChildAlignedAllocator<U>&) {}
        T* allocate(std::size_t count) {
            auto* block = static_cast<std::byte*>(AllocateLargeBlock(count * sizeof(T) + kShift));
            return reinterpret_cast<T*>(block + kShift);
        }
        void deallocate(T* entries, std::size_t count) {
            FreeLargeBlock(reinterpret_cast<std::byte*>(entries) - kShift, count * sizeof(T) + kShift);
        }
        bool operator==(const TChildAlignedAllocator&) const = default;
    };
    // True when A fires after B.
    struct TFiresLater {
        bool operator()(const TEntry& a, const TEntry& b) const;
    };

    void Insert(TEventRec* record);
    // A new record with these fields, inserted.
    void InsertNew(TAtom* atom, std::int32_t code, double time, std::int32_t priority, TAtomRef involved);
    // The pending events of Atom in the order in which they fire.
    std::vector<TEventRec*> SortedEventsOf(const TAtom* atom) const;
    void Unlink(TEventRec* record);
    void Free(TEventRec* record);
    void Recycle(TEventRec* record);
    TEventRec* NewRecord();
    static bool IsLive(const TEntry& entry) { return entry.Record->Live_; }
    void DropStaleTop();
    // Removes every stale entry, its record going back for reuse; the heap order is not restored.
    void EraseStale();
    void PopTop();
    static constexpr std::size_t kHeapArity = 4;
    void SiftUp(std::size_t index);
    void SiftDown(std::size_t index);
    static std::size_t EarliestChild(const TEntry* heap, std::size_t first, std::size_t size);
    // The same by the whole ordering rule, for equal times and fewer than four children.
    [[gnu::noinline]] static std::size_t EarliestChildExact(const TEntry* heap, std::size_t first,
                                                            std::size_t size);
    void Heapify();
    void DropAllStale();
    // The pending events in firing order.
    std::vector<TEventRec*> Ordered() const;
    void FreeWaiting(std::deque<TWaitRec>& list);
    bool IsListedWaiting(const TScriptNode* node) const;

    // Live entries and stale ones; the top is always live.
    std::vector<TEntry, TChildAlignedAllocator<TEntry>> Heap_;
    std::size_t Pending_ = 0; // the live entries
    static std::size_t ChunkRecords(std::size_t chunk);
    std::vector<TEventRec*> Chunks_; // every record ever made
    std::size_t ChunkUsed_ = 0;      // the records made from the last chunk
    std::vector<TEventRec*> Spare_;
    std::uint64_t NextOrder_ = 0;
    TEventRec* Cursor_ = nullptr;
    TEventRec* Taken_ = nullptr; // taken out by BeginFirst, freed by RemoveFirst
    TEventRec* Executing_ = nullptr;
    std::deque<TWaitRec> Waiting_;  // front: the most recently queued
    std::deque<TWaitRec> Retrying_; // the list being retried
};

} // namespace kq
