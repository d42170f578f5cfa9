/*
 * Runs a JACK client that does almost nothing until a signal ends it. The calling thread opens the
 * client, optionally registers two MIDI ports, activates it and then sleeps in sigwait, while JACK
 * calls the process callback from a thread of its own. The two share one Ports struct, filled
 * before activation and only read afterwards.
 */
#include "smallest_jack_client.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>

#include <cstdio>

namespace {

struct Ports {
    jack_port_t* in = nullptr;
    jack_port_t* out = nullptr;
};

int process(jack_nframes_t frames, void* arg) {
    const auto* ports = static_cast<const Ports*>(arg);
    // Without ports both pointers stay null. Testing one is enough, since a failed registration of
    // either ends the run before activation.
    if (ports->in == nullptr) return 0;
    // The input buffer is taken as a reader of it must; nothing is read.
    (void)jack_port_get_buffer(ports->in, frames);
    jack_midi_clear_buffer(jack_port_get_buffer(ports->out, frames));
    return 0;
}

}  // namespace

int run_smallest_jack_client(const std::string& name, bool withPorts) {
    // Blocked before JACK starts its threads, so that they inherit the mask and the signal
    // reaches the wait below and nowhere else.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    jack_status_t status{};
    // With JackNoStartServer the open fails when no server is running, instead of launching one.
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client == nullptr) {
        std::fprintf(stderr, "smallest JACK client: no server (status 0x%x)\n",
                     static_cast<unsigned>(status));
        return 1;
    }
    // On this stack frame, yet read by the callback: the client must be closed before the function
    // returns.
    Ports ports;
    if (withPorts) {
        ports.in = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        ports.out = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (ports.in == nullptr || ports.out == nullptr) {
            std::fprintf(stderr, "smallest JACK client: cannot register its ports\n");
            jack_client_close(client);
            return 1;
        }
    }
    if (jack_set_process_callback(client, &process, &ports) != 0 || jack_activate(client) != 0) {
        std::fprintf(stderr, "smallest JACK client: cannot activate\n");
        jack_client_close(client);
        return 1;
    }
    std::printf("active\n");
    // Into a pipe stdout is block-buffered, so without the flush a waiting parent would not see
    // the line during the wait.
    std::fflush(stdout);
    int signal = 0;
    sigwait(&endSignals, &signal);
    jack_deactivate(client);
    jack_client_close(client);
    return 0;
}
