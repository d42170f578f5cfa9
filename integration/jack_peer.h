// The test's own JACK client on the other end of the card's jacks: an output port that plays
// messages into the program's MIDI IN at chosen moments, and an input port that collects what
// comes out of its MIDI OUT with each event's frame time; a second input takes the
// metronome's clicks.
#pragma once
#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vantor::testing {

struct PeerEvent {
    std::int64_t frame = 0;  // the server's frame time of the event
    std::vector<std::uint8_t> bytes;
    bool click = false;  // came in on the metronome input, not the MIDI input
};

class JackPeer {
public:
    // Opens client `name` with ports "out", "in" and "click" on the current server.
    explicit JackPeer(const std::string& name);
    ~JackPeer();
    JackPeer(const JackPeer&) = delete;
    JackPeer& operator=(const JackPeer&) = delete;

    [[nodiscard]] bool up() const { return client_ != nullptr; }
    // The JACK status bits of the last failed open, for the test's message.
    [[nodiscard]] int open_status() const { return status_; }
    [[nodiscard]] std::string out_name() const { return name_ + ":out"; }
    [[nodiscard]] std::string in_name() const { return name_ + ":in"; }
    [[nodiscard]] std::string click_name() const { return name_ + ":click"; }
    // Plays one message at the start of the next period; returns the frame time it goes at.
    std::int64_t send(const std::vector<std::uint8_t>& message);
    // Plays all of them in the same period, back to back; the frame time they go at.
    std::int64_t send_burst(const std::vector<std::vector<std::uint8_t>>& messages);
    [[nodiscard]] std::vector<PeerEvent> received();
    [[nodiscard]] std::int64_t frames_now() const;
    // Waits until port `from` is connected to port `to` (full names), asking through this
    // client: opening a client of its own for the question can time out on a loaded server.
    bool wait_until_connected(const std::string& from, const std::string& to, int timeoutMs) const;
    // The wall-clock time (microseconds, JACK's clock) at which that frame was due, as the
    // server gave it for the frame's period while that period ran. The dummy driver's frames
    // keep only roughly to the wall clock (a period it wakes late for is not made up: the
    // frames fall behind for good), and the program times its MIDI by the wall clock, so
    // spacings are compared in these. Asking the server afterwards would map an old frame
    // through today's estimate, which a late period has moved.
    [[nodiscard]] std::int64_t usecs_of(std::int64_t frame) const;
    [[nodiscard]] std::uint32_t sample_rate() const { return sampleRate_; }
    // How many times the server has said it missed a period since this client started. In
    // a missed period a client may not run, and the events it would have passed on are lost
    // to it alone: two clients then disagree about what was played.
    [[nodiscard]] int xruns() const { return xruns_.load(); }
    // Periods the server ran without this client since it started (its frame times jump):
    // whatever was played to it in them never reached it.
    [[nodiscard]] int periods_skipped() const;
    // The frames of those periods, as [first, end) pairs.
    [[nodiscard]] std::vector<std::pair<std::int64_t, std::int64_t>> frames_skipped() const;

private:
    static int process(jack_nframes_t frames, void* self);
    static int xrun(void* self);
    int on_process(jack_nframes_t frames);

    std::string name_;
    jack_client_t* client_ = nullptr;
    int status_ = 0;
    jack_port_t* out_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* click_ = nullptr;
    std::uint32_t sampleRate_ = 48000;
    std::atomic<int> xruns_{0};
    mutable std::mutex mutex_;  // the process thread and the test share the lists below
    std::vector<std::vector<std::uint8_t>> outgoing_;
    std::vector<std::int64_t> sentFrames_;
    std::vector<PeerEvent> incoming_;
    struct Period {
        std::int64_t frame = 0;  // its first frame
        std::int64_t frames = 0;
        std::int64_t usecs = 0;  // when it started and when the next one does
        std::int64_t nextUsecs = 0;
    };
    std::vector<Period> periods_;  // every period since the client started, in order
};

// Says, when it goes, how many periods the server missed while it was there, and how many the
// peer was left out of: a test's figures are read with it in the log (a missed period can move
// or lose a client's events).
class MissedPeriods {
public:
    explicit MissedPeriods(const JackPeer& peer)
        : peer_(peer), before_(peer.xruns()), skippedBefore_(peer.periods_skipped()) {}
    ~MissedPeriods();
    MissedPeriods(const MissedPeriods&) = delete;
    MissedPeriods& operator=(const MissedPeriods&) = delete;
    // The periods the server missed or left the peer out of since this was made.
    [[nodiscard]] int so_far() const {
        return peer_.xruns() - before_ + peer_.periods_skipped() - skippedBefore_;
    }

private:
    const JackPeer& peer_;
    int before_;
    int skippedBefore_;
};

// A test's real-time figures hold only for a take in which the server ran every period: in a
// missed one a client may not run, and what it would have passed on is moved or lost (a loaded
// host without real-time scheduling misses dozens). Runs `take` up to `attempts` times, until
// one in which the server missed none; `take` measures without judging what the periods move
// and returns MissedPeriods::so_far() from its measuring, or 0 to stop (it failed). Each take
// that does not count is said on stdout. The last is kept whatever happened in it, so a host
// that always misses periods still has its figures judged. Returns the number of the take kept.
int take_until_no_period_missed(int attempts, const std::function<int()>& take);

}  // namespace vantor::testing
