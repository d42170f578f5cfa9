// The small interface every host MIDI system sits behind (ALSA sequencer, JACK, a fake in the
// tests): ports of our own, optionally connected to a named port, whole messages out at a host
// time, bytes in with their arrival time. Host times are CLOCK_MONOTONIC nanoseconds. Library
// errors stop here and become false plus one line in `error`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "machine/host_clock.h"
#include "midi/port_select.h"
#include "pc/time.h"

namespace vantor {

// Receives MIDI input on a host thread (ALSA's input thread, JACK's process callback). Must
// not block; it only queues.
class HostInputHandler {
public:
    virtual ~HostInputHandler() = default;
    virtual void host_bytes(const std::uint8_t* bytes, std::size_t size,
                            Nanos arrivedMonotonic) = 0;
    // After a batch of host_bytes calls: wake whoever consumes them.
    virtual void host_flush() = 0;
    // From back ends that hand input over in batches at known times (JACK, once a period):
    // called after every batch, an empty one too, to say that everything stamped before
    // `untilMonotonic` has been handed over; the next call comes about `step` later. It must
    // be cheap (it is called every period on a real-time thread).
    virtual void host_known_until(Nanos untilMonotonic, Nanos step) {
        (void)untilMonotonic;
        (void)step;
    }
    // Whether anything is connected to the port that could send (back ends that know).
    virtual void host_listening(bool) {}
};

class HostOutPort {
public:
    virtual ~HostOutPort() = default;
    // A whole message (status included) to play at `dueMonotonic`; one in the past plays at
    // once. Called on the machine thread in the order the messages were completed on the
    // wire, so a message may be due a moment before the one sent just before it (a clock
    // byte that fell inside it). Never blocks.
    virtual void send(const std::uint8_t* bytes, std::size_t size, Nanos dueMonotonic) = 0;
    // Messages dropped because the host could not take them (queue full, too big).
    [[nodiscard]] virtual std::size_t dropped() const = 0;
    // Whether another program reads this port (a connection, a subscription). Any thread; it
    // never blocks.
    [[nodiscard]] virtual bool listened() const { return false; }
};

// Sound rendered by a host system that carries audio beside MIDI in the same process (JACK),
// period by period on its real-time thread: it must not block, allocate or lock.
class HostAudioRenderer {
public:
    virtual ~HostAudioRenderer() = default;
    // `frames` samples of each channel for the period from `start` to `end` (CLOCK_MONOTONIC).
    virtual void render_period(float* left, float* right, std::uint32_t frames, Nanos start,
                               Nanos end) = 0;
};

class HostMidiBackend {
public:
    virtual ~HostMidiBackend() = default;
    [[nodiscard]] virtual std::string name() const = 0;  // "ALSA sequencer", "JACK"

    // Ports of our own named `ownName`. `connectTo` / `connectFrom` is a port named the
    // back end's way, or empty. Connections are made by start(). The port lives as long as
    // the back end.
    virtual HostOutPort* open_output(const std::string& ownName, const std::string& connectTo,
                                     std::string& error) = 0;
    virtual bool open_input(const std::string& ownName, const std::string& connectFrom,
                            HostInputHandler* handler, std::string& error) = 0;
    // Starts delivery (threads, callbacks) and makes the connections asked for.
    virtual bool start(std::string& error) = 0;
    // Waits (at most `timeout`) until everything sent so far has left for the host system, so
    // that closing the ports does not cut off the last messages (the notes released at the
    // end). True when it all went.
    virtual bool flush_output(Nanos timeout) = 0;
    // Stops every host thread; no handler is called afterwards. Idempotent.
    virtual void stop() = 0;

    // The constant delay added to every outgoing message so that the host can place it at its
    // exact time (see the implementations).
    [[nodiscard]] virtual Nanos output_latency() const = 0;
    // Whether the back end tells its inputs how far their input is known (host_known_until).
    [[nodiscard]] virtual bool tells_input_horizon() const { return false; }
    // The full name by which other programs see our port `ownName`.
    [[nodiscard]] virtual std::string full_name(const std::string& ownName) const = 0;
    // Whether an output and an input opened under one name are one port that goes both ways
    // (ALSA, as a hardware card's port) rather than two (JACK has only one-way ports).
    [[nodiscard]] virtual bool duplex_ports() const { return false; }

    // Two audio ports of our own that `renderer` fills, connected to the host's first two
    // playback ports, where the system carries audio (JACK); false with `error` where it does
    // not. Before start().
    virtual bool open_audio_output(HostAudioRenderer* renderer, std::string& error) {
        (void)renderer;
        error = name() + " carries no audio";
        return false;
    }
    // The sample rate of those ports.
    [[nodiscard]] virtual int audio_sample_rate() const { return 0; }
    // How many ports are connected to our port `ownName` now, in the direction of our MIDI
    // OUT (`ourOutput`: ports that take from it) or of our MIDI IN (ports that give to it);
    // -1 when the system cannot tell.
    [[nodiscard]] virtual int connections(const std::string& ownName, bool ourOutput) const {
        (void)ownName;
        (void)ourOutput;
        return -1;
    }
    // The host MIDI system has gone away while we ran (a JACK server that stopped).
    [[nodiscard]] virtual bool gone() const { return false; }
    // The tool users connect ports with, for the notice ("aconnect", "jack_connect").
    [[nodiscard]] virtual std::string connect_tool() const { return {}; }

    // Every MIDI port of the host system, for selection and listing.
    [[nodiscard]] virtual std::vector<HostPortInfo> ports() const = 0;
};

// Each returns null with a one-line `error` when the system is not there.
std::unique_ptr<HostMidiBackend> open_alsa_backend(std::string& error);
std::unique_ptr<HostMidiBackend> open_jack_backend(std::string& error);

}  // namespace vantor
