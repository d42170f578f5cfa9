#include "midi/host_midi.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "machine/machine.h"
#include "midi/host_edge.h"

namespace vantor {
namespace {

// How long the end waits for the last messages (the releases) to leave.
constexpr Nanos FLUSH_WAIT = 250 * NS_PER_MS;
// How often the link looks at what the user should know: connections made to our ports,
// input dropped, the server gone.
constexpr Nanos LOOK_INTERVAL = 1000 * NS_PER_MS;

class HostMidiLink;
// The notice of where MIDI goes, as things are now (defined with the rest of the wording).
std::string where_midi_goes(const HostMidiLink& link);

// Everything one card's host connection is made of, owned by the machine. Its shutdown stops
// the host threads before anything they call into goes away. While the program runs it keeps
// the machine's notice of where MIDI goes up to date.
class HostMidiLink final : public MachinePart, public InputSource {
public:
    explicit HostMidiLink(Machine& machine)
        : machine_(machine), lookTimer_(machine.scheduler(), [this](Nanos due) {
              look();
              lookTimer_.arm(due + LOOK_INTERVAL);
          }) {}
    ~HostMidiLink() override { HostMidiLink::shutdown(); }

    void drain(Nanos now) override {
        if (feed) feed->drain(now);
    }
    [[nodiscard]] bool may_deliver() const override { return feed && feed->listening(); }
    [[nodiscard]] Horizon horizon() const override { return feed ? feed->horizon() : Horizon{}; }
    void wake_at_next_hand_over() override {
        if (feed) feed->wake_at_next_hand_over();
    }
    // From the start on, the link looks at the host side now and then, even while the
    // program sleeps waiting for a key.
    void start_looking() { lookTimer_.arm(machine_.now() + LOOK_INTERVAL); }

    void shutdown() override {
        if (registered) machine_.remove_input_source(this);
        registered = false;
        lookTimer_.cancel();
        if (backend) {
            look();
            if (feed && feed->dropped() > 0) {
                machine_.notices().add("MIDI IN: " + std::to_string(feed->dropped()) +
                                       " bytes dropped in all (more than a MIDI cable carries)");
            }
        }
        // However the program ends, a receiver is not left with a note hanging: what our
        // messages left sounding is released before the ports close.
        if (backend && out && out->release_sounding(machine_.now()) > 0)
            backend->flush_output(FLUSH_WAIT);
        // The host's threads first: JACK's callback renders the live sound.
        if (backend) backend->stop();
        if (sound) sound->shutdown();
    }

    [[nodiscard]] std::string where() const { return where_midi_goes(*this); }

    std::unique_ptr<HostMidiBackend> backend;
    std::unique_ptr<HostOutSink> out;
    std::unique_ptr<HostInputFeed> feed;
    std::unique_ptr<MetronomeSink> metronome;
    std::unique_ptr<MachinePart> sound;  // what else plays MIDI OUT
    bool soundListens = false;
    HostOutPort* outPort = nullptr;
    HostOutPort* metronomePort = nullptr;
    HostMidiSettings settings;
    bool cableAtIn = false;   // MIDI IN is the loop cable's, not a host port's
    std::string soundNotice;  // what the notice says of what else plays MIDI OUT
    bool registered = false;

private:
    void look() {
        if (!backend) return;
        if (backend->gone()) {
            if (!goneSaid_) {
                // What was said of the ports no longer holds.
                machine_.notices().set_where("");
                machine_.notices().add("the " + backend->name() +
                                       " server has gone: the card's MIDI jacks are no longer "
                                       "connected");
            }
            goneSaid_ = true;
            return;
        }
        machine_.notices().set_where(where());
        if (feed && feed->dropped() > 0) {
            machine_.notices().add("MIDI IN gets more than a MIDI cable carries: input is being "
                                   "dropped");
        }
        const std::size_t outDropped =
            (outPort ? outPort->dropped() : 0) + (metronomePort ? metronomePort->dropped() : 0);
        if (outDropped > 0) {
            machine_.notices().add(backend->name() +
                                   " could not take all of MIDI OUT: messages are being dropped");
        }
    }

