// The built-in synthesizer over JACK, as a user without a sound module hears it: midimon
// echoes what a JACK client plays into its MIDI IN, the synthesizer renders the echo into our
// two audio ports, and a JACK client records them. Connecting a MIDI reader to our MIDI OUT
// silences it within a period; disconnecting brings it back.
#include <gtest/gtest.h>

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

#include "jack_peer.h"
#include "midi/testing/jack_rig.h"
#include "program_env.h"
#include "pty_program.h"

using namespace vantor::testing;
using namespace std::chrono_literals;

namespace {

// Records the two audio inputs it is connected to, with the frame time of the first sample.
class AudioCatcher {
public:
    AudioCatcher() {
        jack_status_t status{};
        client_ = jack_client_open("vantor-ears", JackNoStartServer, &status);
        if (!client_) return;
        left_ = jack_port_register(client_, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        right_ = jack_port_register(client_, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &AudioCatcher::process, this);
        rate_ = jack_get_sample_rate(client_);
        samples_.reserve(static_cast<std::size_t>(rate_) * 30);
        jack_activate(client_);
    }
    ~AudioCatcher() {
        if (client_) {
            jack_deactivate(client_);
            jack_client_close(client_);
        }
    }
    bool up() const { return client_ && left_ && right_; }
    bool connect(const char* from, const char* to) { return jack_connect(client_, from, to) == 0; }
    bool disconnect(const char* from, const char* to) {
        return jack_disconnect(client_, from, to) == 0;
    }
    double rate() const { return rate_; }
    // The mixed samples recorded so far and the frame time of the first.
    std::vector<float> samples(std::int64_t& firstFrame) {
        std::lock_guard lock(mutex_);
        firstFrame = firstFrame_;
        return samples_;
    }
    std::int64_t frames_now() const { return jack_frame_time(client_); }
    jack_nframes_t period() const { return jack_get_buffer_size(client_); }

private:
    static int process(jack_nframes_t frames, void* self) {
        auto* me = static_cast<AudioCatcher*>(self);
        const auto* l = static_cast<const float*>(jack_port_get_buffer(me->left_, frames));
        const auto* r = static_cast<const float*>(jack_port_get_buffer(me->right_, frames));
        std::unique_lock lock(me->mutex_, std::try_to_lock);
        if (!lock) return 0;
        if (me->samples_.empty()) me->firstFrame_ = jack_last_frame_time(me->client_);
        for (jack_nframes_t i = 0; i < frames && me->samples_.size() < me->samples_.capacity(); ++i)
            me->samples_.push_back(l[i] + r[i]);
        return 0;
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* left_ = nullptr;
    jack_port_t* right_ = nullptr;
    double rate_ = 48000;
    std::mutex mutex_;
    std::vector<float> samples_;
    std::int64_t firstFrame_ = 0;
};

double power_at(const std::vector<float>& x, double rate, double hz, std::int64_t from,
                std::int64_t to) {
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, static_cast<std::int64_t>(x.size()));
    if (to <= from) return 0;
    const double c = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double s1 = 0, s2 = 0;
    for (std::int64_t i = from; i < to; ++i) {
        const double s = x[static_cast<std::size_t>(i)] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double n = static_cast<double>(to - from);
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / (n * n);
}

}  // namespace

TEST(SynthOverJack, OurAudioPortsCarryTheNotesAndAListenerOnMidiOutSilencesThem) {
    JackServer server(64);
    ASSERT_TRUE(server.up()) << server.why();
    JackPeer peer("vantor-peer");
    ASSERT_TRUE(peer.up()) << "JACK status " << peer.open_status();
    AudioCatcher ears;
    ASSERT_TRUE(ears.up());
    TempFolder folder("synth");

    auto env = jack_program_env(peer);
    env.erase("VANTOR_MIDI_OUT");  // nothing listens to MIDI OUT: the synthesizer sounds
    env["VANTOR_SYNTH"] = "auto";
    PtyProgram midimon(program_path("midimon"), {}, env, folder.path());
    ASSERT_TRUE(midimon.started());
    ASSERT_TRUE(midimon.wait_for("Hit any key to view MIDI IN", 10s)) << midimon.output();
    EXPECT_NE(midimon.output().find("synthesizer on while nothing listens to MIDI OUT"),
              std::string::npos)
        << midimon.output();
    ASSERT_TRUE(peer.wait_until_connected(peer.out_name(), "VANTOR:VANTOR MIDI IN", 5000));
    ASSERT_TRUE(wait_for_jack_port("VANTOR:VANTOR synth left"));
    ASSERT_TRUE(ears.connect("VANTOR:VANTOR synth left", "vantor-ears:left"));
    ASSERT_TRUE(ears.connect("VANTOR:VANTOR synth right", "vantor-ears:right"));
    midimon.type(" ");
    std::this_thread::sleep_for(300ms);

    const double rate = ears.rate();
    const double a4 = 440.0;
    // A note, heard; its start frame is where the peer played it plus our constant delay.
    const std::int64_t sentFrame = peer.send({0x90, 69, 100});
    std::this_thread::sleep_for(300ms);
    peer.send({0x80, 69, 0});
    std::this_thread::sleep_for(600ms);
    std::int64_t first = 0;
    std::vector<float> heard = ears.samples(first);
    const std::int64_t at = sentFrame - first;
    const double during = power_at(heard, rate, a4, at + static_cast<std::int64_t>(0.05 * rate),
                                   at + static_cast<std::int64_t>(0.25 * rate));
    const double beforeIt =
        power_at(heard, rate, a4, at - static_cast<std::int64_t>(0.2 * rate), at);
    EXPECT_GT(during, 1e-6);
    EXPECT_LT(beforeIt, 0.001 * during);

    // An organ note held; a MIDI reader connects to our MIDI OUT while it sounds: from the next
    // period on our ports carry silence.
    peer.send({0xC0, 19});
    std::this_thread::sleep_for(50ms);
    peer.send({0x90, 69, 100});
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(ears.connect("VANTOR:VANTOR MIDI OUT", peer.in_name().c_str()));
    const std::int64_t connectedFrame = ears.frames_now();
    std::this_thread::sleep_for(400ms);
    heard = ears.samples(first);
    const std::int64_t connectedAt = connectedFrame - first;
    const std::int64_t period = ears.period();
    EXPECT_GT(power_at(heard, rate, a4, connectedAt - static_cast<std::int64_t>(0.2 * rate),
                       connectedAt - 2 * period),
              1e-6);  // it was sounding
    std::int64_t lastSound = -1;
    for (std::int64_t i = connectedAt - 4 * period; i < static_cast<std::int64_t>(heard.size());
         ++i)
        if (heard[static_cast<std::size_t>(i)] != 0.0F) lastSound = i;
    EXPECT_LE(lastSound, connectedAt + period)
        << "samples after the connection: " << lastSound - connectedAt;
    // A note played while the reader listens is its to play, not ours.
    peer.send({0x90, 72, 100});
    std::this_thread::sleep_for(200ms);
    peer.send({0x80, 72, 0});
    peer.send({0x80, 69, 0});
    std::this_thread::sleep_for(200ms);
    heard = ears.samples(first);
    for (std::size_t i = static_cast<std::size_t>(connectedAt + period); i < heard.size(); ++i)
        ASSERT_EQ(heard[i], 0.0F) << "sound at " << i - static_cast<std::size_t>(connectedAt);

    // The reader goes: the next note is heard from us again.
    ASSERT_TRUE(ears.disconnect("VANTOR:VANTOR MIDI OUT", peer.in_name().c_str()));
    std::this_thread::sleep_for(100ms);
    const std::int64_t againFrame = peer.send({0x90, 69, 100});
    std::this_thread::sleep_for(300ms);
    peer.send({0x80, 69, 0});
    std::this_thread::sleep_for(100ms);
    heard = ears.samples(first);
    const std::int64_t again = againFrame - first;
    EXPECT_GT(power_at(heard, rate, a4, again + static_cast<std::int64_t>(0.05 * rate),
                       again + static_cast<std::int64_t>(0.25 * rate)),
              1e-6);
    midimon.type(" ");
    EXPECT_GE(midimon.wait_exit(5s), 0);
}
