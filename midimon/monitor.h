// The monitor's main-loop step, apart from main so that the throughput benchmark runs the
// very same code.
#pragma once
#include "decoder.h"

// Takes the oldest byte from mpudrv's ring, if there is one, and prints what the decoder
// makes of it. Returns the byte, or -1 when the ring was empty.
int monitor_step(MidiDecoder& decoder);
