// Where the machine's keyboard and screen meet the outside world: a terminal for users, a
// scenario script for tests. The machine asks its front end for input at every platform call
// and tells it when the text screen may need showing.
#pragma once
#include <cstdint>

#include "pc/time.h"

namespace vantor {

class Machine;

class Frontend {
public:
    virtual ~Frontend() = default;

    // Called once the machine is built, before the program starts, and once at shutdown (also
    // on a power-off and after a fatal signal: it must restore whatever it changed).
    virtual void start(Machine& machine) = 0;
    virtual void stop() = 0;

    // Deliver every input that is due at `now` (keys into the BIOS buffer, scripted MIDI into
    // the card, screens into the trace). Cheap when there is nothing to do.
    virtual void poll(Nanos now) = 0;
    // The earliest time poll() has something to deliver without new outside input (a scripted
    // event, a pending lone Esc); NEVER when nothing.
    [[nodiscard]] virtual Nanos next_due() const = 0;
    // A descriptor that becomes readable when outside input arrives, for the idle wait; -1 none.
    [[nodiscard]] virtual int input_fd() const = 0;
    // After an idle wait that watched input_fd(): whether it was readable when the wait ended
    // at machine time `at`. A wait that saw it quiet was as good as a look of the front end's own.
    virtual void input_waited(bool readable, Nanos at) {
        (void)readable;
        (void)at;
    }

    // Show the text screen now if the front end's refresh rate allows (poll() draws on its own
    // as the rate allows); `force` draws it whole, after a shell or a resize.
    virtual void refresh(bool force) = 0;

    // Scripted runs: true when every statement has been delivered.
    [[nodiscard]] virtual bool exhausted() const { return false; }
    // The keyboard's input has ended (a terminal that closed, a file or pipe that ran out) and
    // every key it brought has reached the BIOS buffer: no key can come any more.
    [[nodiscard]] virtual bool keys_ended() const { return false; }

    // The program is being ended by `sig` (see Machine::request_end). A front end that ends
    // the process its own way does so here; returning leaves it to the machine (parts and front
    // end shut down, exit status 128 + sig).
    virtual void end_by_signal(int sig) { (void)sig; }

    // The terminal is handed to a child process (the DOS shell) and taken back.
    virtual void suspend() {}
    virtual void resume() {}
};

}  // namespace vantor
