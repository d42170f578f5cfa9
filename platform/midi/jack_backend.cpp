// JACK: one client "VANTOR" with MIDI ports of our own. Output goes through a lock-free ring
// per port that the process callback drains; each message is written at the frame offset of
// its due time inside the period that contains it, so a receiver sees it within about a frame
// of when it was meant, one constant latency later. Input events are stamped with their own
// frame time, not the time of the callback.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "midi/host_port.h"
#include "midi/jack_library.h"
#include "midi/midi_framer.h"
#include "midi/midi_settings.h"
#include "midi/spsc_ring.h"

namespace vantor {
namespace {

// libjack reports problems by printing; keep its words for our one line instead.
std::mutex gJackErrorMutex;
std::string gJackLastError;
void keep_jack_error(const char* message) {
    std::lock_guard lock(gJackErrorMutex);
    gJackLastError = message ? message : "";
}
void ignore_jack_info(const char*) {}

std::string jack_open_error(jack_status_t status) {
    if (status & JackServerFailed) {
        // With a server named, another may well be running: say which one was not found.
        const char* server = std::getenv("JACK_DEFAULT_SERVER");
        if (server && *server)
            return "JACK: no server named \"" + std::string(server) +
                   "\" is running (JACK_DEFAULT_SERVER; could not connect)";
        return "JACK: no server is running (could not connect)";
    }
    if (status & JackNameNotUnique) return "JACK: the client name is taken";
    if (status & JackVersionError) return "JACK: the server speaks another protocol version";
    if (status & JackShmFailure) return "JACK: cannot reach the server's shared memory";
    std::lock_guard lock(gJackErrorMutex);
    return "JACK: cannot open a client" + (gJackLastError.empty() ? "" : ": " + gJackLastError);
}

// Room for what the machine can have in flight: it runs at most a few milliseconds ahead
// of the wall clock and a wire carries 3125 bytes a second, so 64 KiB holds the largest
// System Exclusive message many times over.
constexpr std::size_t OUT_RING_BYTES = 64 * 1024;
// A margin on top of one period: a message is stamped with the time its first byte left the
// card but is only handed over once its last byte has (0.64 ms later for a three-byte
// message), and then when the machine thread runs, a little after that.
constexpr Nanos WAKE_MARGIN = 750 * NS_PER_US;

struct JackOut final : HostOutPort {
    jack_port_t* port = nullptr;
    std::string ownName;
    std::string connectTo;
    SpscRecordRing ring{OUT_RING_BYTES};
    std::atomic<std::size_t> droppedCount{0};
    std::atomic<bool> connected{false};  // set by the process callback every period
    Nanos lastDue = 0;                   // machine thread

    void send(const std::uint8_t* bytes, std::size_t size, Nanos due) override {
        // The ring is drained in order and JACK wants events in time order: a message due a
        // moment before the one ahead of it goes with that one.
        lastDue = std::max(lastDue, due);
        if (size == 0 || size > MidiFramer::SYSEX_MAX ||
            !ring.push(lastDue, bytes, static_cast<std::uint32_t>(size)))
            droppedCount.fetch_add(1, std::memory_order_relaxed);
    }
    [[nodiscard]] std::size_t dropped() const override {
        return droppedCount.load(std::memory_order_relaxed);
    }
    [[nodiscard]] bool listened() const override {
        return connected.load(std::memory_order_relaxed);
    }
};

struct JackIn {
    jack_port_t* port = nullptr;
    std::string ownName;
    std::string connectFrom;
    HostInputHandler* handler = nullptr;
};

class JackBackend final : public HostMidiBackend {
public:
    JackBackend(const JackLibrary& jack, jack_client_t* client) : jack_(jack), client_(client) {
        jack_.setProcessCallback(client_, &JackBackend::process_entry, this);
        jack_.onShutdown(client_, &JackBackend::shutdown_entry, this);
        measure_clock_offset();
    }
    ~JackBackend() override { stop(); }

    [[nodiscard]] std::string name() const override { return "JACK"; }

