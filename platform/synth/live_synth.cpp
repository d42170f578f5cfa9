#include "synth/live_synth.h"

#include <atomic>
#include <filesystem>

#include "machine/host_clock.h"
#include "midi/alsa_library.h"
#include "synth/fluid_library.h"

namespace vantor {

namespace {
// FluidSynth's own audio output, tried in this order: what a desktop runs today first.
constexpr const char* AUDIO_DRIVERS[] = {"pipewire", "pulseaudio", "alsa"};
constexpr int DRIVER_SAMPLE_RATE = 48000;
constexpr int DRIVER_PERIOD = 256;
constexpr int DRIVER_PERIODS = 2;
// libasound prints its own complaints (no sound card, say) on standard error; the one line we
// write says what matters.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// On top of the driver's buffers, for the machine thread's own wake-up delay.
constexpr Nanos WAKE_MARGIN = 1 * NS_PER_MS;
}  // namespace

// A FluidSynth audio driver calling back into the player. Its clock is the count of frames it
// asked for: block n starts at the first callback's time plus n frames, so a late callback does
// not move the music.
struct LiveSound::Driver {
    const FluidLibrary* fluid = nullptr;
    fluid_settings_t* settings = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    // Set once the synthesizer is loaded: the driver is opened first (a machine without sound
    // should not pay for loading a SoundFont) and plays silence until then.
    std::atomic<LiveSynth*> synth{nullptr};
    std::atomic<bool> started{false};
    Nanos origin = 0;
    std::int64_t frames = 0;
    std::string name;

    ~Driver() {
        if (driver) fluid->deleteAudioDriver(driver);
        if (settings) fluid->deleteSettings(settings);
    }

    static int callback(void* data, int len, int, float*[], int nout, float* out[]) {
        auto* self = static_cast<Driver*>(data);
        LiveSynth* synth = self->synth.load(std::memory_order_acquire);
        if (nout < 2 || len <= 0 || synth == nullptr) return FLUID_OK;
        if (!self->started.load(std::memory_order_relaxed)) {
            self->origin = monotonic_now() + latency();
            self->started.store(true, std::memory_order_relaxed);
        }
        const Nanos start = self->origin + self->frames * NS_PER_S / DRIVER_SAMPLE_RATE;
        self->frames += len;
        const Nanos end = self->origin + self->frames * NS_PER_S / DRIVER_SAMPLE_RATE;
        synth->render_period(out[0], out[1], static_cast<std::uint32_t>(len), start, end);
        return FLUID_OK;
    }
    static Nanos latency() {
        return static_cast<Nanos>(DRIVER_PERIOD) * DRIVER_PERIODS * NS_PER_S / DRIVER_SAMPLE_RATE;
    }

    bool open(std::string& why) {
        fluid = fluid_library(why);
        if (!fluid) return false;
        settings = fluid->newSettings();
        if (!settings) {
            why = "FluidSynth cannot start";
            return false;
        }
        fluid->settingsSetNum(settings, "synth.sample-rate", DRIVER_SAMPLE_RATE);
        fluid->settingsSetInt(settings, "audio.period-size", DRIVER_PERIOD);
        fluid->settingsSetInt(settings, "audio.periods", DRIVER_PERIODS);
        fluid->settingsSetStr(settings, "audio.pulseaudio.media-role", "music");
        // The same libasound FluidSynth brings in; without it there is no ALSA driver to quiet.
        if (std::string noAlsa; const AlsaLibrary* alsa = alsa_library(noAlsa))
            alsa->libErrorSetHandler(&quiet_alsa);
        quiet_fluidsynth(*fluid);
        for (const char* candidate : AUDIO_DRIVERS) {
            if (fluid->settingsSetStr(settings, "audio.driver", candidate) != FLUID_OK) continue;
            driver = fluid->newAudioDriver2(settings, &Driver::callback, this);
            if (driver) {
                name = candidate;
                return true;
            }
        }
        why = "no audio output (PipeWire, PulseAudio and ALSA would not open)";
        return false;
    }
};

LiveSound::~LiveSound() { LiveSound::shutdown(); }

void LiveSound::shutdown() { driver_.reset(); }

std::unique_ptr<LiveSound> LiveSound::open(Scheduler& scheduler, HostMidiBackend* backend,
                                           const HostOutPort* midiOut,
                                           const SynthSettings& settings, MetronomeNotes notes,
                                           Nanos machineToHost, std::string& description,
                                           std::string& why) {
    const std::string soundFont = choose_sound_font(settings.soundFont);
    std::unique_ptr<LiveSound> sound(new LiveSound);
    // JACK renders at the server's rate, inside our own process callback.
    const bool hostAudio = backend && backend->audio_sample_rate() > 0;
    const int rate = hostAudio ? backend->audio_sample_rate() : DRIVER_SAMPLE_RATE;
    if (!hostAudio) {
        sound->driver_ = std::make_unique<Driver>();
        if (!sound->driver_->open(why)) return nullptr;
    }
    auto engine = SynthEngine::open(soundFont, rate, why);
    if (!engine) return nullptr;
    sound->synth_ = std::make_unique<LiveSynth>(std::move(engine), settings.mode, midiOut);
    Nanos latency = 0;
    std::string output;
    if (hostAudio) {
        std::string error;
        if (!backend->open_audio_output(sound->synth_.get(), error)) {
            why = error;
            return nullptr;
        }
        latency = backend->output_latency();
        output = backend->name() + " ports \"" + backend->full_name(OWN_AUDIO_LEFT_NAME) +
                 "\" and \"" + backend->full_name(OWN_AUDIO_RIGHT_NAME) + "\"";
    } else {
        sound->driver_->synth.store(sound->synth_.get(), std::memory_order_release);
        latency = Driver::latency() + WAKE_MARGIN;
        output = sound->driver_->name;
    }
    const Nanos shift = machineToHost + latency;
    sound->feed_ = std::make_unique<SynthFeed>(
        scheduler, sound->synth_->player(), [shift](Nanos machine) { return machine + shift; },
        notes);
    description = std::string("synthesizer ") +
                  (settings.mode == SynthMode::on ? "on" : "on while nothing listens to MIDI OUT") +
                  " (" + std::filesystem::path(soundFont).filename().string() + ", " + output + ")";
    return sound;
}

}  // namespace vantor
