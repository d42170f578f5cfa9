// What the card does with MIDI IN in intelligent mode: thru to MIDI OUT, the filters, the
// record stream and data in stop mode for the host, MIDI sync and real-time affection.
#include "mpu401/card_internal.h"

namespace vantor::mpu {

namespace {

bool thru_channel(const Settings& k) { return k.thru && !k.allThruOff; }

// Whether a channel message reaches the host at all (acceptable channels and the filters).
bool passes_filters(const Settings& k, const InMessage& m) {
    const std::uint8_t status = m.bytes[0];
    if (!((k.acceptableChannels >> (status & 0x0F)) & 1)) return false;
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xC0: return true;
    case 0xA0:  // key pressure
    case 0xD0:  // channel pressure
    case 0xE0:  // pitch bend
        return k.bender;
    case 0xB0: {
        const std::uint8_t controller = m.bytes[1];
        if (controller >= 120) return k.modeMessagesToHost;
        if (controller < 64) return k.bender;  // continuous controllers
        return true;
    }
    default: return false;
    }
}

void channel_message(CardState& s, const InMessage& m, Output& out) {
    const Settings& k = s.settings;
    if (thru_channel(k))
        out.midi.insert(out.midi.end(), m.bytes.begin(), m.bytes.begin() + m.length);
    if (!passes_filters(k, m)) return;
    if (s.recording == Recording::on) {
        // Running status within a take: hosts written for the card read a data byte after a
        // timing byte as a repeat of the previous status.
        const bool repeat = m.bytes[0] == s.lastHostStatus;
        const int first = repeat ? 1 : 0;
        // A message that does not fit is left out whole; its clocks count on to the next item.
        if (!host_has_room(out, static_cast<std::size_t>(1 + m.length - first))) return;
        out.host.push_back(HostByte{static_cast<std::uint8_t>(s.recordCounter)});
        s.recordCounter = 0;
        s.lastHostStatus = m.bytes[0];
        for (int i = first; i < m.length; ++i)
            out.host.push_back(HostByte{m.bytes[static_cast<std::size_t>(i)]});
        return;
    }
    if (!k.stopModeData) return;
    const int timing = k.timingInStopMode ? 1 : 0;
    if (!host_has_room(out, static_cast<std::size_t>(timing + m.length))) return;
    if (k.timingInStopMode)
        out.host.push_back(HostByte{static_cast<std::uint8_t>(s.stopModeCounter)});
    s.stopModeCounter = 0;
    for (int i = 0; i < m.length; ++i)
        out.host.push_back(HostByte{m.bytes[static_cast<std::size_t>(i)]});
}

// A system message for the host (FF and the message). The host's parser has no status in hand
// after it, so the take's next channel message carries its own.
void system_to_host(CardState& s, const std::uint8_t* bytes, std::size_t length, Output& out) {
    if (!host_has_room(out, 1 + length)) return;
    out.host.push_back(HostByte{MSG_SYSTEM_PREFIX});
    for (std::size_t i = 0; i < length; ++i) out.host.push_back(HostByte{bytes[i]});
    s.lastHostStatus = 0;
}

void common_message(CardState& s, const InMessage& m, Output& out) {
    const Settings& k = s.settings;
    if (!k.allThruOff) out.midi.insert(out.midi.end(), m.bytes.begin(), m.bytes.begin() + m.length);
    const std::uint8_t status = m.bytes[0];
    if (k.commonToHost && (status == 0xF2 || status == 0xF3 || status == 0xF6))
        system_to_host(s, m.bytes.data(), static_cast<std::size_t>(m.length), out);
}

void exclusive_message(CardState& s, const InMessage& m, Output& out) {
    const Settings& k = s.settings;
    if (k.exclusiveThru) out.midi.insert(out.midi.end(), m.exclusive.begin(), m.exclusive.end());
    if (k.exclusiveToHost) system_to_host(s, m.exclusive.data(), m.exclusive.size(), out);
}

void real_time(CardState& s, std::uint8_t byte, Output& out) {
    const Settings& k = s.settings;
    const bool synced = k.clockSource == ClockSource::midi;
    if (byte == MIDI_CLOCK) {
        if (synced && sync_driven(s)) ++out.syncClocks;
        return;
    }
    if (byte != MIDI_START && byte != MIDI_CONTINUE && byte != MIDI_STOP)
        return;  // sensing, reset, undefined
    if (k.realTimeToHost) system_to_host(s, &byte, 1, out);
    if (!synced || !k.affection) return;
    switch (byte) {
    case MIDI_START: start_stop(s, RT_START, RUN_START, RUN_NONE, false, out); break;
    case MIDI_CONTINUE: start_stop(s, RT_CONTINUE, RUN_START, RUN_NONE, false, out); break;
    default: start_stop(s, RT_STOP, RUN_STOP, RUN_STOP, false, out); break;
    }
}

}  // namespace

void card_midi_in(CardState& s, std::uint8_t byte, Output& out) {
    if (s.uart) {
        // UART mode: every byte raw, real time included (while the host queue has room).
        if (host_has_room(out, 1)) to_host(out, {byte});
        return;
    }
    const InMessage m = frame_in_byte(s.inFramer, byte);
    switch (m.kind) {
    case InMessage::Kind::channel: channel_message(s, m, out); break;
    case InMessage::Kind::common: common_message(s, m, out); break;
    case InMessage::Kind::exclusive: exclusive_message(s, m, out); break;
    case InMessage::Kind::realTime: real_time(s, byte, out); break;
    case InMessage::Kind::none: break;
    }
}

}  // namespace vantor::mpu
