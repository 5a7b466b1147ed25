/*
 * Drives the pending events and the waiting statements of TEventHandler and compares the order in
 * which they come out. An event enters with AddEvent; BeginFirst takes the first one out of the
 * pending events and makes it the executing one, and RemoveFirst ends it, so the two calls go in
 * pairs. Waiting statements come out in rounds: BeginRetry opens one, NextWaiting hands them over,
 * and AddWaiting puts a statement into the next round. The larger tests take their expected order
 * from a plain sort.
 */
#include "kernel/simulation/event_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/kernel/atoms/atom_test_fixture.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/trace.h"

namespace kq::testing {
namespace {

// Attaches the event list to the atom handler, through which disposing of an atom also reaches its
// records in the list. Events is a member of this class and is destroyed before the inherited
// Handler, so the destructor detaches it first; otherwise the handler would keep a pointer to a
// dead list.
class EventListTest : public AtomTreeFixture {
protected:
    EventListTest() { Handler.AttachEventList(&Events); }
    ~EventListTest() override { Handler.AttachEventList(nullptr); }

    // Fires every pending event in turn: "<atom>:<code>@<time>".
    std::vector<std::string> PopAll() {
        std::vector<std::string> fired;
        double time = 0;
        // Runs until BeginFirst finds nothing pending and returns null, so the list is empty
        // afterwards and a test can fill it again.
        while (TEventRec* event = Events.BeginFirst(time)) {
            // The time comes from BeginFirst, because the record's own Time reads -1 while it
            // executes. Each event needs an atom here, as its name is read, and fractions of the
            // time are cut off.
            fired.push_back(event->Atom->Name + ":" + std::to_string(event->EventCode) + "@" +
                            std::to_string(static_cast<int>(time)));
            Events.RemoveFirst();
        }
        return fired;
    }