    HostOutPort* open_output(const std::string& ownName, const std::string& connectTo,
                             std::string& error) override {
        if (started_) {
            error = "JACK: ports must be opened before start";
            return nullptr;
        }
        auto out = std::make_unique<JackOut>();
        out->port = jack_.portRegister(client_, ownName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                       JackPortIsOutput, 0);
        if (!out->port) {
            error = "JACK: cannot create the port \"" + ownName + "\"";
            return nullptr;
        }
        out->ownName = ownName;
        out->connectTo = connectTo;
        outs_.push_back(std::move(out));
        return outs_.back().get();
    }

    bool open_input(const std::string& ownName, const std::string& connectFrom,
                    HostInputHandler* handler, std::string& error) override {
        if (started_) {
            error = "JACK: ports must be opened before start";
            return false;
        }
        JackIn in;
        in.port = jack_.portRegister(client_, ownName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                     JackPortIsInput, 0);
        if (!in.port) {
            error = "JACK: cannot create the port \"" + ownName + "\"";
            return false;
        }
        in.ownName = ownName;
        in.connectFrom = connectFrom;
        in.handler = handler;
        ins_.push_back(in);
        return true;
    }

    bool open_audio_output(HostAudioRenderer* renderer, std::string& error) override {
        if (started_) {
            error = "JACK: ports must be opened before start";
            return false;
        }
        for (int side = 0; side < 2; ++side) {
            const std::string name = side == 0 ? OWN_AUDIO_LEFT_NAME : OWN_AUDIO_RIGHT_NAME;
            audio_[side] = jack_.portRegister(client_, name.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                              JackPortIsOutput, 0);
            if (!audio_[side]) {
                error = "JACK: cannot create the port \"" + name + "\"";
                return false;
            }
        }
        renderer_ = renderer;
        return true;
    }
    [[nodiscard]] int audio_sample_rate() const override {
        return client_ ? static_cast<int>(jack_.getSampleRate(client_)) : 0;
    }

    bool start(std::string& error) override {
        // Check the named ports before anything runs, so a typing error is one clear line.
        const auto listing = ports();
        for (const auto& out : outs_) {
            if (!out->connectTo.empty() &&
                !select_jack_port(listing, out->connectTo, PortUse::sendTo, error))
                return false;
        }
        for (const auto& in : ins_) {
            if (!in.connectFrom.empty() &&
                !select_jack_port(listing, in.connectFrom, PortUse::receiveFrom, error))
                return false;
        }
        if (jack_.activate(client_) != 0) {
            error = "JACK: cannot activate the client";
            return false;
        }
        started_ = true;
        for (const auto& out : outs_) {
            if (out->connectTo.empty()) continue;
            const int rc =
                jack_.connect(client_, jack_.portName(out->port), out->connectTo.c_str());
            if (rc != 0 && rc != EEXIST) {
                error = "JACK: cannot connect to \"" + out->connectTo + "\"";
                return false;
            }
        }
        for (const auto& in : ins_) {
            if (in.connectFrom.empty()) continue;
            const int rc = jack_.connect(client_, in.connectFrom.c_str(), jack_.portName(in.port));
            if (rc != 0 && rc != EEXIST) {
                error = "JACK: cannot connect from \"" + in.connectFrom + "\"";
                return false;
            }
        }
        if (renderer_) connect_to_playback();
        return true;
    }

    bool flush_output(Nanos timeout) override {
        if (!client_ || !started_ || serverGone_.load()) return false;
        const Nanos period = output_latency() - WAKE_MARGIN;
        const Nanos end = monotonic_now() + timeout;
        const auto allTaken = [this] {
            return std::all_of(outs_.begin(), outs_.end(),
                               [](const auto& out) { return out->ring.empty(); });
        };
        while (!allTaken()) {
            if (monotonic_now() >= end || serverGone_.load()) return false;
            const timespec step{0, 1'000'000};
            nanosleep(&step, nullptr);
        }
        // The last period's buffer reaches the ports it is connected to when that cycle ends.
        const timespec cycle{0, static_cast<long>(std::min<Nanos>(2 * period, NS_PER_S / 4))};
        nanosleep(&cycle, nullptr);
        return true;
    }

    void stop() override {
        if (!client_) return;
        if (started_ && !serverGone_.load()) jack_.deactivate(client_);
        jack_.clientClose(client_);
        client_ = nullptr;
    }

