// The card's clock and what runs from it: playback of the track data, the record counter and
// its marks, clock to host, the metronome, MIDI clock out, and the start/stop commands.
#include <algorithm>

#include "mpu401/card_internal.h"

namespace vantor::mpu {

namespace {

// Elapsed clocks of a track waiting on a slow host are capped: far beyond any timing byte,
// and never near overflow.
constexpr int ELAPSED_CAP = 1 << 20;

bool clock_wanted(const CardState& s) {
    return s.playing || s.recording == Recording::on || s.settings.clockToHost || s.bareRun;
}

// One step of the relative tempo towards its target, at a beat.
void step_relative_tempo(Settings& k) {
    if (k.relativeTempo == k.relativeTarget) return;
    if (k.graduation == 0) {
        k.relativeTempo = k.relativeTarget;
    } else if (k.relativeTempo < k.relativeTarget) {
        k.relativeTempo = std::min(k.relativeTarget, k.relativeTempo + k.graduation);
    } else {
        k.relativeTempo = std::max(k.relativeTarget, k.relativeTempo - k.graduation);
    }
}

bool sends_midi_clock(const CardState& s) {
    return s.settings.clockSource == ClockSource::internal && !s.settings.noRealTime &&
           (s.playing || s.recording == Recording::on);
}

int midi_clock_length(const Settings& k) { return std::max(1, k.timebase / 24); }

void click(CardState& s, bool firstBeat, Output& out) {
    out.clicks.push_back(s.settings.metronomeAccent && firstBeat);
    s.positionClicked = true;
}

// What happens at the clock's position without advancing it: at a start (clock 0) and at
// the start point of MIDI sync. After a Continue the position's click and MIDI clock were
// already given before the stop; only the tracks are served.
void clock_point(CardState& s, bool continuing, Output& out) {
    if (!continuing) {
        // A MIDI Start that restarts a running clock on a beat it has just clicked (the take
        // after the count-down) clicks that beat once.
        if (s.pos.beatClock == 0 && s.settings.metronome && !s.positionClicked)
            click(s, s.pos.beatInMeasure == 0, out);
        if (s.pos.midiClockPhase == 0 && sends_midi_clock(s)) out.midi.push_back(MIDI_CLOCK);
    }
    service_tracks(s, out);
}

void begin_take(CardState& s) {
    s.recording = Recording::on;
    s.recordCounter = 0;
    s.lastHostStatus = 0;
}

void check_all_end(CardState& s, Output& out) {
    for (const Track& t : s.tracks)
        if (t.active) return;
    if (s.conductor.active) return;
    if (s.allEndSent) return;
    s.allEndSent = true;
    to_host(out, {MSG_ALL_END});
}

Track& track_at(CardState& s, int index) {
    return index == CONDUCTOR ? s.conductor : s.tracks[static_cast<std::size_t>(index)];
}

void fire(CardState& s, int index, Output& out) {
    Track& t = track_at(s, index);
    // The next item counts from when this one was due, so a late answer does not push the
    // rest of the track late.
    t.elapsed -= t.item.delay;
    t.inHand = false;
    switch (t.item.kind) {
    case TrackItem::Kind::message:
        play_message(s, t.item.message.data(), t.item.length, out, index);
        t.needRequest = true;
        break;
    case TrackItem::Kind::overflow:
    case TrackItem::Kind::nop:
    case TrackItem::Kind::measureEnd: t.needRequest = true; break;
    case TrackItem::Kind::command:
        t.needRequest = true;
        run_conductor_command(s, t.item.message[0], t.item.message[1], out);
        break;
    case TrackItem::Kind::dataEnd:
        t.active = false;
        t.needRequest = false;
        check_all_end(s, out);
        break;
    }
}

void issue_request(CardState& s, Output& out) {
    if (s.outstanding >= 0) return;  // one request at a time
    // The conductor first: a tempo change due at a clock comes before that clock's notes.
    if (s.conductor.active && s.conductor.needRequest) {
        s.conductor.needRequest = false;
        s.outstanding = CONDUCTOR;
        out.host.push_back(HostByte{MSG_CONDUCTOR_REQUEST, false,
                                    Expect{Expect::Kind::conductorAnswer, 0, CONDUCTOR}});
        return;
    }
    for (int i = 0; i < TRACKS; ++i) {
        Track& t = s.tracks[static_cast<std::size_t>(i)];
        if (!t.active || !t.needRequest) continue;
        t.needRequest = false;
        s.outstanding = i;
        out.host.push_back(HostByte{static_cast<std::uint8_t>(MSG_TRACK_REQUEST + i), false,
                                    Expect{Expect::Kind::trackAnswer, 0, i}});
        return;
    }
}

void start_clock(CardState& s, bool continuing, Output& out) {
    s.clockRunning = true;
    s.clockRestart = true;
    if (!continuing) {
        s.pos = Positions{};
        s.stopModeCounter = 0;
    }
    switch (s.settings.clockSource) {
    case ClockSource::internal:
        s.syncWaitingFirst = false;
        clock_point(s, continuing, out);
        break;
    case ClockSource::midi:
        // Under MIDI sync the first timing clock after a Start is the start point; after a
        // Continue every clock advances.
        s.syncWaitingFirst = !continuing;
        break;
    case ClockSource::fsk: break;  // no tape input on this machine: the clock never moves
    }
}

}  // namespace

int clocks_per_beat(const Settings& k) {
    const int beat = k.midiClocksPerBeat == 0 ? 256 : k.midiClocksPerBeat;
    return std::max(1, beat * k.timebase / 24);
}

std::int64_t clock_rate_denominator(const Settings& k) {
    const int relative = std::max(1, k.relativeTempo);  // 0 would stop time altogether
    return static_cast<std::int64_t>(k.tempo) * relative * k.timebase;
}

bool sync_driven(const CardState& s) {
    return s.playing || s.recording == Recording::on || s.outsideStarted;
}

void play_message(CardState& s, const std::uint8_t* m, int length, Output& out, int track) {
    out.midi.insert(out.midi.end(), m, m + length);
    const std::uint8_t kind = m[0] & 0xF0;
    if ((kind == 0x90 || kind == 0x80) && length == 3) {
        const std::size_t channel = m[0] & 0x0F;
        const std::size_t note = m[1] & 0x7F;
        const bool on = kind == 0x90 && m[2] != 0;
        s.playMap[channel].set(note, on);
        // A Note Off ends the note on the synthesizer whoever turned it on.
        if (on && track >= 0 && track < TRACKS)
            s.tracks[static_cast<std::size_t>(track)].sounding[channel].set(note);
        if (!on)
            for (Track& t : s.tracks) t.sounding[channel].reset(note);
    }
}

void notes_off(CardState& s, Output& out) {
    for (int ch = 0; ch < 16; ++ch) {
        auto& notes = s.playMap[static_cast<std::size_t>(ch)];
        if (s.settings.noAllNotesOff) {
            for (int n = 0; n < 128; ++n)
                if (notes.test(static_cast<std::size_t>(n)))
                    to_midi(out, {static_cast<std::uint8_t>(0x80 | ch),
                                  static_cast<std::uint8_t>(n), 0});
        } else {
            to_midi(out, {static_cast<std::uint8_t>(0xB0 | ch), CONTROLLER_ALL_NOTES_OFF, 0});
        }
        notes.reset();
    }
    for (Track& t : s.tracks) t.sounding = {};
}

void change_active_tracks(CardState& s, std::uint8_t mask, Output& out) {
    const std::uint8_t old = s.activeMask;
    s.activeMask = mask;
    if (!s.playing) {
        reset_tracks(s, mask);
        return;
    }
    for (int i = 0; i < TRACKS; ++i) {
        const bool was = (old >> i) & 1;
        const bool now = (mask >> i) & 1;
        Track& t = s.tracks[static_cast<std::size_t>(i)];
        if (was && !now) {
            // Its notes end here, unless a track that stays holds the same note.
            for (std::size_t ch = 0; ch < 16; ++ch) {
                for (std::size_t n = 0; n < 128; ++n) {
                    if (!t.sounding[ch].test(n)) continue;
                    bool held = false;
                    for (int k = 0; k < TRACKS; ++k)
                        held = held || (k != i && ((mask >> k) & 1) &&
                                        s.tracks[static_cast<std::size_t>(k)].sounding[ch].test(n));
                    if (held) continue;
                    to_midi(out, {static_cast<std::uint8_t>(0x80 | ch),
                                  static_cast<std::uint8_t>(n), 0});
                    s.playMap[ch].reset(n);
                }
            }
            // A request it has out is still answered by the host, and frees the card's one
            // request slot when it is (hand_in drops the item).
            t = Track{};
        } else if (!was && now) {
            t = Track{};
            t.active = true;
            t.needRequest = true;
            s.allEndSent = false;
        }
    }
    if (mask != 0) check_all_end(s, out);
    service_tracks(s, out);
}

void set_relative_tempo(CardState& s, int target) {
    s.settings.relativeTarget = target;
    if (s.settings.graduation == 0) s.settings.relativeTempo = target;
}

void set_graduation(CardState& s, int graduation) {
    s.settings.graduation = graduation;
    if (graduation == 0) s.settings.relativeTempo = s.settings.relativeTarget;
}

void reset_tracks(CardState& s, std::uint8_t mask) {
    for (int i = 0; i < TRACKS; ++i) {
        Track fresh;
        fresh.active = (mask >> i) & 1;
        fresh.needRequest = fresh.active;
        s.tracks[static_cast<std::size_t>(i)] = fresh;
    }
    reset_conductor(s);
    s.outstanding = -1;
    s.allEndSent = false;
}

void reset_conductor(CardState& s) {
    Track fresh;
    fresh.active = s.settings.conductor;
    fresh.needRequest = fresh.active;
    s.conductor = fresh;
    if (s.outstanding == CONDUCTOR) s.outstanding = -1;
}

void service_tracks(CardState& s, Output& out) {
    if (!s.playing) return;
    // Items play only from a clock position: not before the start point under MIDI sync, and
    // never on a clock that does not move. Requests may go out ahead of it.
    const bool atPosition =
        s.clockRunning && !s.syncWaitingFirst && s.settings.clockSource != ClockSource::fsk;
    if (atPosition) {
        const Track& c = s.conductor;
        if (c.active && c.inHand && c.elapsed >= c.item.delay) fire(s, CONDUCTOR, out);
    }
    for (int i = 0; i < TRACKS && atPosition && s.playing; ++i) {
        const Track& t = s.tracks[static_cast<std::size_t>(i)];
        if (t.active && t.inHand && t.elapsed >= t.item.delay) fire(s, i, out);
    }
    if (s.playing) issue_request(s, out);
}

void update_clock(CardState& s, bool continuing, Output& out) {
    const bool want = clock_wanted(s);
    if (want && !s.clockRunning) start_clock(s, continuing, out);
    if (!want && s.clockRunning) {
        s.clockRunning = false;
        s.syncWaitingFirst = false;
        s.positionClicked = false;
    }
}

void start_stop(CardState& s, int realTime, int play, int record, bool sendRealTime, Output& out) {
    if (sendRealTime && !s.settings.noRealTime) {
        static constexpr std::uint8_t BYTES[] = {0, MIDI_STOP, MIDI_START, MIDI_CONTINUE};
        if (realTime != RT_NONE) out.midi.push_back(BYTES[realTime]);
    }
    if (record == RUN_STOP) {
        if (s.recording == Recording::on)
            to_host(out, {static_cast<std::uint8_t>(s.recordCounter), MARK_DATA_END});
        s.recording = Recording::off;
    }
    if (play == RUN_STOP && s.playing) {
        s.playing = false;
        notes_off(s, out);
    }
    const bool starting = realTime == RT_START || realTime == RT_CONTINUE;
    if (realTime == RT_STOP) {
        s.saved = s.pos;
        s.bareRun = false;
        s.outsideStarted = false;
    } else if (starting) {
        // Only a start of the MIDI field alone keeps the clock on by itself.
        if (play == RUN_NONE && record == RUN_NONE) s.bareRun = true;
        // An outside Start or Continue (real-time affection) lets the outside clocks drive.
        if (!sendRealTime) s.outsideStarted = true;
        if (realTime == RT_CONTINUE) s.pos = s.saved;
    }
    if (play == RUN_START) s.playing = true;
    if (record == RUN_START && s.recording == Recording::off) s.recording = Recording::standby;
    if (starting && s.recording == Recording::standby) begin_take(s);
    if ((play == RUN_STOP || record == RUN_STOP) && !s.playing && s.recording != Recording::on) {
        s.bareRun = false;
        s.outsideStarted = false;
    }

    if (realTime == RT_START && s.clockRunning) {
        // A MIDI Start is a new time origin even for a clock that was already running.
        s.clockRunning = false;
    }
    update_clock(s, realTime == RT_CONTINUE, out);
    service_tracks(s, out);
}

void card_clock_tick(CardState& s, Output& out) {
    if (!s.clockRunning) return;
    const Settings& k = s.settings;
    Positions& p = s.pos;
    s.positionClicked = false;
    bool beat = false;
    bool measure = false;
    if (++p.beatClock >= clocks_per_beat(k)) {
        p.beatClock = 0;
        beat = true;
        if (++p.beatInMeasure >= std::max(1, static_cast<int>(k.beatsPerMeasure))) {
            p.beatInMeasure = 0;
            measure = true;
        }
    }
    if (s.recording == Recording::on) {
        // After an overflow or a mark the host's parser has no status in hand: the next
        // message carries its own.
        if (++s.recordCounter >= OVERFLOW_CLOCKS) {
            to_host(out, {MSG_OVERFLOW});
            s.recordCounter = 0;
            s.lastHostStatus = 0;
        }
        if (measure && k.measureEnd) {
            to_host(out, {static_cast<std::uint8_t>(s.recordCounter), MARK_MEASURE_END});
            s.recordCounter = 0;
            s.lastHostStatus = 0;
        }
    }
    if (beat) step_relative_tempo(s.settings);
    if (s.stopModeCounter < MAX_TIMING) ++s.stopModeCounter;
    if (s.playing) {
        for (Track& t : s.tracks)
            if (t.active && t.elapsed < ELAPSED_CAP) ++t.elapsed;
        if (s.conductor.active && s.conductor.elapsed < ELAPSED_CAP) ++s.conductor.elapsed;
    }

    // 0xE7 counts quarter clocks; 0 is taken as 256 (an 8-bit count that wrapped).
    const int rate = k.clockToHostRate == 0 ? 256 : k.clockToHostRate;
    p.clockToHostAcc += 4;
    if (p.clockToHostAcc >= rate) {
        p.clockToHostAcc = (p.clockToHostAcc - rate) % rate;
        if (k.clockToHost) to_host(out, {MSG_CLOCK_TO_HOST});
    }
    if (++p.midiClockPhase >= midi_clock_length(k)) {
        p.midiClockPhase = 0;
        if (sends_midi_clock(s)) out.midi.push_back(MIDI_CLOCK);
    }
    if (beat && k.metronome) click(s, measure, out);
    service_tracks(s, out);
}

void card_sync_start(CardState& s, Output& out) {
    if (!s.clockRunning) return;
    s.syncWaitingFirst = false;
    clock_point(s, false, out);
}

}  // namespace vantor::mpu
