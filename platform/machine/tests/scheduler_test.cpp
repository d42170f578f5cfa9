/*
 * Drives a Scheduler by hand through run_due and checks firing order, re-arming from inside a
 * callback, cancelling, destroying an armed timer, and the time seen during an event.
 */
#include <gtest/gtest.h>

#include <vector>

#include "machine/scheduler.h"

using namespace vantor;

TEST(SchedulerTest, FiresInTimeOrderWithDueTimeAndRearms) {
    Scheduler s;
    std::vector<std::pair<char, Nanos>> fired;
    Timer a(s, [&](Nanos due) { fired.push_back({'a', due}); });
    Timer b(s, [&](Nanos due) {
        fired.push_back({'b', due});
        if (due < 30) b.arm(due + 10);  // periodic from its due time, not from `now`
    });
    a.arm(25);
    b.arm(10);
    EXPECT_EQ(s.next_due(), 10);
    s.run_due(35);
    // b re-arms at 10 for 20 and at 20 for 30, then stops because 30 < 30 is false; a's 25 falls
    // in between.
    const std::vector<std::pair<char, Nanos>> expect{{'b', 10}, {'b', 20}, {'a', 25}, {'b', 30}};
    EXPECT_EQ(fired, expect);
    EXPECT_EQ(s.next_due(), NEVER);
    EXPECT_EQ(s.now(), 35);
}

TEST(SchedulerTest, CancelledAndDestroyedTimersDoNotFire) {
    Scheduler s;
    int count = 0;
    Timer a(s, [&](Nanos) { ++count; });
    a.arm(5);
    a.cancel();
    {
        // The block's end destroys b while it is still armed for 5.
        Timer b(s, [&](Nanos) { ++count; });
        b.arm(5);
    }
    s.run_due(100);
    EXPECT_EQ(count, 0);
}

TEST(SchedulerTest, NowDuringAnEventIsItsDueTime) {
    Scheduler s;
    Nanos seen = -1;
    Timer a(s, [&](Nanos) { seen = s.now(); });
    a.arm(42);
    s.run_due(100);
    EXPECT_EQ(seen, 42);
}
