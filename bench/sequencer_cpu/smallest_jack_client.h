// The smallest JACK MIDI client there can be, run by the bench as a child process of its own
// (the bench re-executed with a flag) beside the sequencer on the same server: what it costs is
// what JACK itself costs any client on this host, the yardstick for the sequencer's JACK threads.
#pragma once
#include <string>

// The flag that makes the bench this client: BENCH SMALLEST_CLIENT_FLAG NAME PORTS.
inline constexpr const char* SMALLEST_CLIENT_FLAG = "--smallest-jack-client";

// Opens client `name` on the current server (JACK_DEFAULT_SERVER), with a MIDI input and a
// MIDI output port when `withPorts`; its process callback only takes the port buffers and
// clears the output, which any MIDI client must do each period. Writes "active" to standard
// output once it runs, and ends on SIGTERM or SIGINT. Returns the exit status.
int run_smallest_jack_client(const std::string& name, bool withPorts);
