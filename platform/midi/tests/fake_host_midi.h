// A host MIDI system that records what it is asked to do, for the tests of the edge and of
// the attach rules. It names ports by the ALSA rule over a listing the test gives.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "midi/host_port.h"

namespace vantor::testing {

// Equality takes in the due time as well as the bytes, so comparing a port's whole list with an
// expected one also catches a right message sent at a wrong time.
struct SentMessage {
    std::vector<std::uint8_t> bytes;
    Nanos due;
    bool operator==(const SentMessage&) const = default;
};

class FakeOutPort final : public HostOutPort {
public:
    void send(const std::uint8_t* bytes, std::size_t size, Nanos due) override {
        // The bytes are copied, so a test can still read them after the caller's buffer has
        // changed or gone.
        sent.push_back({std::vector<std::uint8_t>(bytes, bytes + size), due});
    }
    [[nodiscard]] std::size_t dropped() const override { return 0; }
    std::string ownName, connectTo;
    std::vector<SentMessage> sent;
};

// Opening a port only records the request; names are looked up in the listing at start(), so a
// wrong one fails there. Tests set fields such as `connected`, `duplex` and `isGone` to choose the
// answers, and read the others to see what was asked.
class FakeBackend final : public HostMidiBackend {
public:
    explicit FakeBackend(std::string label, std::vector<HostPortInfo> listing = {})
        : label_(std::move(label)), listing_(std::move(listing)) {}

    [[nodiscard]] std::string name() const override { return label_; }
    // The backend keeps ownership. Since `outs` holds pointers, a port handed out earlier stays
    // where it is when later opens make the vector grow.
    HostOutPort* open_output(const std::string& ownName, const std::string& connectTo,
                             std::string&) override {
        outs.push_back(std::make_unique<FakeOutPort>());
        outs.back()->ownName = ownName;
        outs.back()->connectTo = connectTo;
        return outs.back().get();
    }
    // There is room for one input: a second call replaces the name, the source and the handler of
    // the first. The handler is not owned.
    bool open_input(const std::string& ownName, const std::string& connectFrom, HostInputHandler* h,
                    std::string&) override {
        inName = ownName;
        inFrom = connectFrom;
        handler = h;
        return true;
    }
    bool start(std::string& error) override {
        // Outputs are checked in the order they were opened, then the input. The first name that
        // finds no port ends the start with `started` still false. An empty name asks for no
        // connection and is passed over.
        for (const auto& out : outs)
            if (!out->connectTo.empty() &&
                !select_alsa_port(listing_, out->connectTo, PortUse::sendTo, error))
                return false;
        if (!inFrom.empty() && !select_alsa_port(listing_, inFrom, PortUse::receiveFrom, error))
            return false;
        started = true;
        return true;
    }
    bool flush_output(Nanos) override {
        // Written at each flush, so after several the last one decides: a flush that follows
        // stop() leaves false.
        flushedBeforeStop = !stopped;
        for (const auto& o : outs) sentBeforeFlush += o->sent.size();
        return true;
    }
    void stop() override { stopped = true; }
    [[nodiscard]] Nanos output_latency() const override { return 2 * NS_PER_MS; }
    // Shaped like ALSA when `duplex`: ports go both ways and are named by number.
    [[nodiscard]] std::string full_name(const std::string& ownName) const override {
        if (!duplex) return "130:" + ownName;
        // The number is the place in opening order, so the second output opened is "130:1". A name
        // that no output has, such as that of an input alone, gives "130:?".
        for (std::size_t i = 0; i < outs.size(); ++i)
            if (outs[i]->ownName == ownName) return "130:" + std::to_string(i);
        return "130:?";
    }
    [[nodiscard]] bool duplex_ports() const override { return duplex; }
    [[nodiscard]] std::vector<HostPortInfo> ports() const override { return listing_; }
    [[nodiscard]] int connections(const std::string& ownName, bool) const override {
        const auto found = connected.find(ownName);
        // -1 is kept apart from 0, which a test can set for a port known to have no connections.
        // The direction is ignored, so an input and an output of one name share an entry.
        return found == connected.end() ? -1 : found->second;
    }
    [[nodiscard]] bool gone() const override { return isGone; }
    [[nodiscard]] std::string connect_tool() const override { return "aconnect"; }

    FakeOutPort* out(const std::string& ownName) {
        for (auto& o : outs)
            if (o->ownName == ownName) return o.get();
        return nullptr;
    }

    std::vector<std::unique_ptr<FakeOutPort>> outs;
    std::string inName, inFrom;
    HostInputHandler* handler = nullptr;
    bool started = false;
    bool stopped = false;
    bool duplex = false;
    bool flushedBeforeStop = false;
    std::map<std::string, int> connected;  // by our port's name; missing: cannot tell
    bool isGone = false;
    std::size_t sentBeforeFlush = 0;  // messages on all ports when the flush was asked for

private:
    std::string label_;
    std::vector<HostPortInfo> listing_;
};

}  // namespace vantor::testing
