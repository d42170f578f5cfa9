// The built-in synthesizer over JACK, as a user without a sound module hears it: midimon
// echoes what a JACK client plays into its MIDI IN, the synthesizer renders the echo into our
// two audio ports, and a JACK client records them. Connecting a MIDI reader to our MIDI OUT
// silences it within a period; disconnecting brings it back.
#include <gtest/gtest.h>

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "jack_peer.h"
#include "midi/testing/jack_rig.h"
#include "program_env.h"
#include "pty_program.h"
#include "synth/synth_settings.h"
#include "synth/testing/listening.h"

using namespace vantor::testing;
using namespace std::chrono_literals;

namespace {

// Records the two audio inputs it is connected to, each period at the place its frame time says
// (a period the server skipped stays silence, so later samples keep their frames).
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
        samples_.assign(static_cast<std::size_t>(rate_) * 30, 0.0F);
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
        const std::size_t end = end_.load(std::memory_order_acquire);
        firstFrame = firstFrame_.load(std::memory_order_acquire);
        return {samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(end)};
    }
    std::int64_t frames_now() const { return jack_frame_time(client_); }
    jack_nframes_t period() const { return jack_get_buffer_size(client_); }

private:
    static int process(jack_nframes_t frames, void* self) {
        auto* me = static_cast<AudioCatcher*>(self);
        const auto* l = static_cast<const float*>(jack_port_get_buffer(me->left_, frames));
        const auto* r = static_cast<const float*>(jack_port_get_buffer(me->right_, frames));
        const std::int64_t frame = jack_last_frame_time(me->client_);
        if (me->firstFrame_.load(std::memory_order_relaxed) < 0)
            me->firstFrame_.store(frame, std::memory_order_release);
        const std::int64_t at = frame - me->firstFrame_.load(std::memory_order_relaxed);
        if (at < 0 || static_cast<std::size_t>(at) + frames > me->samples_.size()) return 0;
        for (jack_nframes_t i = 0; i < frames; ++i)
            me->samples_[static_cast<std::size_t>(at) + i] = l[i] + r[i];
        me->end_.store(static_cast<std::size_t>(at) + frames, std::memory_order_release);
        return 0;
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* left_ = nullptr;
    jack_port_t* right_ = nullptr;
    double rate_ = 48000;
    std::vector<float> samples_;  // written by the process thread only up to end_
    std::atomic<std::size_t> end_{0};
    std::atomic<std::int64_t> firstFrame_{-1};
};

}  // namespace

