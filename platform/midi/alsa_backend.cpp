// The ALSA sequencer: one client "VANTOR" with ports of our own that other programs connect
// to (aconnect, a synthesiser's own menus), or that we connect to a named port. Like a
// hardware card's, the card's MIDI port goes both ways: others write to it to reach MIDI IN
// and read from it to hear MIDI OUT. Outgoing
// messages are scheduled on a sequencer queue of our own in real time, so the kernel sends
// each at its time even when the machine ran a little ahead; incoming events are read by one
// thread that only hands the bytes on.
#include <alloca.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <map>
#include <thread>

#include "midi/alsa_library.h"
#include "midi/host_port.h"
#include "midi/midi_framer.h"
#include "midi/midi_settings.h"

namespace vantor {
namespace {

// alsa-lib prints its own errors; our one line says what failed instead.
void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

std::string alsa_error(const AlsaLibrary& alsa, const std::string& what, int code) {
    return "ALSA sequencer: " + what + ": " + alsa.strerror(code);
}

// The kernel queue schedules; the margin only covers the machine thread handing a byte over
// a little after its time.
constexpr Nanos ALSA_LATENCY = 1 * NS_PER_MS;
// An encoder or decoder holds one whole message, System Exclusive included.
constexpr std::size_t CODER_BYTES = MidiFramer::SYSEX_MAX;

// alsa-lib's records are opaque and sized by the library that is loaded: its _alloca macros,
// done through the table (each call site gives the stack room, as the macros do).
template <typename Record>
Record* cleared(void* room, std::size_t size) {
    std::memset(room, 0, size);
    return static_cast<Record*>(room);
}

class AlsaBackend;

struct AlsaOut final : HostOutPort {
    const AlsaLibrary* alsa = nullptr;
    AlsaBackend* backend = nullptr;
    int port = -1;
    std::string ownName;
    std::string connectTo;
    snd_midi_event_t* encoder = nullptr;
    std::size_t droppedCount = 0;

    ~AlsaOut() override {
        if (encoder) alsa->midiEventFree(encoder);
    }
    void send(const std::uint8_t* bytes, std::size_t size, Nanos due) override;
    [[nodiscard]] std::size_t dropped() const override { return droppedCount; }
    [[nodiscard]] bool listened() const override;
};

struct AlsaIn {
    int port = -1;
    std::string ownName;
    std::string connectFrom;
    HostInputHandler* handler = nullptr;
};

class AlsaBackend final : public HostMidiBackend {
public:
    AlsaBackend(const AlsaLibrary& alsa, snd_seq_t* seq, int queue)
        : alsa_(alsa), seq_(seq), queue_(queue) {}
    ~AlsaBackend() override {
        stop();
        outs_.clear();
        if (decoder_) alsa_.midiEventFree(decoder_);
        if (queue_ >= 0) alsa_.seqFreeQueue(seq_, queue_);
        alsa_.seqClose(seq_);
        if (stopFd_ >= 0) close(stopFd_);
    }

    [[nodiscard]] std::string name() const override { return "ALSA sequencer"; }

    HostOutPort* open_output(const std::string& ownName, const std::string& connectTo,
                             std::string& error) override {
        const int port =
            own_port(ownName, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, error);
        if (port < 0) return nullptr;
        auto out = std::make_unique<AlsaOut>();
        out->alsa = &alsa_;
        out->backend = this;
        out->port = port;
        out->ownName = ownName;
        out->connectTo = connectTo;
        if (const int rc = alsa_.midiEventNew(CODER_BYTES, &out->encoder); rc < 0) {
            error = alsa_error(alsa_, "cannot make a MIDI encoder", rc);
            return nullptr;
        }
        outs_.push_back(std::move(out));
        return outs_.back().get();
    }

    bool open_input(const std::string& ownName, const std::string& connectFrom,
                    HostInputHandler* handler, std::string& error) override {
        const int port =
            own_port(ownName, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, error);
        if (port < 0) return false;
        stamp_arrivals(port);
        ins_.push_back(AlsaIn{port, ownName, connectFrom, handler});
        return true;
    }

