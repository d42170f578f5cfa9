# The mido reader of the export tests: one line per channel event, "TRACK TICKS STATUS DATA1
# DATA2" (tracks from 1, absolute ticks, decimal bytes; DATA2 is -1 for one-data-byte messages).
import sys

import mido

for number, track in enumerate(mido.MidiFile(sys.argv[1]).tracks, start=1):
    ticks = 0
    for message in track:
        ticks += message.time
        if message.is_meta:
            continue
        data = message.bytes()
        if data[0] < 0x80 or data[0] > 0xEF:
            continue
        print(number, ticks, data[0], data[1], data[2] if len(data) > 2 else -1)