TEST(SynthOverJack, OurAudioPortsCarryTheNotesAndAListenerOnMidiOutSilencesThem) {
    JackServer server(64, true);  // real-time where the host grants it, as users run JACK for music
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
    const MissedPeriods missed(peer);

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

    // An organ note held; a MIDI reader connects to our MIDI OUT while it sounds: our ports carry
    // silence from the period after the one in flight when the connection was made (the server
    // changes its graph between periods, and a period may already be under way).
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
    EXPECT_LE(lastSound, connectedAt + 2 * period)
        << "samples after the connection: " << lastSound - connectedAt;
    // A note played while the reader listens is its to play, not ours.
    peer.send({0x90, 72, 100});
    std::this_thread::sleep_for(200ms);
    peer.send({0x80, 72, 0});
    peer.send({0x80, 69, 0});
    std::this_thread::sleep_for(200ms);
    heard = ears.samples(first);
    for (std::size_t i = static_cast<std::size_t>(connectedAt + 2 * period); i < heard.size(); ++i)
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

// With the synthesizer on for good (VANTOR_SYNTH=on), a MIDI reader can listen to MIDI OUT while
// we record our audio ports: every note is heard at its pitch from the frame the reader got its
// Note On (our MIDI OUT and our audio keep the same constant delay), and stops with its Note Off.
TEST(SynthOverJack, EachNoteSoundsWithItsMidiOutEventAtItsPitchAndStopsWithItsNoteOff) {
    JackServer server(64, true);  // real-time where the host grants it, as users run JACK for music
    ASSERT_TRUE(server.up()) << server.why();
    JackPeer peer("vantor-peer");
    ASSERT_TRUE(peer.up()) << "JACK status " << peer.open_status();
    AudioCatcher ears;
    ASSERT_TRUE(ears.up());
    TempFolder folder("synth");
    auto env = jack_program_env(peer);
    env["VANTOR_SYNTH"] = "on";
    PtyProgram midimon(program_path("midimon"), {}, env, folder.path());
    ASSERT_TRUE(midimon.started());
    ASSERT_TRUE(midimon.wait_for("Hit any key to view MIDI IN", 10s)) << midimon.output();
    ASSERT_TRUE(peer.wait_until_connected(peer.out_name(), "VANTOR:VANTOR MIDI IN", 5000));
    ASSERT_TRUE(peer.wait_until_connected("VANTOR:VANTOR MIDI OUT", peer.in_name(), 5000));
    ASSERT_TRUE(wait_for_jack_port("VANTOR:VANTOR synth left"));
    ASSERT_TRUE(ears.connect("VANTOR:VANTOR synth left", "vantor-ears:left"));
    ASSERT_TRUE(ears.connect("VANTOR:VANTOR synth right", "vantor-ears:right"));
    midimon.type(" ");
    std::this_thread::sleep_for(300ms);
    const MissedPeriods missed(peer);

    const int keys[] = {57, 64, 69, 76};  // A3, E4, A4, E5: one piano note each
    const std::string soundFont = vantor::choose_sound_font("");
    for (const int key : keys) {
        peer.send({0x90, static_cast<std::uint8_t>(key), 100});
        std::this_thread::sleep_for(250ms);
        peer.send({0x80, static_cast<std::uint8_t>(key), 0});
        std::this_thread::sleep_for(450ms);
    }
    std::int64_t first = 0;
    const std::vector<float> heard = ears.samples(first);
    const double rate = ears.rate();
    const auto ms = [&](double m) { return static_cast<std::int64_t>(m * rate / 1000); };
    std::vector<PeerEvent> out = peer.received();
    int checked = 0;
    for (const int key : keys) {
        SCOPED_TRACE("key " + std::to_string(key));
        std::int64_t on = -1, off = -1;
        for (const PeerEvent& e : out) {
            if (e.bytes.size() == 3 && e.bytes[1] == key && e.bytes[0] == 0x90)
                on = e.frame - first;
            if (e.bytes.size() == 3 && e.bytes[1] == key && e.bytes[0] == 0x80)
                off = e.frame - first;
        }
        ASSERT_GT(on, 0);
        ASSERT_GT(off, on);
        const double f0 = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        // At its pitch: the strongest frequency within two semitones is within one.
        double peakHz = 0, peak = 0;
        for (double hz = f0 / std::pow(2.0, 2 / 12.0); hz <= f0 * std::pow(2.0, 2 / 12.0);
             hz += 1) {
            const double p = power_at(heard, rate, hz, on + ms(30), on + ms(230));
            if (p > peak) peak = p, peakHz = hz;
        }
        EXPECT_LE(std::abs(12 * std::log2(peakHz / f0)), 1.0) << peakHz;
        // From its MIDI OUT event: nothing of it before, and it starts where the synthesizer's
        // own rendering of the note from silence starts (the sample's own lead-in), within 5 ms.
        const double early = power_at(heard, rate, f0, on + ms(10), on + ms(30));
        EXPECT_LT(power_at(heard, rate, f0, on - ms(100), on - ms(5)), 0.01 * early);
        const long reference = reference_onset(soundFont, rate, key);
        ASSERT_GE(reference, 0);
        const double late = (onset_near(heard, rate, f0, on) - on - reference) * 1000.0 / rate;
        EXPECT_GE(late, -1.0);
        EXPECT_LE(late, 5.0);
        // With its Note Off: 4 dB down within 50 ms, 30 dB after the piano's release.
        const double before = power_at(heard, rate, f0, off - ms(30), off);
        EXPECT_LT(power_at(heard, rate, f0, off + ms(50), off + ms(80)), 0.4 * before);
        EXPECT_LT(power_at(heard, rate, f0, off + ms(400), off + ms(430)), 0.001 * before);
        ++checked;
    }
    EXPECT_EQ(checked, 4);
    midimon.type(" ");
    EXPECT_GE(midimon.wait_exit(5s), 0);
}