    [[nodiscard]] Nanos output_latency() const override {
        if (!client_) return WAKE_MARGIN;
        const jack_nframes_t rate = jack_.getSampleRate(client_);
        const jack_nframes_t frames = jack_.getBufferSize(client_);
        return static_cast<Nanos>(frames) * NS_PER_S / std::max<jack_nframes_t>(rate, 1) +
               WAKE_MARGIN;
    }

    [[nodiscard]] bool tells_input_horizon() const override { return true; }

    [[nodiscard]] std::string full_name(const std::string& ownName) const override {
        if (!client_) return std::string(OWN_CLIENT_NAME) + ":" + ownName;
        return std::string(jack_.getClientName(client_)) + ":" + ownName;
    }

    [[nodiscard]] int connections(const std::string& ownName, bool) const override {
        if (!client_ || serverGone_.load()) return -1;
        for (const auto& out : outs_)
            if (out->ownName == ownName) return jack_.portConnected(out->port);
        for (const auto& in : ins_)
            if (in.ownName == ownName) return jack_.portConnected(in.port);
        return -1;
    }
    [[nodiscard]] bool gone() const override { return serverGone_.load(); }
    [[nodiscard]] std::string connect_tool() const override { return "jack_connect"; }

    [[nodiscard]] std::vector<HostPortInfo> ports() const override {
        std::vector<HostPortInfo> result;
        if (!client_) return result;
        const char** names = jack_.getPorts(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, 0);
        if (!names) return result;
        for (const char** name = names; *name; ++name) {
            jack_port_t* port = jack_.portByName(client_, *name);
            if (!port) continue;
            HostPortInfo info;
            info.portName = *name;
            const char* colon = std::strchr(*name, ':');
            info.clientName = colon ? std::string(*name, colon) : std::string(*name);
            const int flags = jack_.portFlags(port);
            info.canSendTo = (flags & JackPortIsInput) != 0;
            info.canReceiveFrom = (flags & JackPortIsOutput) != 0;
            result.push_back(std::move(info));
        }
        jack_.free(names);
        return result;
    }

private:
    // Our audio goes to the first two physical playback ports, as a sound card's would; a
    // server without any (a dummy driver) leaves them for the user to connect.
    void connect_to_playback() {
        const char** playback = jack_.getPorts(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsPhysical | JackPortIsInput);
        if (!playback) return;
        for (int side = 0; side < 2 && playback[side]; ++side)
            jack_.connect(client_, jack_.portName(audio_[side]), playback[side]);
        jack_.free(playback);
    }

    // jack_get_time() and CLOCK_MONOTONIC may count from different origins; take the reading
    // bracketed most tightly by two monotonic readings.
    void measure_clock_offset() {
        Nanos bestGap = NEVER;
        for (int i = 0; i < 9; ++i) {
            const Nanos before = monotonic_now();
            const Nanos jackNs = static_cast<Nanos>(jack_.getTime()) * NS_PER_US;
            const Nanos after = monotonic_now();
            if (after - before < bestGap) {
                bestGap = after - before;
                jackToMonotonic_ = (before + after) / 2 - jackNs;
            }
        }
    }

    static int process_entry(jack_nframes_t frames, void* self) {
        static_cast<JackBackend*>(self)->process(frames);
        return 0;
    }
    static void shutdown_entry(void* self) { static_cast<JackBackend*>(self)->serverGone_ = true; }

    void process(jack_nframes_t frames) {
        jack_nframes_t cycleFrame = 0;
        jack_time_t cycleUs = 0, nextUs = 0;
        float periodUs = 0;
        if (jack_.getCycleTimes(client_, &cycleFrame, &cycleUs, &nextUs, &periodUs) != 0) {
            cycleFrame = jack_.lastFrameTime(client_);
            cycleUs = jack_.framesToTime(client_, cycleFrame);
            nextUs = jack_.framesToTime(client_, cycleFrame + frames);
        }
        const Nanos cycleStart = static_cast<Nanos>(cycleUs) * NS_PER_US + jackToMonotonic_;
        const Nanos cycleEnd =
            std::max(cycleStart + 1, static_cast<Nanos>(nextUs) * NS_PER_US + jackToMonotonic_);
        for (auto& out : outs_) {
            out->connected.store(jack_.portConnected(out->port) > 0, std::memory_order_relaxed);
            write_output(*out, frames, cycleStart, cycleEnd);
        }
        for (auto& in : ins_) {
            // Whether anything is connected, so that the machine knows when input may come:
            // looked at here, every period, rather than in JACK's connection callback, which
            // may run before the graph it reads has the new connection.
            in.handler->host_listening(jack_.portConnected(in.port) > 0);
            read_input(in, frames, cycleStart, cycleEnd);
        }
        if (renderer_) {
            auto* left = static_cast<float*>(jack_.portGetBuffer(audio_[0], frames));
            auto* right = static_cast<float*>(jack_.portGetBuffer(audio_[1], frames));
            renderer_->render_period(left, right, frames, cycleStart, cycleEnd);
        }
    }