    bool start(std::string& error) override {
        const auto listing = ports();
        for (const auto& out : outs_) {
            if (out->connectTo.empty()) continue;
            const auto target = select_alsa_port(listing, out->connectTo, PortUse::sendTo, error);
            if (!target) return false;
            if (const int rc = alsa_.seqConnectTo(seq_, out->port, target->client, target->port);
                rc < 0 && rc != -EBUSY) {
                error = alsa_error(alsa_, "cannot connect to " + out->connectTo, rc);
                return false;
            }
        }
        for (const auto& in : ins_) {
            if (in.connectFrom.empty()) continue;
            const auto source =
                select_alsa_port(listing, in.connectFrom, PortUse::receiveFrom, error);
            if (!source) return false;
            if (const int rc = alsa_.seqConnectFrom(seq_, in.port, source->client, source->port);
                rc < 0 && rc != -EBUSY) {
                error = alsa_error(alsa_, "cannot connect from " + in.connectFrom, rc);
                return false;
            }
        }
        if (const int rc = alsa_.seqControlQueue(seq_, queue_, SND_SEQ_EVENT_START, 0, nullptr);
            rc < 0) {
            error = alsa_error(alsa_, "cannot start the queue", rc);
            return false;
        }
        alsa_.seqDrainOutput(seq_);
        // Queue time 0 on the monotonic clock: read the queue's time between two readings.
        const std::size_t statusSize = alsa_.seqQueueStatusSizeof();
        auto* status = cleared<snd_seq_queue_status_t>(alloca(statusSize), statusSize);
        const Nanos before = monotonic_now();
        if (const int rc = alsa_.seqGetQueueStatus(seq_, queue_, status); rc < 0) {
            error = alsa_error(alsa_, "cannot read the queue", rc);
            return false;
        }
        const Nanos after = monotonic_now();
        const snd_seq_real_time_t* t = alsa_.seqQueueStatusGetRealTime(status);
        queueZero_ = (before + after) / 2 - (static_cast<Nanos>(t->tv_sec) * NS_PER_S + t->tv_nsec);

        if (!ins_.empty()) {
            if (const int rc = alsa_.midiEventNew(CODER_BYTES, &decoder_); rc < 0) {
                error = alsa_error(alsa_, "cannot make a MIDI decoder", rc);
                return false;
            }
            alsa_.midiEventNoStatus(decoder_, 1);  // every message with its status byte
            stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (stopFd_ < 0) {
                error = "ALSA sequencer: cannot make the input thread's stop signal";
                return false;
            }
            reader_ = std::thread([this] { read_loop(); });
        }
        return true;
    }

    bool flush_output(Nanos timeout) override {
        // Scheduled events still in the queue go when the client closes; wait until the
        // queue's time has passed the last of them.
        const Nanos end = monotonic_now() + timeout;
        while (alsa_.seqDrainOutput(seq_) > 0) {
            if (monotonic_now() >= end) return false;
            const timespec step{0, 1'000'000};
            nanosleep(&step, nullptr);
        }
        const Nanos until = std::min(end, lastDue_ + ALSA_LATENCY);
        const Nanos wait = until - monotonic_now();
        if (wait > 0) {
            const timespec rest{static_cast<time_t>(wait / NS_PER_S),
                                static_cast<long>(wait % NS_PER_S)};
            nanosleep(&rest, nullptr);
        }
        return lastDue_ + ALSA_LATENCY <= end;
    }

    void stop() override {
        if (reader_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
            reader_.join();
        }
    }

    [[nodiscard]] Nanos output_latency() const override { return ALSA_LATENCY; }

    // The ALSA tools (aconnect, aplaymidi -p) read the part after the colon as a port number.
    [[nodiscard]] std::string full_name(const std::string& ownName) const override {
        const auto found = ownPorts_.find(ownName);
        return std::to_string(alsa_.seqClientId(seq_)) + ":" +
               (found == ownPorts_.end() ? ownName : std::to_string(found->second));
    }

