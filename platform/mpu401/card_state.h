// Everything the card's firmware keeps, as one plain struct. Reset (0xFF) assigns a fresh
// one, so a reset cannot forget a field; the queues between the card and the host and the
// MIDI OUT line belong to the device (mpu401.cpp), not to this state, and survive a reset.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "mpu401/midi_in_framer.h"
#include "mpu401/mpu401_codes.h"

namespace vantor::mpu {

enum class ClockSource {
    internal,
    fsk,
    midi
};

// The switches and values that the commands set; all of them return to these at reset.
struct Settings {
    int tempo = DEFAULT_TEMPO;
    int relativeTempo = RELATIVE_ONE;   // the ratio the clock runs at now
    int relativeTarget = RELATIVE_ONE;  // 0xE1: where the ratio goes, by `graduation` a beat
    int graduation = 0;
    int timebase = DEFAULT_TIMEBASE;
    int midiClocksPerBeat = DEFAULT_MIDI_CLOCKS_PER_BEAT;
    int beatsPerMeasure = DEFAULT_BEATS_PER_MEASURE;
    int clockToHostRate = DEFAULT_CLOCK_TO_HOST_RATE;
    ClockSource clockSource = ClockSource::internal;
    bool metronome = false;
    bool metronomeAccent = false;
    bool bender = false;
    bool thru = true;
    bool stopModeData = false;
    bool measureEnd = true;
    bool conductor = false;
    bool affection = true;
    bool clockToHost = false;
    bool exclusiveToHost = false;
    // One-way switches (0x30-0x39): only a reset takes them back.
    bool noAllNotesOff = false;
    bool noRealTime = false;
    bool allThruOff = false;
    bool timingInStopMode = false;
    bool modeMessagesToHost = false;
    bool exclusiveThru = false;
    bool commonToHost = false;
    bool realTimeToHost = false;
    std::uint16_t acceptableChannels = 0xFFFF;  // bit n = channel n + 1
    std::uint8_t sendPlayCounters = 0;          // 0xED: kept, answered by 0xA0-0xA7 regardless
};

// One item of track data the card holds until its time.
struct TrackItem {
    enum class Kind {
        message,
        overflow,
        nop,
        measureEnd,
        dataEnd,
        command
    };
    Kind kind = Kind::nop;
    int delay = 0;                          // clocks after the track's previous item
    std::array<std::uint8_t, 3> message{};  // Kind::command: the command and its data byte
    int length = 0;
};

struct Track {
    bool active = false;       // in the active set and not at its data end
    bool needRequest = false;  // waits for its turn to be asked for data
    bool inHand = false;       // `item` waits for its time
    int elapsed = 0;           // clocks since the track's previous item was due
    TrackItem item;
    std::uint8_t runningStatus = 0;
    std::array<std::bitset<128>, 16> sounding{};  // notes this track has turned on, per channel
};

// A track answer or a want-to-send message being written by the host.
struct Assembly {
    bool started = false;
    int timing = -1;  // track answers: the timing byte, -1 before it
    std::array<std::uint8_t, 3> message{};
    int have = 0;
    int need = 0;
    std::vector<std::uint8_t> system;  // 0xDF: the system message so far
};

// What a data-port write is taken for; armed when the host reads the byte that asks for it
// (the track request, or the acknowledge of a command that takes data), so a host that
// answers in the order it reads is always understood.
struct Expect {
    enum class Kind {
        none,
        dataByte,
        trackAnswer,
        conductorAnswer,
        wantToSend,
        wantToSendSystem
    };
    Kind kind = Kind::none;
    std::uint8_t command = 0;  // dataByte: the 0xE0-0xEF command; wantToSend: 0xD0-0xD7
    int track = -1;            // trackAnswer
    Assembly assembly;
};

enum class Recording {
    off,
    standby,
    on
};

// The measure, beat, clock-to-host and MIDI clock phases: rewound by MIDI Start, saved by
// MIDI Stop and brought back by Continue.
struct Positions {
    int beatClock = 0;       // clocks into the current beat
    int beatInMeasure = 0;   // 0 = the measure's first beat
    int clockToHostAcc = 0;  // quarter clocks towards the next 0xFD
    int midiClockPhase = 0;  // clocks into the current MIDI clock
};

// The VANTOR's UART-mode timer message as the host writes it.
struct TimerMatch {
    int matched = 0;  // bytes of the message seen so far
    std::array<std::uint8_t, TIMER_MESSAGE_LENGTH> bytes{};
    std::vector<std::uint8_t> held;  // matched bytes not yet sent to MIDI OUT
    bool released = false;           // a lone F0 went out when its hold ran out
};

struct CardState {
    bool uart = false;
    Settings settings;

    // The clock.
    bool clockRunning = false;
    bool clockRestart = false;      // the device must restart its clock phase now
    bool syncWaitingFirst = false;  // MIDI sync: the next 0xF8 in is the start point
    // A bare MIDI Start or Continue (0x02, 0x03) keeps the clock running until a MIDI Stop or
    // a stop that leaves neither play nor record running; a start that also starts play or
    // record runs it only as long as that play or record.
    bool bareRun = false;
    // MIDI sync: an outside Start or Continue taken under real-time affection, until an
    // outside Stop, a stop that leaves nothing running, or the internal clock.
    bool outsideStarted = false;
    Positions pos;
    Positions saved;
    bool positionClicked = false;  // the metronome has clicked at the clock's current position

    // Playback.
    bool playing = false;
    std::uint8_t activeMask = 0;  // 0xEC
    std::array<Track, TRACKS> tracks{};
    Track conductor;       // the ninth track, of commands (0x8F)
    int outstanding = -1;  // the track whose request waits for an answer; CONDUCTOR for it
    bool allEndSent = false;
    std::array<std::bitset<128>, 16> playMap{};  // notes the card itself turned on

    // Recording and data to the host.
    Recording recording = Recording::off;
    int recordCounter = 0;
    std::uint8_t lastHostStatus = 0;  // running status towards the host within a take
    int stopModeCounter = 0;          // clocks since the previous stop-mode message

    // Host writes.
    std::vector<Expect> expects;  // armed, most recent last

    InFramer inFramer;
    // UART mode.
    TimerMatch timerMatch;
    std::uint32_t uartTimerUs = 0;
    bool uartTimerChanged = false;
};

}  // namespace vantor::mpu
