/*
 * Tests the ground layer: signals and their tokens, observable values, the main queue on virtual
 * time, seeded randomness, number text and path names. The signal tests change the slot list, or
 * destroy the signal itself, while an emit is running, since slots may do that. The queue tests
 * advance time by hand, so no test waits and the order of callbacks is exact. The last two go
 * through accepted and refused inputs in tables.
 */
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Numbers.h"
#include "kit/core/Random.h"
#include "kit/core/SafePath.h"
#include "kit/core/Signal.h"
#include "kit/core/ViewState.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

using namespace px;

TEST(Signal, TokenDisconnectsWhenDestroyed) {
    Signal<int> s;
    int sum = 0;
    {
        auto c = s.connect([&](int v) { sum += v; });
        s.emit(2);
    }
    s.emit(5);
    EXPECT_EQ(sum, 2);
    EXPECT_EQ(s.size(), 0u);
}

TEST(Signal, SlotRemovedDuringEmitIsNotCalled) {
    Signal<> s;
    // Declared before the first slot, which captures it by reference and drops it in mid-emit,
    // when the second slot is next in line.
    Connection second;
    int calls = 0;
    auto first = s.connect([&] { second.reset(); });
    second = s.connect([&] { ++calls; });
    s.emit();
    EXPECT_EQ(calls, 0);
}

TEST(Signal, AnEmitCallsTheSlotsOfItsStartInOrderForFewAndManySlots) {
    for (int count : {3, 8, 9, 20}) {
        Signal<int> s;
        std::vector<Connection> tokens;
        // Sized up front so that tokens.back() is the last slot's token whatever the count.
        tokens.resize(std::size_t(count));
        std::vector<int> called;
        Connection added;
        for (int i = 0; i < count; ++i)
            tokens[std::size_t(i)] = s.connect([&, i](int v) {
                // Encodes slot and argument in one number: slot 2 called with 1 records 201.
                called.push_back(i * 100 + v);
                if (i == 0 && v == 1) {
                    tokens.back().reset(); // removed while the emit runs: not called
                    added = s.connect([&](int w) { called.push_back(-w); }); // called from the next emit
                }
            });
        s.emit(1);
        // With 3 slots this is {1, 101}: slot 2 lost its token during the emit, and the slot added
        // meanwhile must not show up as -1.
        std::vector<int> expected;
        for (int i = 0; i + 1 < count; ++i)
            expected.push_back(i * 100 + 1);
        EXPECT_EQ(called, expected) << count << " slots";
        called.clear();
        s.emit(2);
        // The added slot was connected last, so it also runs last: with 3 slots the second emit
        // records 2, 102, -2.
        EXPECT_EQ(called.back(), -2) << count << " slots";
    }
}

TEST(Signal, SlotThatDestroysTheSignalEndsTheEmitSafely) {
    // A view that closes itself when its model announces a change takes the signal with it.
    auto owner = std::make_unique<Signal<>>();
    Connection first, second;
    int laterCalls = 0;
    // The slot drops its own token first and still uses its captures afterwards, so the emit has
    // to keep the running callable alive until it returns. After that the emit may not touch the
    // signal, which is gone.
    first = owner->connect([&] {
        first.reset();
        second.reset();
        owner.reset();
    });
    second = owner->connect([&] { ++laterCalls; });
    owner->emit();
    EXPECT_FALSE(owner);
    EXPECT_EQ(laterCalls, 0);
}

TEST(Signal, TokenOutlivingTheSignalIsHarmless) {
    Connection c;
    {
        Signal<> s;
        c = s.connect([] {});
        EXPECT_EQ(s.size(), 1u);
    }
    // A new signal, likely where the old one was, with a slot under the same number: the old
    // token must neither reach into the freed signal nor disconnect this slot.
    Signal<> other;
    int calls = 0;
    auto kept = other.connect([&] { ++calls; });
    c.reset();
    c.reset(); // twice: the second does nothing
    other.emit();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(other.size(), 1u);
}

TEST(ViewState, EveryWriteAnnounces) {
    ViewState<bool> v(false);
    int n = 0;
    auto c = v.changed.connect([&] { ++n; });
    v.set(true);
    // Writing the value it already holds counts as a write too; listeners cannot take an
    // announcement as proof of a change.
    v.set(true);
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(v.value());
}

TEST(VirtualMainQueue, RunsTimersInDueOrderAndMovesTheClock) {
    FakeMediaClock clock(0);
    VirtualMainQueue q(&clock);
    std::vector<std::string> log;
    q.after(0.5, [&] { log.push_back("b@" + num::format(clock.now())); });
    q.post([&] { log.push_back("a"); });
    // Ticks at 0.2 and would tick again at 0.4, but the timer at 0.3 cancels it, so the log holds
    // a single "t".
    auto id = q.every(0.2, [&] { log.push_back("t"); });
    q.after(0.3, [&] { q.cancel(id); });
    q.advance(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "t", "b@0.5"}));
    EXPECT_DOUBLE_EQ(q.now(), 1.0);
    EXPECT_DOUBLE_EQ(clock.now(), 1.0);
}

