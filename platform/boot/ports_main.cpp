// vantor-ports: lists the host's MIDI ports, named the way VANTOR_MIDI_IN, VANTOR_MIDI_OUT and
// VANTOR_METRONOME take them.
#include <iostream>

#include "midi/host_midi.h"

int main() { return vantor::list_host_midi_ports(std::cout); }