    [[nodiscard]] bool duplex_ports() const override { return true; }
    [[nodiscard]] int connections(const std::string& ownName, bool output) const override {
        const auto found = ownPorts_.find(ownName);
        if (found == ownPorts_.end()) return -1;
        const int port = found->second;
        const std::size_t querySize = alsa_.seqQuerySubscribeSizeof();
        auto* query = cleared<snd_seq_query_subscribe_t>(alloca(querySize), querySize);
        snd_seq_addr_t root{};
        root.client = static_cast<unsigned char>(alsa_.seqClientId(seq_));
        root.port = static_cast<unsigned char>(port);
        alsa_.seqQuerySubscribeSetRoot(query, &root);
        alsa_.seqQuerySubscribeSetType(query,
                                       output ? SND_SEQ_QUERY_SUBS_READ : SND_SEQ_QUERY_SUBS_WRITE);
        alsa_.seqQuerySubscribeSetIndex(query, 0);
        if (alsa_.seqQueryPortSubscribers(seq_, query) < 0) return 0;  // none: nothing to list
        return alsa_.seqQuerySubscribeGetNumSubs(query);
    }
    [[nodiscard]] std::string connect_tool() const override { return "aconnect"; }

    [[nodiscard]] std::vector<HostPortInfo> ports() const override {
        std::vector<HostPortInfo> result;
        const std::size_t clientSize = alsa_.seqClientInfoSizeof();
        const std::size_t portSize = alsa_.seqPortInfoSizeof();
        auto* client = cleared<snd_seq_client_info_t>(alloca(clientSize), clientSize);
        auto* port = cleared<snd_seq_port_info_t>(alloca(portSize), portSize);
        alsa_.seqClientInfoSetClient(client, -1);
        while (alsa_.seqQueryNextClient(seq_, client) >= 0) {
            const int id = alsa_.seqClientInfoGetClient(client);
            if (id == alsa_.seqClientId(seq_)) continue;
            alsa_.seqPortInfoSetClient(port, id);
            alsa_.seqPortInfoSetPort(port, -1);
            while (alsa_.seqQueryNextPort(seq_, port) >= 0) {
                const unsigned caps = alsa_.seqPortInfoGetCapability(port);
                if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
                HostPortInfo info;
                info.client = id;
                info.clientName = alsa_.seqClientInfoGetName(client);
                info.port = alsa_.seqPortInfoGetPort(port);
                info.portName = alsa_.seqPortInfoGetName(port);
                info.canSendTo =
                    (caps & SND_SEQ_PORT_CAP_WRITE) && (caps & SND_SEQ_PORT_CAP_SUBS_WRITE);
                info.canReceiveFrom =
                    (caps & SND_SEQ_PORT_CAP_READ) && (caps & SND_SEQ_PORT_CAP_SUBS_READ);
                result.push_back(std::move(info));
            }
        }
        return result;
    }