    TEventHandler Events;
};

TEST_F(EventListTest, OrderIsTimeThenLargerPriorityThenNewest) {
    struct Insertion {
        TAtom* Atom;
        std::int32_t Code;
        double Time;
        std::int32_t Priority;
    };
    struct Case {
        const char* Title;
        std::vector<Insertion> Added;
        std::vector<std::string> Fired;
    };
    // In the last case four events share time 2. Priority 0 goes before -1, and within a priority
    // the later insertion wins: codes 4 and 2, then 5 and 1.
    const Case cases[] = {
        {"earlier time first, then the larger priority",
         {{A, 1, 5, 0}, {A, 2, 5, 2}, {A, 3, 3, 0}},
         {"A:3@3", "A:2@5", "A:1@5"}},
        {"equal time and priority: newest first",
         {{A, 1, 4, 1}, {B, 2, 4, 1}, {C, 3, 4, 1}},
         {"C:3@4", "B:2@4", "A:1@4"}},
        {"negative priorities and mixed ties",
         {{A, 1, 2, -1}, {B, 2, 2, 0}, {C, 3, 1, -5}, {A, 4, 2, 0}, {B, 5, 2, -1}, {C, 6, 0, 0}},
         {"C:6@0", "C:3@1", "A:4@2", "B:2@2", "B:5@2", "A:1@2"}},
    };
    for (const Case& c : cases) {
        for (const Insertion& e : c.Added)
            Events.AddEvent(e.Atom, e.Code, e.Time, e.Priority, nullptr);
        EXPECT_EQ(PopAll(), c.Fired) << c.Title;
    }
}

TEST_F(EventListTest, TheExecutingEventIsOutOfReachOfTheListOperations) {
    double time = 0;
    EXPECT_EQ(Events.BeginFirst(time), nullptr) << "nothing pending";
    EXPECT_FALSE(B->HasEvents);
    Events.AddEvent(B, 7, 2.5, 0, C);
    Events.AddEvent(B, 8, 4, 0, nullptr);
    EXPECT_TRUE(B->HasEvents);

    TEventRec* executing = Events.BeginFirst(time);
    EXPECT_EQ(time, 2.5);
    // The executing record no longer carries its time; -1 marks it as taken out of the pending
    // events.
    EXPECT_EQ(executing->Time, -1);
    EXPECT_EQ(executing->Involved.Get(), C);
    EXPECT_EQ(Events.Executing(), executing);
    EXPECT_EQ(Events.First()->EventCode, 8);

    // What the atom's own OnEvent may call.
    Events.DelayEvents(B, 10, 2.5);
    Events.RemoveEventsOfAtom(B, 0);
    Events.ShiftTimes(1);
    Events.Clear();
    // Event 8 is gone, while the executing record has survived the same calls. An OnEvent that
    // clears the list thus does not pull away the record it runs on.
    EXPECT_TRUE(Events.Empty());
    EXPECT_EQ(Events.Executing(), executing);
    EXPECT_EQ(executing->EventCode, 7);

    // A record on the stack takes the place of the executing one for a while. The former record
    // has to be put back before RemoveFirst, which ends whichever record is executing.
    TEventRec immediate;
    immediate.EventCode = 99;
    EXPECT_EQ(Events.ExchangeExecuting(&immediate), executing);
    EXPECT_EQ(Events.Executing()->EventCode, 99);
    Events.ExchangeExecuting(executing);

    Events.RemoveFirst();
    EXPECT_EQ(Events.Executing(), nullptr);
}

TEST_F(EventListTest, RemoveEventsOfAtomByCode) {
    Events.AddEvent(A, 1, 1, 0, nullptr);
    Events.AddEvent(B, 1, 2, 0, nullptr);
    Events.AddEvent(A, 2, 3, 0, nullptr);
    Events.AddEvent(A, 1, 4, 0, nullptr);
    Events.AddEvent(nullptr, 0, 5, 0, nullptr);
    // Code 1 takes two of the three events of A and leaves B's event with the same code alone, so
    // three of five remain.
    Events.RemoveEventsOfAtom(A, 1);
    Events.RemoveEventsOfAtom(C, 0);       // no events
    Events.RemoveEventsOfAtom(nullptr, 0); // nothing
    ASSERT_EQ(Events.Count(), 3u);
    // Code 0 stands for every code of the atom. What stays is B's event and the one without an
    // atom.
    Events.RemoveEventsOfAtom(A, 0);
    ASSERT_EQ(Events.Count(), 2u);
    EXPECT_EQ(Events.First()->Atom, B);
}

TEST_F(EventListTest, DelayEventsMovesOnlyThatAtomsEventsAndNeverBeforeTheClock) {
    Events.AddEvent(A, 1, 10, 0, nullptr);
    Events.AddEvent(B, 2, 4, 0, nullptr);
    Events.AddEvent(A, 3, 6, 0, nullptr);
    Events.AddEvent(A, 4, 6, 0, nullptr); // newer: before 3
    // The arguments are the atom, the shift and the clock. A's events go from 10 to 12 and from 6
    // to 8.
    Events.DelayEvents(A, 2, 0);
    EXPECT_EQ(PopAll(), (std::vector<std::string>{"B:2@4", "A:4@8", "A:3@8", "A:1@12"}))
        << "moved events keep their order among themselves";

    Events.AddEvent(B, 5, 3, 0, nullptr);
    Events.AddEvent(A, 6, 9, 0, nullptr);
    Events.AddEvent(C, 7, 2, 0, nullptr);
    // 9 - 100 lies before the clock, so the event stops at 3. A moved event counts as newly added,
    // which puts it before B's older event of the same time.
    Events.DelayEvents(A, -100, 3);
    EXPECT_EQ(PopAll(), (std::vector<std::string>{"C:7@2", "A:6@3", "B:5@3"}))
        << "moved to the clock, it stands before the events already there";

    Events.AddEvent(A, 8, 5, 0, nullptr);
    // A shift of 0 and an atom without events both change nothing.
    Events.DelayEvents(A, 0, 0);
    Events.DelayEvents(C, 5, 0);
    EXPECT_EQ(PopAll(), (std::vector<std::string>{"A:8@5"}));
}

// Removed and moved events leave their old places behind in bulk: the order and the count stay
// those of the pending events.
TEST_F(EventListTest, ManyRemovalsAndMovesKeepTheOrder) {
    constexpr int kEach = 150;
    for (int k = 1; k <= kEach; ++k) {
        Events.AddEvent(A, k, k, 0, nullptr);
        // The half steps put B's events between those of A, so the places left behind are mixed
        // all through the list.
        Events.AddEvent(B, k, k + 0.5, 0, nullptr);
    }
    Events.DelayEvents(A, 1000, 0);
    Events.RemoveEventsOfAtom(B, 0);
    ASSERT_EQ(Events.Count(), static_cast<std::size_t>(kEach));
    // First has to pass over what the moves and removals left behind and find A's event 1, now at
    // 1001.
    EXPECT_EQ(Events.First()->EventCode, 1);
    std::vector<std::string> expected;
    for (int k = 1; k <= kEach; ++k)
        expected.push_back("A:" + std::to_string(k) + "@" + std::to_string(k + 1000));
    EXPECT_EQ(PopAll(), expected);
    EXPECT_TRUE(Events.Empty());
}

// More events than the first chunks of records hold, in scrambled times with each time twice; a
// second wave reuses the records of the first.
TEST_F(EventListTest, ThousandsOfEventsFireInOrder) {
    constexpr int kCount = 5000;
    for (int wave = 0; wave < 2; ++wave) {
        std::vector<std::pair<int, int>> expected; // (time, -code): the newest first among equals
        for (int k = 1; k <= kCount; ++k) {
            // 7919 and 2500 share no factor, so the times come scrambled and each of the 2500
            // values turns up twice. Codes 1 and 2501 both get time 419, and 2501, the newer, has
            // to fire first.
            const int time = k * 7919 % (kCount / 2);
            Events.AddEvent(A, k, time, 0, nullptr);
            expected.emplace_back(time, -k);
        }
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> texts;
        for (const auto& [time, code] : expected)
            texts.push_back("A:" + std::to_string(-code) + "@" + std::to_string(time));
        EXPECT_EQ(PopAll(), texts);
    }
}

// A heap too large for the caches fetches entries and records ahead while it is sifted: it fires
// in order as well, with equal times among the events and new events added as others fire.
TEST_F(EventListTest, AHeapLargerThanTheCachesFiresInOrder) {
    constexpr int kCount = 40000;
    for (int k = 1; k <= kCount; ++k)
        Events.AddEvent(A, k, k * 7919 % (kCount / 2), 0, nullptr);
    std::vector<std::pair<double, int>> fired; // (time, code)
    double time = 0;
    while (TEventRec* event = Events.BeginFirst(time)) {
        fired.emplace_back(time, event->EventCode);
        // Copied out because the record must not be read any more once RemoveFirst has ended it.
        const int code = event->EventCode;
        Events.RemoveFirst();
        // Every tenth event of the first wave adds one later event.
        if (code <= kCount && code % 10 == 0) Events.AddEvent(A, kCount + code, time + code % 977, 0, nullptr);
    }
    // 40000 events of the first wave and 4000 added while they fired.
    ASSERT_EQ(fired.size(), static_cast<std::size_t>(kCount + kCount / 10));
    for (std::size_t k = 1; k < fired.size(); ++k) {
        // An event added on the way never lies before the clock, so the times may not fall
        // anywhere. The codes are compared within the first wave alone: there a larger code means
        // a later insertion, while the added events come in firing order.
        ASSERT_LE(fired[k - 1].first, fired[k].first) << "event " << k;
        // Among equal times the newest, the one added last, fires first.
        if (fired[k - 1].first == fired[k].first && fired[k - 1].second <= kCount && fired[k].second <= kCount) {
            ASSERT_GT(fired[k - 1].second, fired[k].second) << "event " << k;
        }
    }
}

// Many equal times and priorities, with removals, moves and firings in between, so that stale
// entries sit among live ones of the same time: the events fire exactly as a plain sort of the
// ordering rule (time, the larger priority, the newest) says.
TEST_F(EventListTest, EqualKeysAmongStaleEntriesFollowTheOrderingRule) {
    // The plain copy of a pending event that the list is checked against. Order grows with each
    // insertion or move, so the larger value is the newer event, and no two are equal.
    struct TPending {
        double Time;
        int Priority;
        long Order;
        int Code;
        TAtom* Atom;
    };
    auto firesFirst = [](const TPending& a, const TPending& b) {
        if (a.Time != b.Time) return a.Time < b.Time;
        if (a.Priority != b.Priority) return a.Priority > b.Priority;
        return a.Order > b.Order;
    };
    std::vector<TPending> model;
    long order = 0;
    // A fixed seed and a small generator of its own give the same steps on every run, so a failing
    // step number can be reproduced. The unsigned arithmetic may wrap.
    unsigned seed = 12345;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        // The high bits are used, as the low bits of such a generator repeat after a short period.
        return (seed >> 16) % range;
    };
    TAtom* atoms[] = {A, B, C};
    double clock = 0;
    for (int step = 0; step < 3000; ++step) {
        TAtom* atom = atoms[next(3)];
        // Seven of the ten values add an event, so the list grows while it is disturbed.
        switch (next(10)) {
        case 0: // remove one code of an atom
        {
            // Codes run from 1 to 4, since 0 would remove every event of the atom.
            const int code = static_cast<int>(next(4)) + 1;
            Events.RemoveEventsOfAtom(atom, code);
            std::erase_if(model, [&](const TPending& p) { return p.Atom == atom && p.Code == code; });
            break;
        }
        case 1: // move an atom's events, which then stand first among their equals
        {
            const double delta = static_cast<double>(next(5)) - 2;
            Events.DelayEvents(atom, delta, clock);
            // The list leaves events alone when the shift is 0, so they must not become newer here
            // either.
            if (delta == 0) break;
            std::vector<TPending*> own;
            for (TPending& p : model)
                if (p.Atom == atom) own.push_back(&p);
            std::sort(own.begin(), own.end(), [&](const TPending* a, const TPending* b) { return firesFirst(*a, *b); });
            // Each moved event gets a new, larger Order in turn, so the last one handled stands
            // first among equals. Take codes 1 and 2 at time 5 with equal priority, 2 being newer
            // and firing first. Moved later, 1 is renumbered before 2 and 2 still fires first;
            // moved earlier, 2 is renumbered before 1 and they change places.
            if (delta > 0) std::reverse(own.begin(), own.end());
            for (TPending* p : own) {
                p->Time = std::max(p->Time + delta, clock);
                p->Order = ++order;
            }
            break;
        }
        case 2: // fire the first event
        {
            if (model.empty()) break;
            const auto first = std::min_element(model.begin(), model.end(), firesFirst);
            double time = 0;
            const TEventRec* event = Events.BeginFirst(time);
            ASSERT_NE(event, nullptr);
            EXPECT_EQ(event->Atom, first->Atom) << step;
            EXPECT_EQ(event->EventCode, first->Code) << step;
            EXPECT_EQ(time, first->Time) << step;
            // Later events are added from this time on and moved events stop at it, so nothing is
            // put before the clock.
            clock = time;
            Events.RemoveFirst();
            model.erase(first);
            break;
        }
        default: {
            // Four possible times and two priorities make ties frequent, which is what the test
            // needs.
            const double time = clock + static_cast<double>(next(4));
            const int priority = static_cast<int>(next(2));
            const int code = static_cast<int>(next(4)) + 1;
            Events.AddEvent(atom, code, time, priority, nullptr);
            model.push_back({time, priority, ++order, code, atom});
        }
        }
    }
    std::sort(model.begin(), model.end(), firesFirst);
    std::vector<std::string> expected;
    for (const TPending& p : model)
        expected.push_back(p.Atom->Name + ":" + std::to_string(p.Code) + "@" + std::to_string(static_cast<int>(p.Time)));
    EXPECT_EQ(PopAll(), expected);
}

TEST_F(EventListTest, ShiftTimesKeepsDistancesToTheClock) {
    Events.AddEvent(A, 1, 12, 0, nullptr);
    Events.AddEvent(B, 2, 15, 0, nullptr);
    // The argument is subtracted: 12 becomes 2 and 15 becomes 5.
    Events.ShiftTimes(10);
    EXPECT_EQ(PopAll(), (std::vector<std::string>{"A:1@2", "B:2@5"}));
}

TEST_F(EventListTest, CursorIsTheNewestEventAndRemovalMovesItOn) {
    // With nothing in the list there is no event to remove and none to move on to.
    EXPECT_EQ(Events.RemoveAtCursor(), nullptr);
    Events.AddEvent(A, 1, 1, 0, nullptr);
    Events.AddEvent(B, 2, 3, 0, nullptr);
    Events.AddEvent(C, 3, 2, 0, nullptr);
    EXPECT_EQ(Events.Cursor()->EventCode, 3);
    // The next event is the one that follows in firing order, not in order of insertion: after C
    // at 2 comes B at 3. A at 1 lies before the cursor and is left.
    TEventRec* next = Events.RemoveAtCursor();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->EventCode, 2);
    EXPECT_EQ(Events.Cursor(), next);
    EXPECT_EQ(Events.RemoveAtCursor(), nullptr) << "the last event had none after it";
    EXPECT_EQ(PopAll(), (std::vector<std::string>{"A:1@1"}));
}