    Machine& machine_;
    Timer lookTimer_;
    bool goneSaid_ = false;
};

// MIDI OUT to MIDI IN. Each byte reaches MIDI IN with the time it left MIDI OUT, handed over
// from a timer rather than from inside the card's own output, so the card never sees its
// input while it is still sending.
class LoopCable final : public MachinePart, public MidiByteSink {
public:
    LoopCable(Scheduler& scheduler, MidiByteSink& cardIn)
        : cardIn_(cardIn), timer_(scheduler, [this](Nanos due) { deliver(due); }) {}
    void midi_byte(std::uint8_t byte, Nanos start) override {
        onCable_.emplace_back(byte, start);
        if (!timer_.armed()) timer_.arm(start);
    }

private:
    void deliver(Nanos due) {
        while (!onCable_.empty() && onCable_.front().second <= due) {
            const auto [byte, start] = onCable_.front();
            onCable_.pop_front();
            cardIn_.midi_byte(byte, start);
        }
        if (!onCable_.empty()) timer_.arm(onCable_.front().second);
    }
    MidiByteSink& cardIn_;
    std::deque<std::pair<std::uint8_t, Nanos>> onCable_;
    Timer timer_;
};

// Our MIDI OUT and MIDI IN ports' names: one port both ways where the system has such ports.
const char* own_out_name(const HostMidiBackend& backend) {
    return backend.duplex_ports() ? OWN_CARD_NAME : OWN_OUT_NAME;
}
const char* own_in_name(const HostMidiBackend& backend) {
    return backend.duplex_ports() ? OWN_CARD_NAME : OWN_IN_NAME;
}

// A full name that holds ours (JACK's client:port) says it all; the ALSA tools name a port by
// numbers, so there our name comes first and the numbers after it.
std::string describe_port(const HostMidiBackend& backend, const char* ownName,
                          const std::string& connected, const char* arrow) {
    const std::string full = backend.full_name(ownName);
    std::string text = full.find(ownName) != std::string::npos
                           ? "\"" + full + "\""
                           : "\"" + std::string(ownName) + "\" (" + full + ")";
    if (!connected.empty()) text += std::string(" ") + arrow + " " + connected;
    return text;
}

// The first setting that names a host port, as "VARIABLE names the MIDI port "VALUE"", or
// empty when none does. Saying which one matters: a misspelt VANTOR_METRONOME=bel is a port
// name, not the bell.
std::string named_port(const HostMidiSettings& s) {
    const auto names = [](const char* variable, const std::string& port) {
        return std::string(variable) + " names the MIDI port \"" + port + "\"";
    };
    if (!s.midiOut.empty()) return names("VANTOR_MIDI_OUT", s.midiOut);
    if (!s.midiIn.empty()) return names("VANTOR_MIDI_IN", s.midiIn);
    if (s.metronome == MetronomeMode::port && !s.metronomePort.empty())
        return names("VANTOR_METRONOME", s.metronomePort);
    return "";
}

// The host MIDI system the settings ask for; with `automatic`, ALSA if it is there, else JACK,
// else none (which is an error only when a port is named). False with `error` when the one
// asked for cannot be opened.
bool choose_backend(const HostMidiSettings& settings, const BackendOpener& open,
                    std::unique_ptr<HostMidiBackend>& backend, std::string& error) {
    switch (settings.backend) {
    case MidiBackendChoice::alsa:
    case MidiBackendChoice::jack:
        backend = open(settings.backend, error);
        return backend != nullptr;
    case MidiBackendChoice::automatic: {
        std::string alsaWhy, jackWhy;
        backend = open(MidiBackendChoice::alsa, alsaWhy);
        if (!backend) backend = open(MidiBackendChoice::jack, jackWhy);
        if (const std::string named = named_port(settings); !backend && !named.empty()) {
            error = named + " but there is no host MIDI system (" + alsaWhy + "; " + jackWhy + ")";
            return false;
        }
        return true;
    }
    case MidiBackendChoice::none: return true;
    }
    return true;
}

// No host MIDI system: the jacks stay unconnected; only a bell metronome can sound.
void attach_nothing(Machine& machine, const MidiJackEnds& jacks, const HostMidiSettings& settings,
                    std::unique_ptr<HostMidiLink> link, std::string& notice) {
    notice = settings.backend == MidiBackendChoice::none
                 ? "MIDI is off (VANTOR_MIDI=none): "
                 : "no host MIDI system (no ALSA sequencer, no JACK server): ";
    notice += jacks.cableAtIn ? "the card's MIDI OUT goes back into its MIDI IN through the loop "
                                "cable"
                              : "the card's MIDI jacks are not connected";
    if (link->metronome) {
        jacks.addMetronome(link->metronome.get());
        notice += "; metronome: terminal bell";
    }
    machine.notices().set_where(notice);
    machine.own(std::move(link));
}

// Our ports on the host system, connected where the settings name a port, and the card's
// jacks wired to them; `beforeStart` runs when the ports exist and the system is not yet
// started. False with `error` when a port cannot be opened or the system not started.
bool open_ports(Machine& machine, const MidiJackEnds& jacks, const HostMidiSettings& settings,
                HostMidiLink& link, const std::function<void(HostOutPort* midiOut)>& beforeStart,
                std::string& error) {
    const Nanos machineToHost = -machine.host_to_machine(0);
    HostMidiBackend& backend = *link.backend;
    HostOutPort* outPort = backend.open_output(own_out_name(backend), settings.midiOut, error);
    if (!outPort) return false;
    link.outPort = outPort;
    if (jacks.cardIn) {
        link.feed = std::make_unique<HostInputFeed>(
            machine.scheduler(), *jacks.cardIn,
            [&machine](Nanos monotonic) { return machine.host_to_machine(monotonic); },
            [&machine] { machine.wakeup().notify(); },
            // A back end that tells how far its input is known holds the machine there, and
            // its input needs no delay to keep its place.
            backend.tells_input_horizon() ? 0 : Machine::HOST_INPUT_DELAY);
        if (!backend.open_input(own_in_name(backend), settings.midiIn, link.feed.get(), error))
            return false;
    }
    if (settings.metronome == MetronomeMode::port) {
        link.metronomePort = backend.open_output(OWN_METRONOME_NAME, settings.metronomePort, error);
        if (!link.metronomePort) return false;
    }
    beforeStart(outPort);
    if (!backend.start(error)) return false;

    const Nanos latency = backend.output_latency();
    link.out = std::make_unique<HostOutSink>(*outPort, machineToHost, latency);
    jacks.addOut(link.out.get());
    if (link.metronomePort) {
        link.metronome = std::make_unique<HostMetronomeSink>(*link.metronomePort, machineToHost,
                                                             latency, settings.notes);
    }
    if (link.metronome) jacks.addMetronome(link.metronome.get());
    return true;
}

// The one line that says where MIDI goes.
std::string describe_connection(const HostMidiBackend& backend, const HostMidiSettings& settings,
                                bool hasInput, bool cableAtIn, bool metronomePort) {
    std::string notice = "MIDI via " + backend.name() + ": ";
    if (hasInput && backend.duplex_ports()) {
        notice += "MIDI OUT and IN " +
                  describe_port(backend, OWN_CARD_NAME, settings.midiOut, "->") +
                  (settings.midiIn.empty() ? "" : " <- " + settings.midiIn);
    } else {
        notice +=
            "MIDI OUT " + describe_port(backend, own_out_name(backend), settings.midiOut, "->");
        if (hasInput) {
            notice +=
                ", MIDI IN " + describe_port(backend, own_in_name(backend), settings.midiIn, "<-");
        } else if (cableAtIn) {
            notice += ", MIDI IN: the loop cable from MIDI OUT";
        }
    }
    if (metronomePort) {
        notice += ", metronome " +
                  describe_port(backend, OWN_METRONOME_NAME, settings.metronomePort, "->");
    } else {
        notice += settings.metronome == MetronomeMode::bell ? ", metronome: terminal bell"
                                                            : ", metronome off";
    }
    return notice;
}

std::string where_midi_goes(const HostMidiLink& link) {
    const HostMidiBackend& b = *link.backend;
    std::string text = describe_connection(b, link.settings, link.feed != nullptr, link.cableAtIn,
                                           link.metronomePort != nullptr) +
                       link.soundNotice;
    std::vector<std::string> loose;
    // The built-in synthesizer listens to MIDI OUT itself.
    if (!link.soundListens && b.connections(own_out_name(b), true) == 0)
        loose.push_back("MIDI OUT");
    if (link.feed && b.connections(own_in_name(b), false) == 0) loose.push_back("MIDI IN");
    if (!loose.empty()) {
        text += "; nothing is connected to " + loose[0] +
                (loose.size() > 1 ? " or " + loose[1] : std::string()) + " yet: connect with " +
                b.connect_tool() + " (./vantor ports lists the ports) or name them in " +
                (loose.size() > 1         ? "VANTOR_MIDI_OUT and VANTOR_MIDI_IN"
                 : loose[0] == "MIDI OUT" ? "VANTOR_MIDI_OUT"
                                          : "VANTOR_MIDI_IN");
    }
    return text;
}

}  // namespace

bool attach_host_midi_with(Machine& machine, const MidiJackEnds& jacks,
                           const HostMidiSettings& settings, const BackendOpener& open,
                           std::string& error, std::string& notice, const SoundOpener& sound) {
    auto link = std::make_unique<HostMidiLink>(machine);
    if (!choose_backend(settings, open, link->backend, error)) return false;
    link->settings = settings;
    link->cableAtIn = jacks.cableAtIn;
    // Without a MIDI system the metronome would have nowhere to sound: the terminal's bell
    // stands in, unless it is asked to be silent.
    if (settings.metronome == MetronomeMode::bell ||
        (!link->backend && settings.metronome == MetronomeMode::port)) {
        link->metronome = std::make_unique<BellMetronomeSink>();
    }
    std::string soundNotice;
    const auto openSound = [&](const HostOutPort* midiOut) {
        if (!sound) return;
        SoundParts parts = sound(link->backend.get(), midiOut, settings, soundNotice);
        link->sound = std::move(parts.part);
        link->soundListens = parts.listensToMidiOut;
    };
    if (!link->backend) {
        openSound(nullptr);
        attach_nothing(machine, jacks, settings, std::move(link), notice);
        notice += soundNotice;
        machine.notices().set_where(notice);
        return true;
    }

    if (!open_ports(machine, jacks, settings, *link, openSound, error)) return false;
    if (link->feed) {
        machine.add_input_source(link.get());
        link->registered = true;
    }
    link->soundNotice = soundNotice;
    notice = link->where();
    machine.notices().set_where(notice);
    link->start_looking();
    machine.own(std::move(link));
    return true;
}

bool attach_host_midi(Machine& machine, const MidiJackEnds& jacks, std::string& error,
                      const SoundOpener& sound) {
    HostMidiSettings settings;
    if (!read_host_midi_settings([](const char* name) { return std::getenv(name); }, settings,
                                 error))
        return false;
    std::string notice;
    const BackendOpener open = [](MidiBackendChoice which, std::string& why) {
        return which == MidiBackendChoice::alsa ? open_alsa_backend(why) : open_jack_backend(why);
    };
    if (!attach_host_midi_with(machine, jacks, settings, open, error, notice, sound)) return false;
    std::fprintf(stderr, "vantor: %s\n", notice.c_str());
    return true;
}

void attach_cable(Machine& machine, const MidiJackEnds& jacks) {
    if (!jacks.cardIn) return;
    auto cable = std::make_unique<LoopCable>(machine.scheduler(), *jacks.cardIn);
    jacks.addOut(cable.get());
    machine.own(std::move(cable));
}

int list_host_midi_ports(std::ostream& out) {
    int systems = 0;
    std::string why;
    if (auto alsa = open_alsa_backend(why)) {
        ++systems;
        out << "ALSA sequencer ports (VANTOR_MIDI=alsa; name one as client:port):\n";
        const auto listed = alsa->ports();
        if (listed.empty()) out << "  (none)\n";
        for (const HostPortInfo& port : listed) {
            char line[256];
            std::snprintf(line, sizeof line, " %3d:%-3d  %-32s %-32s %s\n", port.client, port.port,
                          port.clientName.c_str(), port.portName.c_str(),
                          port.canSendTo && port.canReceiveFrom ? "in/out"
                          : port.canSendTo                      ? "takes MIDI"
                          : port.canReceiveFrom                 ? "gives MIDI"
                                                                : "");
            out << line;
        }
        out << "  while a program of the suite runs, its card is the client " << OWN_CLIENT_NAME
            << ": port 0 \"" << OWN_CARD_NAME << "\" (write to it for MIDI IN, read it for MIDI "
            << "OUT), port 1 \"" << OWN_METRONOME_NAME << "\"\n";
    } else {
        out << why << "\n";
    }
    why.clear();
    if (auto jack = open_jack_backend(why)) {
        ++systems;
        out << "JACK MIDI ports (VANTOR_MIDI=jack; name one by its full name):\n";
        const auto listed = jack->ports();
        if (listed.empty()) out << "  (none)\n";
        for (const HostPortInfo& port : listed) {
            out << "  " << port.portName
                << (port.canSendTo        ? "  (takes MIDI)"
                    : port.canReceiveFrom ? "  (gives MIDI)"
                                          : "")
                << "\n";
        }
        out << "  while a program of the suite runs: " << OWN_CLIENT_NAME << ":" << OWN_IN_NAME
            << ", " << OWN_CLIENT_NAME << ":" << OWN_OUT_NAME << ", " << OWN_CLIENT_NAME << ":"
            << OWN_METRONOME_NAME << "\n";
    } else {
        out << why << "\n";
    }
    return systems > 0 ? 0 : 1;
}

}  // namespace vantor