    void send_event(AlsaOut& out, const std::uint8_t* bytes, std::size_t size, Nanos due) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        alsa_.midiEventResetEncode(out.encoder);
        const long used =
            alsa_.midiEventEncode(out.encoder, bytes, static_cast<long>(size), &event);
        if (used <= 0) {
            ++out.droppedCount;
            return;
        }
        // An undefined real-time status (0xF9, 0xFD) has no sequencer event. Receivers ignore
        // such bytes anyway, so leaving it out loses nothing: it is not counted as MIDI OUT
        // the sequencer could not take (the continuity test's 0xF9 said so on every run).
        if (event.type == SND_SEQ_EVENT_NONE) return;
        snd_seq_ev_set_source(&event, out.port);
        snd_seq_ev_set_subs(&event);
        lastDue_ = std::max(lastDue_, due);
        const Nanos at = std::max<Nanos>(0, due - queueZero_);
        snd_seq_real_time_t time{static_cast<unsigned>(at / NS_PER_S),
                                 static_cast<unsigned>(at % NS_PER_S)};
        snd_seq_ev_schedule_real(&event, queue_, 0, &time);
        if (alsa_.seqEventOutput(seq_, &event) < 0 || alsa_.seqDrainOutput(seq_) < 0) {
            ++out.droppedCount;
            alsa_.seqDropOutput(seq_);
        }
    }

private:
    // Our port `name` with `caps` added: made on first use (numbered from 0 in the order they
    // are made), and an output and an input of one name are one port that goes both ways.
    int own_port(const std::string& name, unsigned caps, std::string& error) {
        if (const auto found = ownPorts_.find(name); found != ownPorts_.end()) {
            const std::size_t infoSize = alsa_.seqPortInfoSizeof();
            auto* info = cleared<snd_seq_port_info_t>(alloca(infoSize), infoSize);
            int rc = alsa_.seqGetPortInfo(seq_, found->second, info);
            if (rc >= 0) {
                alsa_.seqPortInfoSetCapability(info, alsa_.seqPortInfoGetCapability(info) | caps);
                rc = alsa_.seqSetPortInfo(seq_, found->second, info);
            }
            if (rc < 0) {
                error = alsa_error(alsa_, "cannot open the port \"" + name + "\" both ways", rc);
                return -1;
            }
            return found->second;
        }
        const int port = alsa_.seqCreateSimplePort(seq_, name.c_str(), caps,
                                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC |
                                                       SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0) {
            error = alsa_error(alsa_, "cannot create the port \"" + name + "\"", port);
            return -1;
        }
        ownPorts_.emplace(name, port);
        return port;
    }

    // The kernel stamps every event that reaches `port` with our queue's real time as it
    // arrives, so that input keeps its time however late the input thread runs. Without
    // (an old kernel), the input thread's reading time stands in.
    void stamp_arrivals(int port) {
        const std::size_t infoSize = alsa_.seqPortInfoSizeof();
        auto* info = cleared<snd_seq_port_info_t>(alloca(infoSize), infoSize);
        if (alsa_.seqGetPortInfo(seq_, port, info) < 0) return;
        alsa_.seqPortInfoSetTimestamping(info, 1);
        alsa_.seqPortInfoSetTimestampReal(info, 1);
        alsa_.seqPortInfoSetTimestampQueue(info, queue_);
        alsa_.seqSetPortInfo(seq_, port, info);
    }

    // When `event` reached us on the monotonic clock: its stamp on our queue, else now.
    [[nodiscard]] Nanos arrival(const snd_seq_event_t& event) const {
        const Nanos now = monotonic_now();
        if (event.queue != queue_ ||
            (event.flags & SND_SEQ_TIME_STAMP_MASK) != SND_SEQ_TIME_STAMP_REAL)
            return now;
        const Nanos stamped = queueZero_ + static_cast<Nanos>(event.time.time.tv_sec) * NS_PER_S +
                              event.time.time.tv_nsec;
        return std::min(stamped, now);
    }

