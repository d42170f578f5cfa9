// Choosing a host MIDI port from what the user wrote, the way the ALSA and JACK tools do:
// ALSA takes `client:port` with the client as a number, a name or the start of a name and the
// port as a number or a name (aconnect, aplaymidi -p); JACK takes a port's full name
// `client:port` (jack_connect). Pure rules over a listing, so they are tested without a server.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

struct HostPortInfo {
    int client = 0;               // ALSA client number; unused for JACK
    std::string clientName;       // ALSA client name; for JACK the part before the ':'
    int port = 0;                 // ALSA port number; unused for JACK
    std::string portName;         // ALSA port name; for JACK the full name
    bool canSendTo = false;       // we may send MIDI to it (ALSA: writable and subscribable)
    bool canReceiveFrom = false;  // we may take MIDI from it (ALSA: readable and subscribable)
};

enum class PortUse {
    sendTo,
    receiveFrom
};

// The ALSA rule. `error` is one line naming what was asked for.
std::optional<HostPortInfo> select_alsa_port(const std::vector<HostPortInfo>& ports,
                                             std::string_view named, PortUse use,
                                             std::string& error);
// The JACK rule: exact full names only.
std::optional<HostPortInfo> select_jack_port(const std::vector<HostPortInfo>& ports,
                                             std::string_view named, PortUse use,
                                             std::string& error);

}  // namespace vantor
