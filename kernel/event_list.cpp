/*
 * Keeps the timed events of atoms in running order and the script statements that wait to be tried
 * again. Each pending event sits in the ordered Pending_ and, if it has an atom, in that atom's
 * linked list, so Insert and Unlink must keep both in step. BeginFirst moves the first event out
 * to Taken_, where it lives until RemoveFirst. Waiting statements go from AddWaiting through
 * BeginRetry to NextWaiting, and a node is given back only when neither queue holds it.
 */
#include "kernel/event_list.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "kernel/atom.h"
#include "kernel/lang_texts.h"
#include "kernel/script_node.h"
#include "kernel/services/trace.h"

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
    // The largest double has 309 digits before the point; sign, point and two decimals still fit.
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

} // namespace

// Earlier time first, then higher priority, then the record inserted last. Order_ differs for each
// insertion, so no two records compare equal. These three fields must not change while a record is
// in Pending_, or lookups would miss it.
bool TEventHandler::TEventOrder::operator()(const TEventRec* a, const TEventRec* b) const {
    if (a->Time != b->Time) return a->Time < b->Time;
    if (a->Priority != b->Priority) return a->Priority > b->Priority;
    return a->Order_ > b->Order_;
}

TEventHandler::~TEventHandler() {
    Clear();
    // Clear leaves the taken event alone, so it is freed here.
    delete Taken_;
}

// A repeated insertion gives the record a new Order_, which puts it ahead of its equals. The
// cursor moves to it, and it becomes the head of its atom's list.
void TEventHandler::Insert(TEventRec* record) {
    record->Order_ = ++NextOrder_;
    Pending_.insert(record);
    Cursor_ = record;
    if (record->Atom == nullptr) return;
    TEventRec*& head = ByAtom_[record->Atom];
    record->AtomPrev_ = nullptr;
    record->AtomNext_ = head;
    if (head != nullptr) head->AtomPrev_ = record;
    head = record;
}

// Takes the record out without freeing it; the caller owns it afterwards. Must run before the time
// or priority changes, because erase finds the record by them.
void TEventHandler::Unlink(TEventRec* record) {
    Pending_.erase(record);
    if (Cursor_ == record) Cursor_ = nullptr;
    if (record->Atom == nullptr) return;
    if (record->AtomNext_ != nullptr) record->AtomNext_->AtomPrev_ = record->AtomPrev_;
    if (record->AtomPrev_ != nullptr) {
        record->AtomPrev_->AtomNext_ = record->AtomNext_;
    } else if (record->AtomNext_ != nullptr) {
        ByAtom_[record->Atom] = record->AtomNext_;
    } else {
        // The last record takes the map entry with it, so no list head is left for an atom without
        // events.
        ByAtom_.erase(record->Atom);
    }
    record->AtomPrev_ = nullptr;
    record->AtomNext_ = nullptr;
}

void TEventHandler::Free(TEventRec* record) {
    Unlink(record);
    delete record;
}

void TEventHandler::AddEvent(TAtom* atom, std::int32_t code, double time, std::int32_t priority,
                             TAtom* involved) {
    auto* record = new TEventRec;
    record->Time = time;
    record->EventCode = code;
    record->Priority = priority;
    record->Atom = atom;
    record->Involved = TAtomRef(involved);
    // Lets RemoveEventsOfAtom skip the lookup for atoms that never had an event; removing the
    // events does not reset it.
    if (atom != nullptr) atom->HasEvents = true;
    Insert(record);
}

TEventRec* TEventHandler::BeginFirst(double& time) {
    if (Pending_.empty()) return nullptr;
    TEventRec* record = *Pending_.begin();
    // The event leaves the pending set before it runs, so clearing or removing events meanwhile
    // cannot free it.
    Unlink(record);
    delete Taken_; // a previous event whose RemoveFirst never came
    Taken_ = record;
    Executing_ = record;
    // The caller gets the real time before the record's own is overwritten, which is allowed only
    // now that it is unlinked.
    time = record->Time;
    record->Time = -1;
    return record;
}

void TEventHandler::RemoveFirst() {
    // Compared before the delete, so Executing_ does not point to a freed record. A different
    // record set by ExchangeExecuting stays.
    if (Executing_ == Taken_) Executing_ = nullptr;
    delete Taken_;
    Taken_ = nullptr;
    Cursor_ = Pending_.empty() ? nullptr : *Pending_.begin();
}

// Returns the former record so that a nested run can put it back. Executing_ does not own what it
// points to.
TEventRec* TEventHandler::ExchangeExecuting(TEventRec* record) {
    TEventRec* previous = Executing_;
    Executing_ = record;
    return previous;
}

TEventRec* TEventHandler::RemoveAtCursor() {
    if (Cursor_ == nullptr) return nullptr;
    // The successor is looked up first, because Free erases the record and resets the cursor.
    auto next = std::next(Pending_.find(Cursor_));
    TEventRec* following = next == Pending_.end() ? nullptr : *next;
    Free(Cursor_);
    Cursor_ = following;
    return following;
}