TEST_F(EventListTest, EveryRetryReversesTheStatementsThatKeepWaiting) {
    TScriptNode nodes[3];
    for (TScriptNode& node : nodes)
        Events.AddWaiting(&node, A);
    // The newest statement is retried first. Adding them again in the order 2, 1, 0 makes 0 the
    // newest, so the next round runs 0, 1, 2, and the one after that 2, 1, 0 again.
    std::vector<TScriptNode*> expected{&nodes[2], &nodes[1], &nodes[0]};
    for (int retry = 0; retry < 3; ++retry) {
        // Closes off the statements of this round. Those added again inside the loop wait for the
        // next one; otherwise the loop would never end.
        Events.BeginRetry();
        EXPECT_FALSE(Events.HasWaiting());
        std::vector<TScriptNode*> order;
        TScriptNode* node = nullptr;
        TAtom* atom = nullptr;
        while (Events.NextWaiting(node, atom)) {
            EXPECT_EQ(atom, A);
            order.push_back(node);
            Events.AddWaiting(node, atom); // still false: waits again
        }
        EXPECT_EQ(order, expected) << "retry " << retry;
        std::reverse(expected.begin(), expected.end());
    }
    Events.Clear();
    EXPECT_FALSE(Events.HasWaiting());
}

TEST_F(EventListTest, DroppedWaitingStatementsGiveTheirNodesBack) {
    auto* released = new TScriptNode; // its tree was freed while it waited
    // While a statement waits, its node may not be deleted. The second flag leaves that deletion
    // to the event list, which carries it out when the wait is dropped, the child node included.
    released->Flags = kNodeInUse | kNodeReleaseRequested;
    released->Params.push_back(new TScriptNode);
    TScriptNode kept;
    kept.Flags = kNodeInUse;
    Events.AddWaiting(released, nullptr);
    Events.AddWaiting(&kept, B);
    Events.Clear(); // frees `released` (checked by the sanitizer)
    // No release was requested for this one, so dropping the wait just clears its flag. It lives
    // on the stack and must not be deleted.
    EXPECT_EQ(kept.Flags, 0);

    TScriptNode global;
    Events.AddWaiting(&global, nullptr);
    Events.BeginRetry();
    TScriptNode* node = nullptr;
    // Starts as B, so that a null atom afterwards must have been written by NextWaiting.
    TAtom* atom = B;
    ASSERT_TRUE(Events.NextWaiting(node, atom)) << "WaitGlobal has no atom and still runs";
    EXPECT_EQ(node, &global);
    EXPECT_EQ(atom, nullptr);
}

