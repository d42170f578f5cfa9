// One playback of the active tracks, until they end or the user stops.
#pragma once

void play_song();
