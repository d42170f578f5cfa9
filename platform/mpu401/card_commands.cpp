// Commands written to the command port, and the data bytes that follow 0xD0-0xDF and
// 0xE0-0xEF, in intelligent mode.
#include <algorithm>

#include "mpu401/card_internal.h"

namespace vantor::mpu {

namespace {

void ack(Output& out) { out.host.push_back(HostByte{MSG_ACK, true}); }

// What the next data-port writes are for, most recent last.
void expect(CardState& s, const Expect& e) {
    // Requests a host read and never answered (after a clear of the play counters, say) are
    // forgotten oldest first rather than kept for ever.
    constexpr std::size_t EXPECT_LIMIT = 16;
    if (s.expects.size() >= EXPECT_LIMIT) s.expects.erase(s.expects.begin());
    s.expects.push_back(e);
}

std::uint8_t play_counter(const CardState& s, int track) {
    const Track& t = s.tracks[static_cast<std::size_t>(track)];
    if (!t.active || !t.inHand) return 0;
    return static_cast<std::uint8_t>(std::clamp(t.item.delay - t.elapsed, 0, 255));
}

std::uint8_t request_answer(CardState& s, const Identity& id, std::uint8_t command) {
    if (command <= CMD_PLAY_COUNTER_LAST) return play_counter(s, command - CMD_REQUEST_FIRST);
    switch (command) {
    case CMD_RECORD_COUNTER: {
        const auto value = static_cast<std::uint8_t>(s.recordCounter);
        s.recordCounter = 0;
        return value;
    }
    case CMD_VERSION: return id.version;
    case CMD_REVISION: return id.revision;
    case CMD_TEMPO_REQUEST: return static_cast<std::uint8_t>(s.settings.tempo);
    default: return 0;  // undefined requests still answer, so hosts that always read one byte go on
    }
}

// Every phase counted from the clock starts over: the beat and measure, clock to host and
// MIDI clock out, so that what follows keeps the grid of this point.
void clear_play_counters(CardState& s) {
    reset_tracks(s, s.activeMask);
    s.pos = Positions{};
    s.positionClicked = false;
}

bool switch_command(CardState& s, std::uint8_t command) {
    Settings& k = s.settings;
    switch (command) {
    case CMD_NO_ALL_NOTES_OFF: k.noAllNotesOff = true; break;
    case CMD_NO_REAL_TIME: k.noRealTime = true; break;
    case CMD_ALL_THRU_OFF: k.allThruOff = true; break;
    case CMD_TIMING_IN_STOP_MODE: k.timingInStopMode = true; break;
    case CMD_MODE_MESSAGES_TO_HOST: k.modeMessagesToHost = true; break;
    case CMD_EXCLUSIVE_THRU: k.exclusiveThru = true; break;
    case CMD_COMMON_TO_HOST: k.commonToHost = true; break;
    case CMD_REAL_TIME_TO_HOST: k.realTimeToHost = true; break;
    case CMD_CLOCK_INTERNAL:
        k.clockSource = ClockSource::internal;
        s.outsideStarted = false;  // outside clocks no longer drive the card
        break;
    case CMD_CLOCK_FSK: k.clockSource = ClockSource::fsk; break;
    case CMD_CLOCK_MIDI: k.clockSource = ClockSource::midi; break;
    case CMD_METRONOME_ON:
        k.metronome = true;
        k.metronomeAccent = false;
        break;
    case CMD_METRONOME_OFF: k.metronome = false; break;
    case CMD_METRONOME_ACCENT:
        k.metronome = true;
        k.metronomeAccent = true;
        break;
    case CMD_BENDER_OFF: k.bender = false; break;
    case CMD_BENDER_ON: k.bender = true; break;
    case CMD_THRU_OFF: k.thru = false; break;
    case CMD_THRU_ON: k.thru = true; break;
    case CMD_STOP_MODE_DATA_OFF: k.stopModeData = false; break;
    case CMD_STOP_MODE_DATA_ON: k.stopModeData = true; break;
    case CMD_MEASURE_END_OFF: k.measureEnd = false; break;
    case CMD_MEASURE_END_ON: k.measureEnd = true; break;
    case CMD_CONDUCTOR_OFF:
        k.conductor = false;
        reset_conductor(s);
        break;
    case CMD_CONDUCTOR_ON:
        k.conductor = true;
        reset_conductor(s);
        break;
    case CMD_AFFECTION_OFF: k.affection = false; break;
    case CMD_AFFECTION_ON: k.affection = true; break;
    case CMD_CLOCK_TO_HOST_OFF: k.clockToHost = false; break;
    case CMD_CLOCK_TO_HOST_ON: k.clockToHost = true; break;
    case CMD_EXCLUSIVE_TO_HOST_OFF: k.exclusiveToHost = false; break;
    case CMD_EXCLUSIVE_TO_HOST_ON: k.exclusiveToHost = true; break;
    case CMD_CLEAR_RELATIVE_TEMPO:
        k.relativeTempo = RELATIVE_ONE;
        k.relativeTarget = RELATIVE_ONE;
        break;
    case CMD_CLEAR_PLAY_COUNTERS: clear_play_counters(s); break;
    case CMD_CLEAR_RECORD_COUNTER: s.recordCounter = 0; break;
    default:
        if (command >= CMD_TIMEBASE_FIRST && command <= CMD_TIMEBASE_LAST) {
            k.timebase = 24 * (command - 0xC0);
            break;
        }
        return false;
    }
    return true;
}

void data_command(CardState& s, std::uint8_t command, std::uint8_t value, Output& out) {
    Settings& k = s.settings;
    switch (command) {
    case CMD_TEMPO: k.tempo = std::clamp<int>(value, TEMPO_MIN, TEMPO_MAX); break;
    case CMD_RELATIVE_TEMPO: set_relative_tempo(s, value); break;
    case CMD_GRADUATION: set_graduation(s, value); break;
    case CMD_MIDI_CLOCKS_PER_BEAT: k.midiClocksPerBeat = value; break;
    case CMD_BEATS_PER_MEASURE: k.beatsPerMeasure = value; break;
    case CMD_CLOCK_TO_HOST_RATE: k.clockToHostRate = value; break;
    case CMD_ACTIVE_TRACKS: change_active_tracks(s, value, out); break;
    case CMD_SEND_PLAY_COUNTERS: k.sendPlayCounters = value; break;
    case CMD_CHANNELS_LOW:
        k.acceptableChannels = static_cast<std::uint16_t>((k.acceptableChannels & 0xFF00) | value);
        break;
    case CMD_CHANNELS_HIGH:
        k.acceptableChannels =
            static_cast<std::uint16_t>((k.acceptableChannels & 0x00FF) | (value << 8));
        break;
    default: break;  // the other 0xEx codes take their data byte and do nothing
    }
}

// Want to send data, 0xD0-0xD7: one channel message, status or running status of the track.
bool want_to_send_byte(CardState& s, Expect& e, std::uint8_t byte, Output& out) {
    Assembly& a = e.assembly;
    Track& track = s.tracks[static_cast<std::size_t>(e.command - CMD_WANT_TO_SEND_FIRST)];
    if (a.have == 0) {
        if (byte >= 0xF0) return true;  // system messages are refused here; 0xDF carries them
        if (byte >= 0x80) {
            a.message[0] = byte;
            a.have = 1;
            a.need = data_bytes_for(byte);
            track.runningStatus = byte;
            return false;
        }
        if (track.runningStatus == 0) return true;
        a.message[0] = track.runningStatus;
        a.have = 1;
        a.need = data_bytes_for(track.runningStatus);
    }
    if (byte >= 0x80) return true;  // a status inside the message ends it unsent
    a.message[static_cast<std::size_t>(a.have++)] = byte;
    if (a.have <= a.need) return false;
    play_message(s, a.message.data(), a.have, out);
    return true;
}

// Want to send a system message, 0xDF: F0 ... F7, F2 ll mm, F3 ss or F6.
bool want_to_send_system_byte(Expect& e, std::uint8_t byte, Output& out) {
    Assembly& a = e.assembly;
    if (a.system.empty()) {
        if (byte != MIDI_SYSEX && byte != 0xF2 && byte != 0xF3 && byte != 0xF6) return true;
        a.system.push_back(byte);
        a.need = byte == MIDI_SYSEX ? -1 : data_bytes_for(byte);
        out.midi.push_back(byte);  // the message goes out as it comes
        return a.need == 0;
    }
    if (a.need < 0) {  // exclusive: any length, up to its F7
        if (byte >= 0x80 && byte != MIDI_SYSEX_END) {
            out.midi.push_back(MIDI_SYSEX_END);  // a stray status ends it: close it cleanly
            return true;
        }
        out.midi.push_back(byte);
        return byte == MIDI_SYSEX_END;
    }
    if (byte >= 0x80) return true;
    a.system.push_back(byte);
    out.midi.push_back(byte);
    return static_cast<int>(a.system.size()) > a.need;
}

// The first byte of an answer: 0xF8 alone is a whole item (240 clocks of nothing); a timing
// byte starts one; any other byte cannot start an answer and is ignored. True when `item` is
// complete.
bool answer_start(Assembly& a, std::uint8_t byte, TrackItem& item) {
    if (byte == MIDI_CLOCK) {
        item.kind = TrackItem::Kind::overflow;
        item.delay = OVERFLOW_CLOCKS;
        return true;
    }
    if (byte <= MAX_TIMING) a.timing = byte;
    return false;
}

// A whole answer reaches the track (or the conductor, `who` == CONDUCTOR) that was asked, if
// it is still the one asked; a track that left the active set meanwhile drops the item. Then
// the next request may go out.
void hand_in(CardState& s, int who, Track& track, const TrackItem& item, Output& out) {
    if (s.outstanding != who) return;
    s.outstanding = -1;
    if (track.active) {
        track.item = item;
        track.inHand = true;
    }
    service_tracks(s, out);
}

// A track's answer to a data request: 0xF8 alone, or a timing byte and a message or mark.
bool track_answer_byte(CardState& s, Expect& e, std::uint8_t byte, Output& out) {
    Assembly& a = e.assembly;
    Track& track = s.tracks[static_cast<std::size_t>(e.track)];
    TrackItem item;
    bool done = false;
    if (a.timing < 0) {
        done = answer_start(a, byte, item);
    } else if (a.have == 0) {
        item.delay = a.timing;
        if (byte < 0x80) {
            if (track.runningStatus ==
                0) {  // running status with no status before: nothing to play
                item.kind = TrackItem::Kind::nop;
                done = true;
            } else {
                a.message[0] = track.runningStatus;
                a.message[1] = byte;
                a.have = 2;
                a.need = data_bytes_for(track.runningStatus);
            }
        } else if (byte < 0xF0) {
            a.message[0] = byte;
            a.have = 1;
            a.need = data_bytes_for(byte);
            track.runningStatus = byte;
        } else {
            // Marks; a system byte has no place in track data and is taken as a no-operation
            // so that the track goes on being asked.
            item.kind = byte == MARK_MEASURE_END ? TrackItem::Kind::measureEnd
                        : byte == MARK_DATA_END  ? TrackItem::Kind::dataEnd
                                                 : TrackItem::Kind::nop;
            done = true;
        }
    } else {
        if (byte >= 0x80) return false;  // not a data byte: ignored, the message still waits
        a.message[static_cast<std::size_t>(a.have++)] = byte;
    }
    if (!done && a.have > 0 && a.have > a.need) {
        item.kind = TrackItem::Kind::message;
        item.delay = a.timing;
        item.message = a.message;
        item.length = a.have;
        done = true;
    }
    if (!done) return false;
    hand_in(s, e.track, track, item, out);
    return true;
}

// The conductor's answer: 0xF8 alone, or a timing byte and a command (with its data byte for
// 0xE0-0xEF), or a timing byte and 0xFC (the conductor ends).
bool conductor_answer_byte(CardState& s, Expect& e, std::uint8_t byte, Output& out) {
    Assembly& a = e.assembly;
    TrackItem item;
    bool done = false;
    if (a.timing < 0) {
        done = answer_start(a, byte, item);
    } else if (a.have == 0) {
        item.delay = a.timing;
        if (byte == MARK_DATA_END) {
            item.kind = TrackItem::Kind::dataEnd;
            done = true;
        } else if (byte >= CMD_DATA_FIRST && byte <= CMD_DATA_LAST) {
            a.message[0] = byte;
            a.have = 1;
        } else if (byte != MIDI_CLOCK && byte != MARK_MEASURE_END) {
            // Any command, those below 0x80 (start/stop, the one-way switches) included.
            item.kind = TrackItem::Kind::command;
            item.message = {byte, 0, 0};
            done = true;
        } else {
            item.kind = TrackItem::Kind::nop;  // T F8 and T F9 are marks, not commands
            done = true;
        }
    } else {
        item.kind = TrackItem::Kind::command;
        item.delay = a.timing;
        item.message = {a.message[0], byte, 0};
        done = true;
    }
    if (!done) return false;
    hand_in(s, CONDUCTOR, s.conductor, item, out);
    return true;
}

}  // namespace

void run_conductor_command(CardState& s, std::uint8_t command, std::uint8_t data, Output& out) {
    if (command == CMD_RESET || command == CMD_UART_MODE) return;
    if (command >= CMD_REQUEST_FIRST && command <= CMD_REQUEST_LAST) return;
    if (command >= CMD_WANT_TO_SEND_FIRST && command <= CMD_WANT_TO_SEND_SYSTEM) return;
    if (command >= CMD_DATA_FIRST && command <= CMD_DATA_LAST) {
        data_command(s, command, data, out);
    } else if (command <= START_STOP_LAST) {
        if ((command & 0x0C) != 0x0C)
            start_stop(s, command & 3, (command >> 2) & 3, (command >> 4) & 3, true, out);
    } else if (command == CMD_CLEAR_PLAY_MAP) {
        notes_off(s, out);
        clear_play_counters(s);
    } else {
        switch_command(s, command);
    }
    update_clock(s, false, out);
}

void card_command(CardState& s, const Identity& id, std::uint8_t command, Output& out) {
    if (s.uart) {
        // Only a reset is heard in UART mode, and it is not acknowledged.
        if (command == CMD_RESET) s = CardState{};
        return;
    }
    // A command ends any data the host still owed to an earlier command; track answers stay.
    std::erase_if(s.expects, [](const Expect& e) {
        return e.kind != Expect::Kind::trackAnswer && e.kind != Expect::Kind::conductorAnswer;
    });

    if (command == CMD_RESET) {
        s = CardState{};
        ack(out);
        return;
    }
    if (command <= START_STOP_LAST) {
        ack(out);
        // A play field of 11 makes the whole code one of the unused ones (0x0C-0x0F, 0x1C-0x1F,
        // 0x2C-0x2F): acknowledged, nothing done.
        if ((command & 0x0C) != 0x0C)
            start_stop(s, command & 3, (command >> 2) & 3, (command >> 4) & 3, true, out);
        return;
    }
    if (command == CMD_UART_MODE) {
        ack(out);
        s = CardState{};
        s.uart = true;
        return;
    }
    if (command >= CMD_REQUEST_FIRST && command <= CMD_REQUEST_LAST) {
        ack(out);
        const std::uint8_t answer = request_answer(s, id, command);
        if (id.answersRequests) to_host(out, {answer});
        return;
    }
    // The card's latch takes the next data byte for the command from the moment the command
    // is in, whether or not the host has read the acknowledge yet; a track request the host
    // reads after the command is newer and is answered first.
    if (command >= CMD_DATA_FIRST && command <= CMD_DATA_LAST) {
        ack(out);
        expect(s, Expect{Expect::Kind::dataByte, command});
        return;
    }
    if (command >= CMD_WANT_TO_SEND_FIRST && command <= CMD_WANT_TO_SEND_LAST) {
        ack(out);
        expect(s, Expect{Expect::Kind::wantToSend, command});
        return;
    }
    if (command == CMD_WANT_TO_SEND_SYSTEM) {
        ack(out);
        expect(s, Expect{Expect::Kind::wantToSendSystem, command});
        return;
    }
    ack(out);
    if (command == CMD_CLEAR_PLAY_MAP) {
        notes_off(s, out);
        clear_play_counters(s);
    } else {
        // Channel reference tables (0x40-0x7F, 0x98-0x9F), the FSK options and undefined codes
        // are acknowledged and change nothing here.
        switch_command(s, command);
    }
    update_clock(s, false, out);
}

void card_host_read(CardState& s, const HostByte& byte) {
    if (byte.arm.kind == Expect::Kind::none) return;
    expect(s, byte.arm);
}

void card_data(CardState& s, std::uint8_t byte, Output& out) {
    if (s.uart) {
        uart_data(s, byte, out);
        return;
    }
    if (s.expects.empty()) return;  // nobody asked for it
    Expect& e = s.expects.back();
    bool done = true;
    switch (e.kind) {
    case Expect::Kind::dataByte: data_command(s, e.command, byte, out); break;
    case Expect::Kind::wantToSend: done = want_to_send_byte(s, e, byte, out); break;
    case Expect::Kind::wantToSendSystem: done = want_to_send_system_byte(e, byte, out); break;
    case Expect::Kind::trackAnswer: done = track_answer_byte(s, e, byte, out); break;
    case Expect::Kind::conductorAnswer: done = conductor_answer_byte(s, e, byte, out); break;
    case Expect::Kind::none: break;
    }
    // track_answer_byte may have armed nothing new (arming happens on reads), so `e` is still
    // the last element here.
    if (done) s.expects.pop_back();
    update_clock(s, false, out);
}

}  // namespace vantor::mpu
