// libasound, loaded when the ALSA sequencer is first opened instead of linked
// (machine/shared_library.h says why). The header gives the types; the functions the ALSA back
// end and the synthesizer's audio output call are looked up once into this table, each under
// alsa-lib's name less "snd_" (seqOpen is snd_seq_open).
#pragma once
#include <alsa/asoundlib.h>

#include <string>

namespace vantor {

// Holds one function pointer for each libasound call, so callers reach the sequencer through this
// table rather than through linked symbols. Each type comes from the header's own declaration by
// decltype, which checks arguments at compile time and, being unevaluated, creates no link
// reference. A default-constructed table is all null, and nothing here checks a pointer before a
// call, so it must be filled first. The calls depend on each other: seqOpen yields the handle that
// the queue, port and event calls take, and seqClose ends its use.
struct AlsaLibrary {
    // Takes the negative code that a failed ALSA call returns, not errno.
    decltype(&::snd_strerror) strerror = nullptr;
    decltype(&::snd_lib_error_set_handler) libErrorSetHandler = nullptr;
    decltype(&::snd_seq_open) seqOpen = nullptr;
    decltype(&::snd_seq_close) seqClose = nullptr;
    // Changes what a full output pool or an empty input does: in nonblocking mode the call returns
    // -EAGAIN instead of waiting.
    decltype(&::snd_seq_nonblock) seqNonblock = nullptr;
    decltype(&::snd_seq_set_client_name) seqSetClientName = nullptr;
    decltype(&::snd_seq_client_id) seqClientId = nullptr;
    decltype(&::snd_seq_alloc_named_queue) seqAllocNamedQueue = nullptr;
    decltype(&::snd_seq_free_queue) seqFreeQueue = nullptr;
    decltype(&::snd_seq_control_queue) seqControlQueue = nullptr;
    decltype(&::snd_seq_get_queue_status) seqGetQueueStatus = nullptr;
    // ALSA's info structs are opaque, so their size is known only at run time. The header's
    // snd_*_alloca macros call the sizeof functions by their linked names; going through this
    // pointer, the caller reserves and zeroes the memory itself.
    decltype(&::snd_seq_queue_status_sizeof) seqQueueStatusSizeof = nullptr;
    // Returns a pointer into the status object, so it must not outlive that object. Seconds and
    // nanoseconds are separate fields: 2 and 500000000 mean 2.5 s.
    decltype(&::snd_seq_queue_status_get_real_time) seqQueueStatusGetRealTime = nullptr;
    decltype(&::snd_seq_get_queue_timer) seqGetQueueTimer = nullptr;
    decltype(&::snd_seq_set_queue_timer) seqSetQueueTimer = nullptr;
    decltype(&::snd_seq_queue_timer_sizeof) seqQueueTimerSizeof = nullptr;
    decltype(&::snd_seq_queue_timer_set_type) seqQueueTimerSetType = nullptr;
    decltype(&::snd_seq_queue_timer_set_id) seqQueueTimerSetId = nullptr;
    decltype(&::snd_seq_queue_timer_set_resolution) seqQueueTimerSetResolution = nullptr;
    decltype(&::snd_timer_id_sizeof) timerIdSizeof = nullptr;
    decltype(&::snd_timer_id_set_class) timerIdSetClass = nullptr;
    decltype(&::snd_timer_id_set_sclass) timerIdSetSclass = nullptr;
    decltype(&::snd_timer_id_set_card) timerIdSetCard = nullptr;
    decltype(&::snd_timer_id_set_device) timerIdSetDevice = nullptr;
    decltype(&::snd_timer_id_set_subdevice) timerIdSetSubdevice = nullptr;
    decltype(&::snd_seq_create_simple_port) seqCreateSimplePort = nullptr;
    decltype(&::snd_seq_get_port_info) seqGetPortInfo = nullptr;
    decltype(&::snd_seq_set_port_info) seqSetPortInfo = nullptr;
    decltype(&::snd_seq_port_info_sizeof) seqPortInfoSizeof = nullptr;
    decltype(&::snd_seq_port_info_get_capability) seqPortInfoGetCapability = nullptr;
    // Replaces the whole capability mask; to add one bit, OR it into the value read by
    // seqPortInfoGetCapability.
    decltype(&::snd_seq_port_info_set_capability) seqPortInfoSetCapability = nullptr;
    decltype(&::snd_seq_port_info_get_name) seqPortInfoGetName = nullptr;
    decltype(&::snd_seq_port_info_get_port) seqPortInfoGetPort = nullptr;
    decltype(&::snd_seq_port_info_get_read_use) seqPortInfoGetReadUse = nullptr;
    decltype(&::snd_seq_port_info_set_client) seqPortInfoSetClient = nullptr;
    decltype(&::snd_seq_port_info_set_port) seqPortInfoSetPort = nullptr;
    decltype(&::snd_seq_port_info_set_timestamping) seqPortInfoSetTimestamping = nullptr;
    decltype(&::snd_seq_port_info_set_timestamp_real) seqPortInfoSetTimestampReal = nullptr;
    // Names the queue whose clock stamps arriving events; it matters only with timestamping
    // switched on, and seqPortInfoSetTimestampReal picks real time over ticks.
    decltype(&::snd_seq_port_info_set_timestamp_queue) seqPortInfoSetTimestampQueue = nullptr;
    decltype(&::snd_seq_client_info_sizeof) seqClientInfoSizeof = nullptr;
    decltype(&::snd_seq_client_info_set_client) seqClientInfoSetClient = nullptr;
    decltype(&::snd_seq_client_info_get_client) seqClientInfoGetClient = nullptr;
    decltype(&::snd_seq_client_info_get_name) seqClientInfoGetName = nullptr;
    // Steps to the next client above the id in the info object, so a full walk starts from -1 and
    // ends at a negative result.
    decltype(&::snd_seq_query_next_client) seqQueryNextClient = nullptr;
    decltype(&::snd_seq_query_next_port) seqQueryNextPort = nullptr;
    decltype(&::snd_seq_query_subscribe_sizeof) seqQuerySubscribeSizeof = nullptr;
    decltype(&::snd_seq_query_subscribe_set_root) seqQuerySubscribeSetRoot = nullptr;
    decltype(&::snd_seq_query_subscribe_set_type) seqQuerySubscribeSetType = nullptr;
    decltype(&::snd_seq_query_subscribe_set_index) seqQuerySubscribeSetIndex = nullptr;
    decltype(&::snd_seq_query_port_subscribers) seqQueryPortSubscribers = nullptr;
    decltype(&::snd_seq_query_subscribe_get_num_subs) seqQuerySubscribeGetNumSubs = nullptr;
    decltype(&::snd_seq_connect_to) seqConnectTo = nullptr;
    decltype(&::snd_seq_connect_from) seqConnectFrom = nullptr;
    // Only places the event in the library's output buffer; it may stay there until seqDrainOutput
    // passes it to the kernel.
    decltype(&::snd_seq_event_output) seqEventOutput = nullptr;
    decltype(&::snd_seq_drain_output) seqDrainOutput = nullptr;
    decltype(&::snd_seq_drop_output) seqDropOutput = nullptr;
    decltype(&::snd_seq_event_input) seqEventInput = nullptr;
    // Events already read into the library's buffer do not make the poll descriptors ready, so
    // check here before sleeping in poll.
    decltype(&::snd_seq_event_input_pending) seqEventInputPending = nullptr;
    decltype(&::snd_seq_poll_descriptors_count) seqPollDescriptorsCount = nullptr;
    decltype(&::snd_seq_poll_descriptors) seqPollDescriptors = nullptr;
    decltype(&::snd_midi_event_new) midiEventNew = nullptr;
    decltype(&::snd_midi_event_free) midiEventFree = nullptr;
    decltype(&::snd_midi_event_reset_encode) midiEventResetEncode = nullptr;
    decltype(&::snd_midi_event_encode) midiEventEncode = nullptr;
    // Turns running status off for decoding, so each message is complete: 90 3C 40 90 3E 40 rather
    // than 90 3C 40 3E 40.
    decltype(&::snd_midi_event_no_status) midiEventNoStatus = nullptr;
    decltype(&::snd_midi_event_decode) midiEventDecode = nullptr;
};

// The library the build found, loaded on the first call and kept for the life of the process
// (every later call gives the same answer). Null with a one-line `why` that says what to install
// when it cannot be loaded or lacks a function.
const AlsaLibrary* alsa_library(std::string& why);

}  // namespace vantor
