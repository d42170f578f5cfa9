#include "mpu401/midi_in_framer.h"

namespace vantor::mpu {

int data_bytes_for(std::uint8_t status) {
    if (status >= 0x80 && status < 0xF0)
        return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    switch (status) {
    case 0xF1:
    case 0xF3: return 1;
    case 0xF2: return 2;
    default: return 0;
    }
}

namespace {
InMessage complete(InFramer& f) {
    InMessage m;
    m.kind = f.bytes[0] < 0xF0 ? InMessage::Kind::channel : InMessage::Kind::common;
    m.bytes = f.bytes;
    m.length = f.have;
    // Running status holds for channel messages only; after system common a data byte has
    // no status to belong to.
    if (m.kind == InMessage::Kind::channel) {
        f.have = 1;
    } else {
        f.have = 0;
        f.need = 0;
        f.runningStatus = 0;
    }
    return m;
}
}  // namespace

InMessage frame_in_byte(InFramer& f, std::uint8_t byte) {
    if (byte >= 0xF8) {  // real time: a message of its own wherever it falls
        InMessage m;
        m.kind = InMessage::Kind::realTime;
        m.bytes[0] = byte;
        m.length = 1;
        return m;
    }
    if (f.inExclusive) {
        if (byte == 0xF7) {
            f.inExclusive = false;
            InMessage m;
            if (f.exclusiveTooLong) return m;
            f.exclusive.push_back(byte);
            m.kind = InMessage::Kind::exclusive;
            m.exclusive = std::move(f.exclusive);
            f.exclusive.clear();
            return m;
        }
        if (byte < 0x80) {
            if (f.exclusive.size() < InFramer::EXCLUSIVE_LIMIT - 1)  // room for the F7
                f.exclusive.push_back(byte);
            else
                f.exclusiveTooLong = true;
            return {};
        }
        // Any other status ends an exclusive that lacks its F7; the fragment is dropped.
        f.inExclusive = false;
        f.exclusive.clear();
    }
    if (byte == 0xF0) {
        f.inExclusive = true;
        f.exclusiveTooLong = false;
        f.exclusive.assign(1, byte);
        f.have = 0;
        f.need = 0;
        f.runningStatus = 0;
        return {};
    }
    if (byte >= 0x80) {
        f.bytes = {byte, 0, 0};
        f.have = 1;
        f.need = data_bytes_for(byte);
        f.runningStatus = byte < 0xF0 ? byte : 0;
        if (f.need == 0) {  // F6 tune request; F4, F5, F7 are undefined or stray and carry nothing
            if (byte == 0xF6) return complete(f);
            f.have = 0;
            return {};
        }
        return {};
    }
    // A data byte.
    if (f.have == 0) {
        if (f.runningStatus == 0) return {};  // no status to belong to
        f.bytes[0] = f.runningStatus;
        f.have = 1;
        f.need = data_bytes_for(f.runningStatus);
    }
    f.bytes[static_cast<std::size_t>(f.have)] = byte;
    ++f.have;
    if (f.have > f.need) return complete(f);
    return {};
}

}  // namespace vantor::mpu
