#include "midi/midi_framer.h"

namespace vantor {

int midi_data_length(std::uint8_t status) {
    if (status < 0x80) return -1;
    if (status < 0xC0) return 2;
    if (status < 0xE0) return 1;
    if (status < 0xF0) return 2;
    switch (status) {
    case 0xF1:
    case 0xF3: return 1;  // time code quarter frame, song select
    case 0xF2: return 2;  // song position
    case 0xF6: return 0;  // tune request
    default: return -1;
    }
}

void MidiFramer::drop_partial() {
    if (inSysex_) {
        dropped_ += sysexLength_;
    } else if (size_ > 0) {
        // A running-status message carries a status byte that was never on the wire.
        dropped_ += size_ - (runningFromData_ ? 1 : 0);
    }
    inSysex_ = false;
    sysexTooLong_ = false;
    sysexLength_ = 0;
    size_ = 0;
    needed_ = 0;
    runningFromData_ = false;
}

void MidiFramer::start_message(std::uint8_t status, Nanos start) {
    buffer_[0] = status;
    size_ = 1;
    needed_ = static_cast<std::size_t>(midi_data_length(status)) + 1;
    messageStart_ = start;
    runningFromData_ = false;
}

void MidiFramer::feed(std::uint8_t byte, Nanos start) {
    if (byte >= 0xF8) {  // real-time: a message of its own, wherever it falls
        emit_(&byte, 1, start);
        return;
    }
    if (byte == 0xF7) {
        if (!inSysex_) {
            drop_partial();
            ++dropped_;  // an end of exclusive without a start
            runningStatus_ = 0;
            return;
        }
        ++sysexLength_;
        if (sysexTooLong_) {
            dropped_ += sysexLength_;
        } else {
            buffer_[size_++] = byte;
            emit_(buffer_.data(), size_, messageStart_);
        }
        inSysex_ = false;
        sysexTooLong_ = false;
        sysexLength_ = 0;
        size_ = 0;
        return;
    }
    if (byte >= 0x80) {  // a status byte ends whatever was being collected
        drop_partial();
        if (byte == 0xF0) {
            inSysex_ = true;
            buffer_[0] = byte;
            size_ = 1;
            sysexLength_ = 1;
            messageStart_ = start;
            runningStatus_ = 0;
            return;
        }
        const int length = midi_data_length(byte);
        // System common messages cancel running status; channel messages set it.
        runningStatus_ = byte < 0xF0 ? byte : 0;
        if (length < 0) {  // F4, F5: undefined, carry nothing
            ++dropped_;
            return;
        }
        start_message(byte, start);
        if (length == 0) {
            emit_(buffer_.data(), size_, start);
            size_ = 0;
        }
        return;
    }
    // A data byte.
    if (inSysex_) {
        ++sysexLength_;
        if (size_ + 1 < SYSEX_MAX) {  // keep room for the F7
            buffer_[size_++] = byte;
        } else {
            sysexTooLong_ = true;
        }
        return;
    }
    if (size_ == 0) {
        if (runningStatus_ == 0) {
            ++dropped_;  // data before any status
            return;
        }
        start_message(runningStatus_, start);
        runningFromData_ = true;
    }
    buffer_[size_++] = byte;
    if (size_ == needed_) {
        emit_(buffer_.data(), size_, messageStart_);
        size_ = 0;
        runningFromData_ = false;
    }
}

}  // namespace vantor