// The Wait of code shared by several atoms (a class's code) waits once for each of them.
TEST_F(EventListTest, ANodeWaitingForSeveralAtomsIsGivenBackOnce) {
    auto* shared = new TScriptNode; // its tree was freed while it waited
    shared->Flags = kNodeInUse | kNodeReleaseRequested;
    Events.AddWaiting(shared, A1);
    Events.AddWaiting(shared, A2);
    Events.AddWaiting(shared, B);
    // The handler passes this on to the attached list. The node must survive it, because B still
    // waits on the same one.
    Handler.DisposeTree(A); // A1 and A2 go
    Events.BeginRetry();
    TScriptNode* node = nullptr;
    TAtom* atom = nullptr;
    ASSERT_TRUE(Events.NextWaiting(node, atom)) << "the records of A1 and A2 are dropped, B's stays";
    EXPECT_EQ(node, shared);
    EXPECT_EQ(atom, B);
    // NextWaiting took B's record out, so B is added again. With C there are then two records for
    // one node, and deleting it per record would free it twice.
    Events.AddWaiting(shared, B);
    Events.AddWaiting(shared, C);
    Events.Clear(); // frees `shared` once (checked by the sanitizer)
    EXPECT_FALSE(Events.HasWaiting());
}

TEST_F(EventListTest, ListEventsWritesTheLastEventFirst) {
    // The listing takes its words from the language catalogue, so the texts have to be loaded.
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
    std::vector<std::string> lines;
    const TraceSink previous = SetTraceSink([&](const std::string& text, bool isError) {
        EXPECT_FALSE(isError);
        lines.push_back(text);
    });
    // The double nearest to 1.005 lies just below it, so two decimals show 1.00.
    Events.AddEvent(B, 3, 1.005, 2, C);
    Events.AddEvent(nullptr, 0, 12.5, 0, nullptr);
    Events.AddEvent(A1, -4, 0.25, -1, nullptr);
    double time = 0;
    // Makes A1's event the executing one. It is still listed, at the end, with the time -1.00 it
    // carries while it executes.
    Events.BeginFirst(time);
    Events.ListEvents();
    Events.RemoveFirst();
    // The sink refers to the local lines, so the former one goes back before they are destroyed.
    SetTraceSink(previous);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Event  time: 12.50 code: 0 priority: 0 no atom",
                         "Event  time: 1.00 code: 3 priority: 2 atom: (5) B involved: (6) ",
                         "Event  time: -1.00 code: -4 priority: -1 atom: (3) A1",
                     }));
}

} // namespace
} // namespace kq::testing
