// One recording, from the record-ready state to the saved (or discarded) take.
#pragma once

void record_take();