// Code 0 removes all pending events of the atom. The event taken by BeginFirst is not in the list
// and stays.
void TEventHandler::RemoveEventsOfAtom(const TAtom* atom, std::int32_t code) {
    if (atom == nullptr || !atom->HasEvents || Pending_.empty()) return;
    auto found = ByAtom_.find(atom);
    TEventRec* record = found == ByAtom_.end() ? nullptr : found->second;
    while (record != nullptr) {
        // Read before Free, which deletes the record.
        TEventRec* next = record->AtomNext_;
        if (code == 0 || record->EventCode == code) Free(record);
        record = next;
    }
}

void TEventHandler::DelayEvents(const TAtom* atom, double delta, double clock) {
    if (delta == 0 || Pending_.empty()) return;
    std::vector<TEventRec*> events = SortedEventsOf(atom);
    // Later: from the last event to the first; earlier: from the first to the last. Each one is added
    // again, so among equal times and priorities the moved events stand first.
    if (delta > 0) std::reverse(events.begin(), events.end());
    for (TEventRec* record : events) {
        Unlink(record);
        // An event moved earlier stops at the clock: time 4 with delta -3 and clock 2 becomes 2,
        // not 1.
        record->Time = delta > 0 ? record->Time + delta : std::max(record->Time + delta, clock);
        Insert(record);
    }
}

void TEventHandler::ShiftTimes(double delta) {
    // The shift may turn nearly equal times into equal ones: the order is built again.
    std::vector<TEventRec*> events(Pending_.begin(), Pending_.end());
    // Emptied before the times change, since they are sort keys. Order_ is kept, so ties still
    // resolve by insertion; cursor and atom lists stay valid because the records are the same.
    Pending_.clear();
    for (TEventRec* record : events) {
        record->Time -= delta;
        Pending_.insert(record);
    }
}

void TEventHandler::Clear() {
    while (!Pending_.empty())
        Free(*Pending_.begin());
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
    // Emptied first so that IsWaiting below sees only the other queue. Sorting and unique then
    // give each node back once.
    list.clear();
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    for (TScriptNode* node : nodes)
        if (!IsWaiting(node)) ReleaseWaitingNode(node);
}

void TEventHandler::AddWaiting(TScriptNode* node, TAtom* atom) {
    Waiting_.push_front(TWaitRec{node, TAtomRef(atom)});
}

bool TEventHandler::IsWaiting(const TScriptNode* node) const {
    auto holds = [node](const TWaitRec& record) { return record.Node == node; };
    return std::any_of(Waiting_.begin(), Waiting_.end(), holds) ||
           std::any_of(Retrying_.begin(), Retrying_.end(), holds);
}

// Appends behind retries left over from before. Statements that wait again during the pass land in
// Waiting_, so they are not tried twice in it. As AddWaiting pushes to the front, the latest wait
// is tried first.
void TEventHandler::BeginRetry() {
    Retrying_.insert(Retrying_.end(), Waiting_.begin(), Waiting_.end());
    Waiting_.clear();
}

bool TEventHandler::NextWaiting(TScriptNode*& node, TAtom*& atom) {
    while (!Retrying_.empty()) {
        const TWaitRec record = Retrying_.front();
        Retrying_.pop_front();
        // The atom is gone, so the statement is dropped, but its node may still wait for another
        // atom.
        if (record.Atom.Expired()) {
            if (!IsWaiting(record.Node)) ReleaseWaitingNode(record.Node);
            continue;
        }
        // The record is already out of the queue, and the node keeps its in-use mark for the
        // caller.
        node = record.Node;
        atom = record.Atom.Get();
        return true;
    }
    return false;
}

std::vector<TEventRec*> TEventHandler::SortedEventsOf(const TAtom* atom) const {
    std::vector<TEventRec*> events;
    auto found = ByAtom_.find(atom);
    if (found == ByAtom_.end()) return events;
    for (TEventRec* record = found->second; record != nullptr; record = record->AtomNext_)
        events.push_back(record);
    std::sort(events.begin(), events.end(), TEventOrder{});
    return events;
}

std::vector<const TEventRec*> TEventHandler::EventsOfAtom(const TAtom* atom) const {
    const std::vector<TEventRec*> events = SortedEventsOf(atom);
    return {events.begin(), events.end()};
}

void TEventHandler::ListEvents() const {
    for (auto it = Pending_.rbegin(); it != Pending_.rend(); ++it)
        AddTraceLine(EventLine(**it), false);
    if (Taken_ != nullptr) AddTraceLine(EventLine(*Taken_), false);
}

void TEventHandler::ForgetAtom(const TAtom& atom) {
    RemoveEventsOfAtom(&atom, 0);
    // Records being executed cannot be freed here, so they only lose their atom.
    for (TEventRec* record : {Taken_, Executing_}) {
        if (record != nullptr && record->Atom == &atom) record->Atom = nullptr;
    }
}

} // namespace kq