    // Messages due before the end of this period go at the frame offset of their time (a late
    // one at offset 0); later ones wait in the ring for their period.
    void write_output(JackOut& out, jack_nframes_t frames, Nanos cycleStart, Nanos cycleEnd) const {
        void* buffer = jack_.portGetBuffer(out.port, frames);
        jack_.midiClearBuffer(buffer);
        jack_nframes_t lastOffset = 0;
        while (const auto header = out.ring.front()) {
            if (header->due >= cycleEnd) break;
            jack_nframes_t offset = 0;
            if (header->due > cycleStart) {
                offset = static_cast<jack_nframes_t>((header->due - cycleStart) * frames /
                                                     (cycleEnd - cycleStart));
            }
            offset = std::clamp(offset, lastOffset, frames - 1);
            jack_midi_data_t* room = jack_.midiEventReserve(buffer, offset, header->size);
            if (!room) {
                if (header->size > jack_.midiMaxEventSize(buffer)) {
                    // It can never fit this port's buffer: drop it rather than block the ring.
                    std::uint8_t scratch[MidiFramer::SYSEX_MAX];
                    out.ring.pop_into(scratch);
                    out.droppedCount.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                break;  // the period's buffer is full: the rest goes next period
            }
            out.ring.pop_into(room);
            lastOffset = offset;
        }
    }

    // Each event at the time of its frame: the period's times spread over its frames, the
    // same mapping the output uses, so a stamp always lies inside the period it came in. A
    // period's input comes all at once, at its start, so once it is read everything before
    // the period's end is known: the machine may run that far without anything coming for a
    // moment it has passed (and is held there until the next period is read).
    void read_input(JackIn& in, jack_nframes_t frames, Nanos cycleStart, Nanos cycleEnd) const {
        void* buffer = jack_.portGetBuffer(in.port, frames);
        const jack_nframes_t count = jack_.midiGetEventCount(buffer);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_.midiEventGet(&event, buffer, i) != 0) continue;
            const Nanos at = cycleStart + static_cast<Nanos>(std::min(event.time, frames)) *
                                              (cycleEnd - cycleStart) / std::max<Nanos>(frames, 1);
            in.handler->host_bytes(event.buffer, event.size, at);
        }
        in.handler->host_known_until(cycleEnd, cycleEnd - cycleStart);
        if (count > 0) in.handler->host_flush();
    }

    const JackLibrary& jack_;
    jack_client_t* client_;
    std::vector<std::unique_ptr<JackOut>> outs_;
    std::vector<JackIn> ins_;
    jack_port_t* audio_[2] = {nullptr, nullptr};
    HostAudioRenderer* renderer_ = nullptr;
    Nanos jackToMonotonic_ = 0;
    bool started_ = false;
    std::atomic<bool> serverGone_{false};
};

}  // namespace

std::unique_ptr<HostMidiBackend> open_jack_backend(std::string& error) {
    const JackLibrary* jack = jack_library(error);
    if (!jack) return nullptr;
    jack->setErrorFunction(&keep_jack_error);
    jack->setInfoFunction(&ignore_jack_info);
    jack_status_t status{};
    // Never start a server of our own: JACK is used only when the user runs one.
    jack_client_t* client = jack->clientOpen(OWN_CLIENT_NAME, JackNoStartServer, &status);
    if (!client) {
        error = jack_open_error(status);
        return nullptr;
    }
    return std::make_unique<JackBackend>(*jack, client);
}

}  // namespace vantor
