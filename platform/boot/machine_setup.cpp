#include "boot/machine_setup.h"

#include <sched.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "boot/machine_settings.h"
#include "dos/dos_boot.h"
#include "dos/drive_table.h"
#include "machine/irq_noise.h"
#include "midi/host_midi.h"
#include "mpu401/mpu401.h"
#include "scenario/script.h"
#include "scenario/script_frontend.h"
#include "scenario/trace.h"
#include "screen/terminal_frontend.h"
#include "syncbox/sync_box.h"
#include "synth/audio_file.h"
#include "synth/synth_settings.h"
#include "synth/synth_sound.h"

extern char** environ;

namespace vantor {

namespace fs = std::filesystem;

namespace {

struct Cards {
    std::vector<Mpu401*> cards;
    std::map<std::uint16_t, MidiByteSink*> inputs;
};

Cards install_cards(Machine& machine) {
    Cards result;
    for (const CardConfig& config : machine.config().cards) {
        auto card =
            std::make_unique<Mpu401>(machine.scheduler(), machine.bus_irq_line(config.irq), config);
        card->install(machine.bus());
        result.inputs[config.port] = card.get();
        result.cards.push_back(card.get());
        machine.own(std::move(card));
    }
    for (const IrqNoiseConfig& noise : machine.config().irqNoise)
        machine.own(std::make_unique<IrqNoise>(machine.scheduler(), machine.bus_irq_line(noise.irq),
                                               noise.every));
    return result;
}

MidiJackEnds jacks_of(Mpu401& card) {
    return MidiJackEnds{&card, [&card](MidiByteSink* s) { card.add_midi_out(s); },
                        [&card](MetronomeSink* s) { card.add_metronome(s); }};
}

// The sync box hears the card's MIDI OUT and answers into its MIDI IN.
void attach_syncbox(Machine& machine, const MidiJackEnds& jacks) {
    auto box =
        std::make_unique<SyncBox>(machine.scheduler(), *jacks.cardIn, machine.config().syncboxFile);
    jacks.addOut(box.get());
    machine.own(std::move(box));
}

std::unique_ptr<Machine> build_scripted(const char* scriptPath) {
    if (std::string why; !check_script_setting(scriptPath, why)) {
        std::fprintf(stderr, "vantor: %s\n", why.c_str());
        return nullptr;
    }
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vantor: cannot read the script %s: %s\n", scriptPath,
                     std::strerror(errno));
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    ScriptError error;
    auto script = parse_script(text.str(), error);
    if (!script) {
        std::fprintf(stderr, "vantor: %s:%d: %s\n", scriptPath, error.line, error.message.c_str());
        return nullptr;
    }
    const fs::path scriptDir = fs::absolute(scriptPath).parent_path();
    for (const auto& [letter, dir] : script->drives) {
        const fs::path p = dir;
        script->config.drives[letter] =
            (p.is_absolute() ? p : scriptDir / p).lexically_normal().string();
    }
    if (!script->syncboxFile.empty()) {
        const fs::path p = script->syncboxFile;
        script->config.syncboxFile =
            (p.is_absolute() ? p : scriptDir / p).lexically_normal().string();
    }

    script->config.scripted = true;
    dos_boot(script->config);
    auto machine = std::make_unique<Machine>(script->config, ClockKind::virtual_);
    Cards cards = install_cards(*machine);

    fs::path traceDir;
    if (const char* trace = std::getenv("VANTOR_TRACE"); trace && *trace) {
        traceDir = trace;
        std::error_code ec;
        fs::create_directories(traceDir, ec);
        if (ec) {
            std::fprintf(stderr, "vantor: cannot create the trace folder %s: %s\n", trace,
                         ec.message().c_str());
            return nullptr;
        }
        machine->set_trace_dir(traceDir);
        // The first card's traces; files exist even when nothing is written to them.
        auto cardTrace = std::make_unique<CardTrace>(*machine, traceDir / "card.txt");
        auto midiOut = std::make_unique<MidiOutTrace>(*machine, traceDir / "midi-out.txt");
        auto metronome = std::make_unique<MetronomeTrace>(traceDir / "metronome.txt");
        if (!cards.cards.empty()) {
            cards.cards.front()->set_observer(cardTrace.get());
            cards.cards.front()->add_midi_out(midiOut.get());
            cards.cards.front()->add_metronome(metronome.get());
        }
        machine->own(std::move(cardTrace));
        machine->own(std::move(midiOut));
        machine->own(std::move(metronome));
        if (machine->config().synth && !cards.cards.empty()) {
            std::string why;
            auto audio = AudioFile::open(machine->scheduler(), (traceDir / "audio.wav").string(),
                                         choose_sound_font(machine->config().synthSoundFont),
                                         MetronomeNotes{}, why);
            if (!audio) {
                std::fprintf(stderr, "vantor: %s: no synthesizer: %s\n", scriptPath, why.c_str());
            } else {
                cards.cards.front()->add_midi_out(&audio->feed());
                cards.cards.front()->add_metronome(&audio->feed());
                machine->own(std::move(audio));
            }
        }
    } else if (!cards.cards.empty()) {
        auto watch = std::make_unique<ActivityWatch>(*machine);
        cards.cards.front()->set_observer(watch.get());
        cards.cards.front()->add_midi_out(watch.get());
        machine->own(std::move(watch));
    }
    if (machine->config().cable && !cards.cards.empty())
        attach_cable(*machine, jacks_of(*cards.cards.front()));
    if (machine->config().syncbox && !cards.cards.empty())
        attach_syncbox(*machine, jacks_of(*cards.cards.front()));

