/*
 * Runs one JACK client from two sides. The test's thread queues messages and reads results; JACK's
 * process callback moves queued messages to the output port, collects both inputs and records each
 * period's frames and clock times. They meet in the lists under mutex_. A message leaves the front
 * of outgoing_ as its frame time joins the end of sentFrames_, which is how a sender finds its
 * own. The period records later turn frames into microseconds and show where the client was left
 * out.
 */
#include "jack_peer.h"

#include <jack/midiport.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <thread>

namespace vantor::testing {

JackPeer::JackPeer(const std::string& name) : name_(name) {
    // A server that has just come up, with other tests' servers starting beside it, can
    // refuse the first clients for a moment.
    jack_status_t status{};
    for (int attempt = 0; attempt < 20 && client_ == nullptr; ++attempt) {
        // With JackNoStartServer a missing server is a failed open; the library does not start one
        // itself.
        client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
        if (client_ == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (client_ == nullptr) {
        status_ = static_cast<int>(status);
        return;
    }
    sampleRate_ = jack_get_sample_rate(client_);
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    click_ = jack_port_register(client_, "click", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    // JACK can call on_process as soon as the client is active, and it uses the ports unchecked,
    // so ports and callbacks come before jack_activate. A failure here leaves client_ null but
    // status_ at 0.
    if (out_ == nullptr || in_ == nullptr || click_ == nullptr ||
        jack_set_process_callback(client_, &JackPeer::process, this) != 0 ||
        jack_set_xrun_callback(client_, &JackPeer::xrun, this) != 0 ||
        jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

JackPeer::~JackPeer() {
    if (client_ != nullptr) {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
}

int JackPeer::process(jack_nframes_t frames, void* self) {
    return static_cast<JackPeer*>(self)->on_process(frames);
}

int JackPeer::xrun(void* self) {
    static_cast<JackPeer*>(self)->xruns_.fetch_add(1);
    return 0;
}

int JackPeer::on_process(jack_nframes_t frames) {
    const std::int64_t periodStart = jack_last_frame_time(client_);
    void* outBuffer = jack_port_get_buffer(out_, frames);
    void* inBuffer = jack_port_get_buffer(in_, frames);
    jack_midi_clear_buffer(outBuffer);
    jack_nframes_t cycleFrame = 0;
    jack_time_t cycleUs = 0, nextUs = 0;
    float periodUs = 0;
    if (jack_get_cycle_times(client_, &cycleFrame, &cycleUs, &nextUs, &periodUs) != 0) {
        cycleUs = jack_frames_to_time(client_, static_cast<jack_nframes_t>(periodStart));
        nextUs = jack_frames_to_time(client_, static_cast<jack_nframes_t>(periodStart + frames));
    }
    // Held to the end of the callback, so a reader sees a period together with its sends and
    // events.
    std::lock_guard lock(mutex_);
    periods_.push_back({periodStart, frames, static_cast<std::int64_t>(cycleUs),
                        static_cast<std::int64_t>(nextUs)});
    // A period's MIDI buffer holds only so many events; what does not fit goes in the next.
    std::size_t written = 0;
    while (written < outgoing_.size()) {
        const auto& message = outgoing_[written];
        // Offset 0 puts a message on the period's first frame, hence periodStart as its stamp. A
        // refused write ends the loop rather than skipping the message, which keeps the order.
        if (jack_midi_event_write(outBuffer, 0, message.data(), message.size()) != 0) break;
        sentFrames_.push_back(periodStart);
        ++written;
    }
    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + static_cast<std::ptrdiff_t>(written));
    // The MIDI input is read before the clicks, so incoming_ is not sorted by frame across the
    // two: in a period starting at 6400, a click at offset 3 and a note at offset 40 are stored as
    // 6440, then 6403.
    for (const bool click : {false, true}) {
        void* buffer = click ? jack_port_get_buffer(click_, frames) : inBuffer;
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event{};
            if (jack_midi_event_get(&event, buffer, i) != 0) continue;
            // The bytes are copied because JACK's port buffer is valid only during this callback.
            incoming_.push_back({periodStart + event.time,
                                 std::vector<std::uint8_t>(event.buffer, event.buffer + event.size),
                                 click});
        }
    }
    return 0;
}

std::int64_t JackPeer::send(const std::vector<std::uint8_t>& message) {
    return send_burst({message});
}

std::int64_t JackPeer::send_burst(const std::vector<std::vector<std::uint8_t>>& messages) {
    if (messages.empty()) return -1;
    std::size_t last = 0;
    {
        std::lock_guard lock(mutex_);
        outgoing_.insert(outgoing_.end(), messages.begin(), messages.end());
        // Index the last new message will have in sentFrames_. With 5 sent, 2 waiting and 3 added
        // it is 5 + 5 - 1 = 9. Both sizes are read under the lock that covers the insertion, as
        // the process thread moves messages from one list to the other.
        last = sentFrames_.size() + outgoing_.size() - 1;
    }
    // The process thread stamps them when they go; a period is a few milliseconds.
    for (int waited = 0; waited < 2000; ++waited) {
        {
            std::lock_guard lock(mutex_);
            if (sentFrames_.size() > last) return sentFrames_[last];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Only the waiting ends here: unsent messages stay queued and can still go in a later period.
    return -1;
}

std::vector<PeerEvent> JackPeer::received() {
    std::lock_guard lock(mutex_);
    return incoming_;
}

std::int64_t JackPeer::usecs_of(std::int64_t frame) const {
    if (client_ == nullptr) return 0;
    {
        std::lock_guard lock(mutex_);
        // Periods are appended in frame order, so the one before the first that starts after
        // `frame` is the only one that can hold it. A frame in a gap between periods fails the
        // next check and gets the estimate.
        const auto after =
            std::upper_bound(periods_.begin(), periods_.end(), frame,
                             [](std::int64_t f, const Period& period) { return f < period.frame; });
        if (after != periods_.begin()) {
            const Period& period = *std::prev(after);
            if (frame < period.frame + period.frames) {
                // Interpolates within the period: 64 frames from 6400, lasting 1333 microseconds,
                // put frame 6432 at 32 * 1333 / 64 = 666 after the start.
                return period.usecs + (frame - period.frame) * (period.nextUsecs - period.usecs) /
                                          std::max<std::int64_t>(period.frames, 1);
            }
        }
    }
    // A frame from before this client ran, or one still to come: the server's estimate.
    return static_cast<std::int64_t>(
        jack_frames_to_time(client_, static_cast<jack_nframes_t>(frame)));
}

std::vector<std::pair<std::int64_t, std::int64_t>> JackPeer::frames_skipped() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::int64_t, std::int64_t>> skipped;
    for (std::size_t i = 1; i < periods_.size(); ++i) {
        const std::int64_t end = periods_[i - 1].frame + periods_[i - 1].frames;
        if (periods_[i].frame > end) skipped.emplace_back(end, periods_[i].frame);
    }
    return skipped;
}

int JackPeer::periods_skipped() const {
    int periods = 0;
    // Needs an open client. Gaps are counted in periods of the current buffer size, rounded up:
    // with 64 frames, a gap of 100 counts as (100 + 63) / 64 = 2.
    const std::int64_t frames = std::max<std::int64_t>(jack_get_buffer_size(client_), 1);
    for (const auto& [first, end] : frames_skipped())
        periods += static_cast<int>((end - first + frames - 1) / frames);
    return periods;
}

bool JackPeer::wait_until_connected(const std::string& from, const std::string& to,
                                    int timeoutMs) const {
    if (client_ == nullptr) return false;
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        // Looked up afresh each round, since the port may not be registered yet.
        jack_port_t* port = jack_port_by_name(client_, from.c_str());
        if (port != nullptr && jack_port_connected_to(port, to.c_str()) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::int64_t JackPeer::frames_now() const {
    return client_ != nullptr ? jack_frame_time(client_) : 0;
}

MissedPeriods::~MissedPeriods() {
    if (const int missed = peer_.xruns() - before_; missed > 0)
        std::printf("the JACK server missed %d periods during the test\n", missed);
    if (const int skipped = peer_.periods_skipped() - skippedBefore_; skipped > 0)
        std::printf("the test's JACK client was left out of %d periods\n", skipped);
}

// `take` runs at least once, even when `attempts` is zero or less. With three attempts, takes that
// miss 4, 2 and 0 periods return 3, and so would 4, 2 and 1.
int take_until_no_period_missed(int attempts, const std::function<int()>& take) {
    for (int attempt = 1;; ++attempt) {
        const int missed = take();
        if (missed == 0) return attempt;
        const bool last = attempt >= attempts;
        std::printf("take %d of %d: the JACK server missed %d periods or left the test's client "
                    "out of them while it measured; %s\n",
                    attempt, attempts, missed,
                    last ? "the last take counts all the same" : "it does not count, taking again");
        std::fflush(stdout);
        if (last) return attempt;
    }
}

}  // namespace vantor::testing