TEST(VirtualMainQueue, WorkPostedWhileRunningRunsInTheSameAdvance) {
    VirtualMainQueue q;
    int n = 0;
    // The inner post arrives while the queue is being drained. A drain that took only the work
    // present at its start would leave n at 0.
    q.post([&] { q.post([&] { ++n; }); });
    q.runPending();
    EXPECT_EQ(n, 1);
}

TEST(VirtualMainQueue, TimesThatAreNoNumbersCountAsNoTime) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    VirtualMainQueue q;
    std::vector<std::string> log;
    q.after(0.002, [&] { log.push_back("later"); });
    // NaN compares false with everything, so taken as a due time it would upset the ordering of
    // timers. It counts as zero delay, which puts "now" ahead of the timer at 0.002.
    q.after(nan, [&] { log.push_back("now"); });
    int ticks = 0;
    auto id = q.every(nan, [&] { ++ticks; });
    // A repeating timer with no interval is due again at once, yet this call must return. Only a
    // tick count above zero is required, not an exact number.
    q.advance(0.001);
    q.cancel(id);
    // Moves time by nothing, so the clock ends at 0.001 + 0.002 = 0.003.
    q.advance(nan);
    q.advance(0.002);
    EXPECT_EQ(log, (std::vector<std::string>{"now", "later"}));
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(q.pendingCount(), 0u);
    EXPECT_DOUBLE_EQ(q.now(), 0.003);
}

TEST(Random, ClosedIntervalAndSeeding) {
    Random r(7);
    EXPECT_EQ(r.rnd(2, 2), 2);
    for (int i = 0; i < 1000; ++i) {
        double v = r.rnd(-1, 3);
        EXPECT_GE(v, -1);
        EXPECT_LE(v, 3);
    }
    Random a(42), b(42);
    EXPECT_EQ(a.rnd(0, 100), b.rnd(0, 100));
    // Both generators have made one draw by now, so they stand at the same point of the same
    // sequence.
    EXPECT_EQ(a.uuid(), b.uuid());
    EXPECT_EQ(a.uuid().size(), 36u);
}

TEST(Numbers, IgnoreTheProcessLocale) {
    // A German locale makes printf and strtod use a comma; our text must not change. Without
    // the locale this half would run under "C" and pass whatever the code does, so a machine
    // without it fails here (scripts/deps generates it).
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        // Copied because the next setlocale call may overwrite the string that old points to.
        std::string saved = old ? old : "C";
        // The locale belongs to the whole process. A destructor restores it even when an ASSERT
        // below leaves the test early.
        struct Restore {
            std::string locale;
            ~Restore() { std::setlocale(LC_ALL, locale.c_str()); }
        } restore{saved};
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
            << "no German locale on this machine: run scripts/deps";
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.1f", 1.5);
        ASSERT_STREQ(printed, "1,5") << "the locale must give printf a decimal comma";
        EXPECT_EQ(num::format(1.5), "1.5");
        // 0.25 is exact in binary and lies halfway between 0.2 and 0.3; the tie goes to the even
        // digit.
        EXPECT_EQ(num::fixed(0.25, 1), "0.2");
        EXPECT_EQ(num::parseDouble("0.9"), 0.9);
        EXPECT_EQ(num::parseDouble("0,9"), std::nullopt);
    }

    // The whole text has to be a number: one plus sign may lead, but leading blanks, a comma and
    // hex are refused.
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"3", 3.0},
                 {"-2.5", -2.5},
                 {"+1", 1.0},
                 {"+-1", std::nullopt},
                 {"+", std::nullopt},
                 {"", std::nullopt},
                 {" 1", std::nullopt},
                 {"1,5", std::nullopt},
                 {"0x10", std::nullopt},
                 {"1e3", 1000.0},
                 {"abc", std::nullopt}};
    for (auto& c : cases)
        EXPECT_EQ(num::parseDouble(c.text), c.value) << c.text;
    EXPECT_EQ(num::parseInt("12"), 12);
    EXPECT_FALSE(num::parseInt("12.0"));
    EXPECT_EQ(num::parseInt("+7"), 7);
    EXPECT_FALSE(num::parseInt("+-7"));
}

TEST(SafePath, OnlyPlainNamesBecomeComponents) {
    // Dots and hyphens are fine inside a name but not at its start, letters outside ASCII are
    // refused, and 64 characters is the longest length accepted.
    struct Case {
        std::string s;
        bool ok;
    } cases[] = {{"nelo", true},
                 {"cat-1a2b3c4d", true},
                 {"a.b_c-d", true},
                 {"", false},
                 {"../etc", false},
                 {".hidden", false},
                 {"a/b", false},
                 {"-x", false},
                 {"..", false},
                 {"ä", false},
                 {std::string(64, 'a'), true},
                 {std::string(65, 'a'), false}};
    for (auto& c : cases)
        EXPECT_EQ(isSafeComponent(c.s), c.ok) << c.s;
    EXPECT_EQ(joinUnder("/root/Sprites", "nelo"), std::filesystem::path("/root/Sprites/nelo"));
    // A refused name gives no path at all, so callers must test the result before using it.
    EXPECT_FALSE(joinUnder("/root/Sprites", "../x"));
}
