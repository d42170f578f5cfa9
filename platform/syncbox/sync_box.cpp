/*
 * Feeds the card's outgoing MIDI bytes through a framer, applies each finished message to the
 * box's memory, and then either saves that memory or queues the tempo map as a reply. Queued bytes
 * carry their own start times and leave through one timer, armed for the front of the queue. The
 * memory file is read at construction and replaced whole after each stored message; trouble with
 * it is reported on stderr and the box carries on.
 */
#include "syncbox/sync_box.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace vantor {

namespace fs = std::filesystem;

SyncBox::SyncBox(Scheduler& scheduler, MidiByteSink& cardIn, fs::path memoryFile)
    : cardIn_(cardIn), file_(std::move(memoryFile)),
      sender_(scheduler, [this](Nanos due) { on_send(due); }) {
    if (!file_.empty()) load();
}

void SyncBox::midi_byte(std::uint8_t byte, Nanos start) {
    std::optional<syncbox::Bytes> message = framer_.take(byte);
    if (!message) return;
    switch (syncbox::apply_message(memory_, *message)) {
    case syncbox::Taken::stored: save(); break;
    case syncbox::Taken::dumpWanted: send_reply(start); break;
    case syncbox::Taken::nothing: break;
    }
}

void SyncBox::send_reply(Nanos lastRequestByte) {
    // The time given is the start of the request's F7, so one byte time is added to reach its end.
    // lineFree_ puts a second reply behind one still being sent, which keeps the queue in time
    // order.
    Nanos at = std::max(lastRequestByte + MIDI_BYTE_TIME + REPLY_DELAY, lineFree_);
    for (std::uint8_t byte : memory_.tempoMap) {
        outgoing_.emplace_back(byte, at);
        at += MIDI_BYTE_TIME;
    }
    lineFree_ = at;
    // An armed timer already stands at an earlier byte. The queue has a front because a tempo map
    // is never empty: the factory's has 18 bytes and an accepted one at least 14.
    if (!sender_.armed()) sender_.arm(outgoing_.front().second);
}

// Each byte reaches the card when its first bit does, as the loop cable hands bytes over.
void SyncBox::on_send(Nanos due) {
    while (!outgoing_.empty() && outgoing_.front().second <= due) {
        const auto [byte, start] = outgoing_.front();
        outgoing_.pop_front();
        cardIn_.midi_byte(byte, start);
    }
    if (!outgoing_.empty()) sender_.arm(outgoing_.front().second);
}

void SyncBox::load() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        if (errno != ENOENT)
            std::fprintf(stderr, "vantor: sync box: cannot read %s: %s; it starts afresh\n",
                         file_.c_str(), std::strerror(errno));
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<int> badLines;
    syncbox::parse_memory_text(text.str(), memory_, badLines);
    for (int line : badLines)
        std::fprintf(stderr, "vantor: sync box: %s:%d is not a message the box keeps; ignored\n",
                     file_.c_str(), line);
}

// Written beside the file and renamed over it, so a box stopped mid-write keeps its old map.
void SyncBox::save() {
    if (file_.empty()) return;
    std::error_code error;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), error);
    const fs::path temporary = file_.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << syncbox::memory_text(memory_);
        // Brings buffered write errors out before the test below; the end of the block then closes
        // the stream before the rename.
        out.flush();
        if (!out) {
            std::fprintf(stderr, "vantor: sync box: cannot write %s; its memory is not kept\n",
                         temporary.c_str());
            fs::remove(temporary, error);
            return;
        }
    }
    fs::rename(temporary, file_, error);
    if (error)
        std::fprintf(stderr, "vantor: sync box: cannot replace %s: %s\n", file_.c_str(),
                     error.message().c_str());
}

fs::path default_syncbox_file() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return fs::path(state) / "vantor" / "syncbox.txt";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "state" / "vantor" / "syncbox.txt";
    // Given an empty path, the box neither loads nor saves.
    return {};
}

}  // namespace vantor
