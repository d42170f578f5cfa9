/*
 * Opens libjack at run time and gives out its functions as one table, complete or not at all. The
 * public function hands load to loaded_once, and a failed open or lookup leaves its reason in the
 * caller's why.
 */
#include "midi/jack_library.h"

#include <memory>

#include "machine/shared_library.h"

namespace vantor {

namespace {
std::unique_ptr<JackLibrary> load(std::string& why) {
    // The table's pointers outlive this local object, so they rely on the library staying open
    // after it is destroyed.
    SharedLibrary file("JACK", JACK_LIBRARY, JACK_INSTALL_HINT);
    if (!file.open(why)) return nullptr;
    auto lib = std::make_unique<JackLibrary>();
    auto& f = *lib;
    // The && chain stops at the first missing function, so why names that one. Each slot's type
    // comes from the JACK header, but the name beside it is only a string: a mismatched pair would
    // compile and call the wrong function.
    const bool complete =
        file.find("jack_set_error_function", f.setErrorFunction, why) &&
        file.find("jack_set_info_function", f.setInfoFunction, why) &&
        file.find("jack_client_open", f.clientOpen, why) &&
        file.find("jack_client_close", f.clientClose, why) &&
        file.find("jack_get_client_name", f.getClientName, why) &&
        file.find("jack_set_process_callback", f.setProcessCallback, why) &&
        file.find("jack_on_shutdown", f.onShutdown, why) &&
        file.find("jack_activate", f.activate, why) &&
        file.find("jack_deactivate", f.deactivate, why) &&
        file.find("jack_get_sample_rate", f.getSampleRate, why) &&
        file.find("jack_get_buffer_size", f.getBufferSize, why) &&
        file.find("jack_port_register", f.portRegister, why) &&
        file.find("jack_port_name", f.portName, why) &&
        file.find("jack_port_flags", f.portFlags, why) &&
        file.find("jack_port_connected", f.portConnected, why) &&
        file.find("jack_port_by_name", f.portByName, why) &&
        file.find("jack_port_get_buffer", f.portGetBuffer, why) &&
        file.find("jack_connect", f.connect, why) && file.find("jack_get_ports", f.getPorts, why) &&
        file.find("jack_free", f.free, why) && file.find("jack_get_time", f.getTime, why) &&
        file.find("jack_get_cycle_times", f.getCycleTimes, why) &&
        file.find("jack_last_frame_time", f.lastFrameTime, why) &&
        file.find("jack_frames_to_time", f.framesToTime, why) &&
        file.find("jack_midi_clear_buffer", f.midiClearBuffer, why) &&
        file.find("jack_midi_event_reserve", f.midiEventReserve, why) &&
        file.find("jack_midi_max_event_size", f.midiMaxEventSize, why) &&
        file.find("jack_midi_get_event_count", f.midiGetEventCount, why) &&
        file.find("jack_midi_event_get", f.midiEventGet, why);
    // The move is needed because a conditional expression would otherwise copy the unique_ptr,
    // which cannot be copied. An incomplete table is freed here, so callers need not test single
    // pointers.
    return complete ? std::move(lib) : nullptr;
}
}  // namespace

const JackLibrary* jack_library(std::string& why) { return loaded_once<JackLibrary>(&load, why); }

}  // namespace vantor
