// Tells a program that only polls from one that works, the way a HLT would: a program that
// asks the same question again and again (is a key waiting? what is the tick count?) while
// nothing else happens, not a port access, not an interrupt, not any other platform call, is
// waiting for the answer to change, and the machine may move its clock to the next moment that
// could change it instead of paying for every poll.
//
// Only looks at the keyboard and the tick count count as polling. A loop counting reads of a
// status port as its time-out does a port access every turn, which is activity, so it keeps
// its length in machine time call by call. A loop that counts key polls as its time-out (the
// diagnostics wait 257 of them for a byte to come back) keeps its length as long as it counts
// fewer than POLLS_BEFORE_IDLE.
#pragma once
#include <array>
#include <cstdint>

#include "pc/time.h"

namespace vantor {

class IdleDetector {
public:
    // Polls in a row, with nothing else happening, after which a loop counts as idle: above
    // the longest count of key polls any program of the suite uses as a time-out.
    static constexpr int POLLS_BEFORE_IDLE = 320;

    enum class Look : std::uint8_t {
        keyboard,
        ticks
    };

    // Anything but a poll that found nothing: a platform call, an interrupt, a changed answer.
    void activity() { ++activity_; }
    // A device or script event ran. It changes nothing a program can see unless it interrupts
    // (which is activity), so the loop stays idle; only the poll that took it does not jump,
    // so that whatever the program does right after that poll happens at its own time.
    void event_ran() { eventRan_ = true; }

    // A poll of `look` found nothing new at machine time `now`. When the loop has been idle
    // long enough, returns the machine time one turn of it takes (the time between this poll
    // and the one before it); 0 while it is not idle. `samePeriod`: the turns must also have
    // taken equal time (virtual time, where a jump must land exactly where polling would).
    Nanos looked(Look look, Nanos now, bool samePeriod) {
        Site& site = sites_[static_cast<std::size_t>(look)];
        const Nanos period = now - site.at;
        if (site.activity != activity_ || period <= 0) {
            site.streak = 0;
            site.period = -1;
        } else if (samePeriod && period != site.period) {
            site.streak = 1;  // a turn of a steady loop, but the first one of this length
            site.period = period;
        } else {
            ++site.streak;
            site.period = period;
        }
        site.at = now;
        site.activity = activity_;
        const bool afterEvent = eventRan_;
        eventRan_ = false;
        return site.streak >= POLLS_BEFORE_IDLE && !afterEvent ? site.period : 0;
    }

    // The clock moved by `by` as if the idle loop had gone on turning meanwhile.
    void skipped(Nanos by);

private:
    struct Site {
        Nanos at = 0;                // the last poll that found nothing
        Nanos period = -1;           // the time between the last two of them
        std::uint64_t activity = 0;  // activity_ at that poll
        int streak = 0;              // polls in a row with nothing in between
    };
    std::array<Site, 2> sites_{};
    std::uint64_t activity_ = 1;  // no site starts out as quiet
    bool eventRan_ = false;
};

}  // namespace vantor
