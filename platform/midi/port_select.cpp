#include "midi/port_select.h"

#include <charconv>

namespace vantor {
namespace {

std::optional<int> whole_number(std::string_view text) {
    int value = 0;
    if (text.empty()) return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

bool usable(const HostPortInfo& port, PortUse use) {
    return use == PortUse::sendTo ? port.canSendTo : port.canReceiveFrom;
}

const char* use_words(PortUse use) {
    return use == PortUse::sendTo ? "does not take MIDI input" : "does not give MIDI output";
}

// An exact name wins over a prefix; among prefixes the first in the listing, as ALSA does.
template <typename Name>
std::vector<const HostPortInfo*> by_name(const std::vector<const HostPortInfo*>& ports,
                                         std::string_view wanted, Name name) {
    std::vector<const HostPortInfo*> exact, prefix;
    for (const HostPortInfo* port : ports) {
        const std::string& have = name(*port);
        if (have == wanted)
            exact.push_back(port);
        else if (have.compare(0, wanted.size(), wanted) == 0)
            prefix.push_back(port);
    }
    return exact.empty() ? prefix : exact;
}

}  // namespace

std::optional<HostPortInfo> select_alsa_port(const std::vector<HostPortInfo>& ports,
                                             std::string_view named, PortUse use,
                                             std::string& error) {
    const std::string quoted = "ALSA port \"" + std::string(named) + "\"";
    if (named.empty()) {
        error = "an empty ALSA port name";
        return std::nullopt;
    }
    // `client:port`, or `client.port` with a numeric port, or a client alone (its first
    // suitable port). Split at the first ':' as ALSA does, since port names hold ':' (a
    // synthesiser's "Synth input port (1234:0)"); '.' only before a port number, since
    // client names hold dots more often.
    std::string_view clientPart = named, portPart;
    bool portGiven = false;
    if (const auto colon = named.find(':'); colon != std::string_view::npos) {
        clientPart = named.substr(0, colon);
        portPart = named.substr(colon + 1);
        portGiven = true;
    } else if (const auto dot = named.rfind('.');
               dot != std::string_view::npos && whole_number(named.substr(dot + 1))) {
        clientPart = named.substr(0, dot);
        portPart = named.substr(dot + 1);
        portGiven = true;
    }

    std::vector<const HostPortInfo*> all;
    for (const HostPortInfo& port : ports) all.push_back(&port);

    // The client: a number, else a name, else the start of a name.
    std::vector<const HostPortInfo*> ofClient;
    if (const auto number = whole_number(clientPart)) {
        for (const HostPortInfo* port : all)
            if (port->client == *number) ofClient.push_back(port);
    } else {
        const auto matching =
            by_name(all, clientPart,
                    [](const HostPortInfo& p) -> const std::string& { return p.clientName; });
        // Keep only the first matching client's ports, even when a prefix fits several.
        for (const HostPortInfo* port : matching)
            if (port->client == matching.front()->client) ofClient.push_back(port);
    }
    if (ofClient.empty()) {
        error = quoted + ": no such client (see the list of ports)";
        return std::nullopt;
    }

    std::vector<const HostPortInfo*> candidates;
    if (!portGiven) {
        candidates = ofClient;
    } else if (const auto number = whole_number(portPart)) {
        for (const HostPortInfo* port : ofClient)
            if (port->port == *number) candidates.push_back(port);
    } else {
        candidates = by_name(ofClient, portPart, [](const HostPortInfo& p) -> const std::string& {
            return p.portName;
        });
    }
    if (candidates.empty()) {
        error = quoted + ": the client has no such port";
        return std::nullopt;
    }
    for (const HostPortInfo* port : candidates)
        if (usable(*port, use)) return *port;
    error = quoted + " " + use_words(use);
    return std::nullopt;
}

std::optional<HostPortInfo> select_jack_port(const std::vector<HostPortInfo>& ports,
                                             std::string_view named, PortUse use,
                                             std::string& error) {
    const std::string quoted = "JACK port \"" + std::string(named) + "\"";
    for (const HostPortInfo& port : ports) {
        if (port.portName != named) continue;
        if (usable(port, use)) return port;
        error = quoted + " " + use_words(use);
        return std::nullopt;
    }
    error = quoted + ": no such MIDI port (JACK wants the full name client:port)";
    return std::nullopt;
}

}  // namespace vantor