    void read_loop() {
        const int count = alsa_.seqPollDescriptorsCount(seq_, POLLIN);
        std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
        alsa_.seqPollDescriptors(seq_, fds.data(), static_cast<unsigned>(count), POLLIN);
        fds[static_cast<std::size_t>(count)] = {stopFd_, POLLIN, 0};
        std::uint8_t bytes[CODER_BYTES];
        while (true) {
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
            if (fds.back().revents & POLLIN) return;
            snd_seq_event_t* event = nullptr;
            bool any = false;
            while (alsa_.seqEventInput(seq_, &event) >= 0 && event) {  // -EAGAIN: all read
                const Nanos arrived = arrival(*event);
                const long size = alsa_.midiEventDecode(decoder_, bytes, sizeof bytes, event);
                if (size > 0) {
                    for (const auto& in : ins_) {
                        if (in.port == event->dest.port) {
                            in.handler->host_bytes(bytes, static_cast<std::size_t>(size), arrived);
                            any = true;
                        }
                    }
                }
                if (alsa_.seqEventInputPending(seq_, 0) <= 0) break;
            }
            if (any)
                for (const auto& in : ins_) in.handler->host_flush();
        }
    }

public:
    // How many read from our port `port` (the sequencer's count of read subscriptions). The
    // query is one ioctl that touches none of the handle's buffers, so any thread may ask.
    int read_subscribers(int port) const {
        const std::size_t infoSize = alsa_.seqPortInfoSizeof();
        auto* info = cleared<snd_seq_port_info_t>(alloca(infoSize), infoSize);
        if (alsa_.seqGetPortInfo(seq_, port, info) < 0) return 0;
        return alsa_.seqPortInfoGetReadUse(info);
    }

private:
    const AlsaLibrary& alsa_;
    snd_seq_t* seq_;
    int queue_;
    Nanos queueZero_ = 0;  // CLOCK_MONOTONIC at queue time 0
    Nanos lastDue_ = 0;    // the latest time an event was scheduled for (CLOCK_MONOTONIC)
    std::vector<std::unique_ptr<AlsaOut>> outs_;
    std::vector<AlsaIn> ins_;
    std::map<std::string, int> ownPorts_;  // our ports by name
    snd_midi_event_t* decoder_ = nullptr;
    int stopFd_ = -1;
    std::thread reader_;
};

void AlsaOut::send(const std::uint8_t* bytes, std::size_t size, Nanos due) {
    backend->send_event(*this, bytes, size, due);
}

bool AlsaOut::listened() const { return backend->read_subscribers(port) > 0; }

// A queue runs on the kernel's system timer unless told otherwise, which schedules in whole
// jiffies (4 ms at HZ=250); the high-resolution timer keeps events to their microsecond.
// Where it is missing the queue keeps its default.
void use_high_resolution_timer(const AlsaLibrary& alsa, snd_seq_t* seq, int queue) {
    const std::size_t timerSize = alsa.seqQueueTimerSizeof();
    const std::size_t idSize = alsa.timerIdSizeof();
    auto* timer = cleared<snd_seq_queue_timer_t>(alloca(timerSize), timerSize);
    auto* id = cleared<snd_timer_id_t>(alloca(idSize), idSize);
    if (alsa.seqGetQueueTimer(seq, queue, timer) < 0) return;
    alsa.timerIdSetClass(id, SND_TIMER_CLASS_GLOBAL);
    alsa.timerIdSetSclass(id, SND_TIMER_SCLASS_NONE);
    alsa.timerIdSetCard(id, -1);
    alsa.timerIdSetDevice(id, SND_TIMER_GLOBAL_HRTIMER);
    alsa.timerIdSetSubdevice(id, 0);
    alsa.seqQueueTimerSetType(timer, SND_SEQ_TIMER_ALSA);
    alsa.seqQueueTimerSetId(timer, id);
    alsa.seqQueueTimerSetResolution(timer, 0);
    alsa.seqSetQueueTimer(seq, queue, timer);
}

}  // namespace

std::unique_ptr<HostMidiBackend> open_alsa_backend(std::string& error) {
    const AlsaLibrary* alsa = alsa_library(error);
    if (!alsa) return nullptr;
    alsa->libErrorSetHandler(&quiet_alsa_errors);
    snd_seq_t* seq = nullptr;
    if (const int rc = alsa->seqOpen(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0); rc < 0) {
        error = "ALSA sequencer: cannot open /dev/snd/seq: " + std::string(alsa->strerror(rc));
        return nullptr;
    }
    // Neither thread may ever wait on the sequencer: the input thread sleeps in poll() (with
    // its stop signal), and output that the kernel cannot take is dropped and counted.
    alsa->seqNonblock(seq, 1);
    alsa->seqSetClientName(seq, OWN_CLIENT_NAME);
    const int queue = alsa->seqAllocNamedQueue(seq, OWN_CLIENT_NAME);
    if (queue < 0) {
        error = alsa_error(*alsa, "cannot allocate a queue", queue);
        alsa->seqClose(seq);
        return nullptr;
    }
    use_high_resolution_timer(*alsa, seq, queue);
    return std::make_unique<AlsaBackend>(*alsa, seq, queue);
}

}  // namespace vantor
