#include "play_track.h"

#include "card_link.h"
#include "song.h"

std::uint8_t transpose_note(int note, int transposeBy) {
    int result = note + transposeBy;
    if (result < 0) result = 1;
    if (result > 127) result = 127;
    return static_cast<std::uint8_t>(result);
}

std::uint8_t offset_velocity(int velocity, int velocityBy) {
    int result = velocity + velocityBy;
    if (result < 1) result = 1;
    if (result > 127) result = 127;
    return static_cast<std::uint8_t>(result);
}

namespace {

int heardByTrack[SLOT_COUNT] = {1, 1, 1, 1, 1};
bool barPending[SLOT_COUNT] = {};
int heardMeasure = 1;

// The card asks for the item after a measure end: that bar line is being heard now. A track
// that looped is back in its first measure; one with only its data end left stays in its last.
void pass_bar_line(int t, const std::uint8_t* stream, int p) {
    barPending[t] = false;
    const bool dataEnd =
        p >= 1 && p < STREAM_SIZE && stream[p - 1] <= MAX_TIMING_BYTE && stream[p] == MARK_DATA_END;
    if (dataEnd) return;
    heardByTrack[t] = p == 1 ? 1 : heardByTrack[t] + 1;
    heardMeasure = 1;
    for (int other = 1; other <= TRACK_COUNT; ++other)
        if (heardByTrack[other] > heardMeasure) heardMeasure = heardByTrack[other];
}

std::uint8_t channel_status(int t, std::uint8_t status) {
    if (!song.channelizeOn[t]) return status;
    return static_cast<std::uint8_t>((status & 0xF0) | (song.channel[t] & 0x0F));
}

// After a measure end: the loop rule.
void next_measure(int t) {
    ++song.measureNow[t];
    if (song.loopOn[t] && song.measureCount[t] != 0 &&
        song.measureNow[t] == song.measureCount[t] + 1) {
        song.streamPos[t] = 1;
        song.measureNow[t] = 1;
    }
}

}  // namespace

void play_position_reset() {
    for (int t = 0; t < SLOT_COUNT; ++t) {
        heardByTrack[t] = 1;
        barPending[t] = false;
    }
    heardMeasure = 1;
}

int heard_measure() { return heardMeasure; }

void play_track(int t) {
    const std::uint8_t* stream = song.trackStream[t];
    int p = song.streamPos[t];
    if (barPending[t]) pass_bar_line(t, stream, p);
    auto at = [&](int i) { return i >= 1 && i <= STREAM_SIZE ? stream[i - 1] : MARK_DATA_END; };

    const std::uint8_t first = at(p);
    if (first == MARK_OVERFLOW) {
        cardLink.sendData(MARK_OVERFLOW);
        song.streamPos[t] = static_cast<std::uint16_t>(p + 1);
        return;
    }
    if (first >= 0xF0) {
        report_unknown("Unknown Data Play_Track: ", first);
        return;
    }

    cardLink.sendData(first);
    ++p;
    const std::uint8_t n = at(p);
    const std::uint8_t kind = n & 0xF0;
    if (n >= 0x80 && n <= 0xEF) {
        cardLink.sendData(channel_status(t, n));
        if (kind == 0xC0 || kind == 0xD0) {
            cardLink.sendData(at(p + 1));
            song.streamPos[t] = static_cast<std::uint16_t>(p + 2);
            return;
        }
        std::uint8_t data1 = at(p + 1);
        std::uint8_t data2 = at(p + 2);
        if ((kind == 0x80 || kind == 0x90 || kind == 0xA0) && song.transposeOn[t])
            data1 = transpose_note(data1, song.transposeBy[t]);
        if (kind == 0x90 && song.velocityOn[t] && data2 > 0)
            data2 = offset_velocity(data2, song.velocityBy[t]);
        cardLink.sendData(data1);
        cardLink.sendData(data2);
        song.streamPos[t] = static_cast<std::uint16_t>(p + 3);
        return;
    }
    if (n == MARK_MEASURE_END) {
        // A take being recorded gets its measure ends from the card; the tracks playing
        // along must not add theirs.
        cardLink.sendData(engine.recordMode ? MARK_OVERFLOW : MARK_MEASURE_END);
        song.streamPos[t] = static_cast<std::uint16_t>(p + 1);
        next_measure(t);
        barPending[t] = true;
        return;
    }
    if (n == MARK_OVERFLOW) {
        cardLink.sendData(MARK_OVERFLOW);
        song.streamPos[t] = static_cast<std::uint16_t>(p + 1);
        return;
    }
    if (n == MARK_DATA_END) {
        cardLink.sendData(MARK_DATA_END);
        song.streamPos[t] = static_cast<std::uint16_t>(p);
        return;
    }
    // The timing byte is already on its way: complete it as a no-operation item so that the
    // card is not left holding half an item.
    cardLink.sendData(MARK_OVERFLOW);
    song.streamPos[t] = static_cast<std::uint16_t>(p);
    report_unknown("Unknown Data Play_Leading_Timing_Byte: ", n);
}
