// libjack, loaded when a JACK client is first opened instead of linked
// (machine/shared_library.h says why). The header gives the types; the functions the JACK back
// end calls are looked up once into this table.
#pragma once
#include <jack/jack.h>
#include <jack/midiport.h>

#include <string>

namespace vantor {

struct JackLibrary {
    decltype(&::jack_set_error_function) setErrorFunction = nullptr;
    decltype(&::jack_set_info_function) setInfoFunction = nullptr;
    decltype(&::jack_client_open) clientOpen = nullptr;
    decltype(&::jack_client_close) clientClose = nullptr;
    decltype(&::jack_get_client_name) getClientName = nullptr;
    decltype(&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype(&::jack_on_shutdown) onShutdown = nullptr;
    decltype(&::jack_activate) activate = nullptr;
    decltype(&::jack_deactivate) deactivate = nullptr;
    decltype(&::jack_get_sample_rate) getSampleRate = nullptr;
    decltype(&::jack_get_buffer_size) getBufferSize = nullptr;
    decltype(&::jack_port_register) portRegister = nullptr;
    decltype(&::jack_port_name) portName = nullptr;
    decltype(&::jack_port_flags) portFlags = nullptr;
    decltype(&::jack_port_connected) portConnected = nullptr;
    decltype(&::jack_port_by_name) portByName = nullptr;
    decltype(&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype(&::jack_connect) connect = nullptr;
    decltype(&::jack_get_ports) getPorts = nullptr;
    decltype(&::jack_free) free = nullptr;
    decltype(&::jack_get_time) getTime = nullptr;
    decltype(&::jack_get_cycle_times) getCycleTimes = nullptr;
    decltype(&::jack_last_frame_time) lastFrameTime = nullptr;
    decltype(&::jack_frames_to_time) framesToTime = nullptr;
    decltype(&::jack_midi_clear_buffer) midiClearBuffer = nullptr;
    decltype(&::jack_midi_event_reserve) midiEventReserve = nullptr;
    decltype(&::jack_midi_max_event_size) midiMaxEventSize = nullptr;
    decltype(&::jack_midi_get_event_count) midiGetEventCount = nullptr;
    decltype(&::jack_midi_event_get) midiEventGet = nullptr;
};

// The library the build found, loaded on the first call and kept for the life of the process
// (every later call gives the same answer). Null with a one-line `why` that says what to install
// when it cannot be loaded or lacks a function.
const JackLibrary* jack_library(std::string& why);

}  // namespace vantor