    const std::uint16_t first =
        machine->config().cards.empty() ? 0 : machine->config().cards.front().port;
    machine->set_frontend(
        std::make_unique<ScriptFrontend>(std::move(*script), traceDir, cards.inputs, first));
    return machine;
}

std::unique_ptr<Machine> build_real() {
    MachineConfig config;
    std::string why;
    if (!read_machine_settings([](const char* name) { return std::getenv(name); }, config, why) ||
        !check_drive_settings(environ, why)) {
        std::fprintf(stderr, "vantor: %s\n", why.c_str());
        return nullptr;
    }
    for (const std::string& warning : unknown_setting_warnings(environ))
        std::fprintf(stderr, "vantor: %s\n", warning.c_str());
    config.drives = dos::drive_variables(environ);
    if (config.syncbox) {
        const char* file = std::getenv("VANTOR_SYNCBOX_FILE");
        config.syncboxFile = file && *file ? std::string(file) : default_syncbox_file().string();
    }
    dos_boot(config);
    auto machine = std::make_unique<Machine>(config, ClockKind::real);
    Cards cards = install_cards(*machine);
    if (!cards.cards.empty()) {
        const MidiJackEnds jacks = jacks_of(*cards.cards.front());
        if (config.cable) attach_cable(*machine, jacks);
        std::string error;
        if (config.syncbox) {
            // The box takes the card's jacks the way a MIDI cable pair to it would.
            attach_syncbox(*machine, jacks);
            std::fprintf(stderr,
                         "vantor: the emulated sync box is on the card's MIDI jacks (its memory: "
                         "%s)\n",
                         config.syncboxFile.empty() ? "not kept" : config.syncboxFile.c_str());
        } else {
            // The built-in synthesizer plays MIDI OUT beside the host port, as it says.
            SynthSettings synth;
            Machine& m = *machine;
            const SoundOpener sound =
                [&m, &jacks, &synth](HostMidiBackend* backend, const HostOutPort* midiOut,
                                     const HostMidiSettings& settings, std::string& notice) {
                    return open_synth_sound(m, jacks, synth, backend, midiOut, settings, notice);
                };
            // With the loop cable in, MIDI IN is the cable's alone: bytes from a host port
            // would run into its bytes in mid-message, as two cables on one jack would.
            MidiJackEnds hostJacks = jacks;
            if (config.cable) {
                hostJacks.cardIn = nullptr;
                hostJacks.cableAtIn = true;
            }
            if (!read_synth_settings([](const char* name) { return std::getenv(name); }, synth,
                                     error) ||
                !attach_host_midi(*machine, hostJacks, error, sound)) {
                std::fprintf(stderr, "vantor: %s\n", error.c_str());
                machine->shutdown();
                return nullptr;
            }
        }
    }
    machine->set_frontend(make_terminal_frontend());
    // The machine's thread is the card's: on a busy host it must not queue behind every other
    // program for the processor, or an echo comes a time slice late (1 ms and more with every
    // core busy). It asks for the lowest real-time priority, below any JACK thread, where the
    // user may have it (rtprio in limits.conf, root); elsewhere nothing changes. Not handed
    // down: threads started later and the programs the DOS shell runs are ordinary ones.
    const sched_param lowest{1};
    (void)sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &lowest);
    return machine;
}

}  // namespace

std::unique_ptr<Machine> build_machine() {
    // A file-size limit (ulimit -f) is a short write for the DOS layer, as a full disk is,
    // not the end of the process in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const char* script = std::getenv("VANTOR_SCRIPT"); script && *script) {
        // A scripted run's standard output is written in step with it; a reader that went away
        // is that write's EPIPE, which ends the run as a closed pipe does, traces written.
        std::signal(SIGPIPE, SIG_IGN);
        return build_scripted(script);
    }
    return build_real();
}

}  // namespace vantor
