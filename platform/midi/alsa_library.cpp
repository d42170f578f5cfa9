/*
 * Binds the alsa-lib functions used by the sequencer backend at run time, so that a machine
 * without the library gets an error text instead of a program that cannot start. The loader opens
 * the shared library, looks up each function by its C name and stores the pointer in an
 * AlsaLibrary table. The table is handed out whole or not at all: callers get either a pointer
 * through which they can call without checking single entries, or null with the reason in `why`.
 * The backend asks for the table before it makes any other ALSA call.
 */
#include "midi/alsa_library.h"

#include <memory>

#include "machine/shared_library.h"

namespace vantor {

namespace {
// Builds the table for alsa_library(), which passes this function on by address. Ownership of a
// complete table goes to the caller; a null result means that the library did not open or that a
// function was not found.
std::unique_ptr<AlsaLibrary> load(std::string& why) {
    SharedLibrary file("ALSA", ALSA_LIBRARY, ALSA_INSTALL_HINT);
    // Leaves before a table is made, as there is nothing to look up in a library that did not
    // open.
    if (!file.open(why)) return nullptr;
    auto lib = std::make_unique<AlsaLibrary>();
    auto& f = *lib;
    // The && chain stops at the first lookup that fails, so `why` is not passed to a later one:
    // without snd_seq_open, snd_seq_close and the rest are not tried. Each function is therefore
    // required, even those whose failure at run time the backend tolerates, such as the
    // timestamping setters. A new member of the table needs its line here, since the backend calls
    // through the pointers unchecked. The compiler cannot check the quoted names; a misspelt one
    // shows up only as a failed load.
    const bool complete =
        file.find("snd_strerror", f.strerror, why) &&
        file.find("snd_lib_error_set_handler", f.libErrorSetHandler, why) &&
        file.find("snd_seq_open", f.seqOpen, why) && file.find("snd_seq_close", f.seqClose, why) &&
        file.find("snd_seq_nonblock", f.seqNonblock, why) &&
        file.find("snd_seq_set_client_name", f.seqSetClientName, why) &&
        file.find("snd_seq_client_id", f.seqClientId, why) &&
        file.find("snd_seq_alloc_named_queue", f.seqAllocNamedQueue, why) &&
        file.find("snd_seq_free_queue", f.seqFreeQueue, why) &&
        file.find("snd_seq_control_queue", f.seqControlQueue, why) &&
        file.find("snd_seq_get_queue_status", f.seqGetQueueStatus, why) &&
        file.find("snd_seq_queue_status_sizeof", f.seqQueueStatusSizeof, why) &&
        file.find("snd_seq_queue_status_get_real_time", f.seqQueueStatusGetRealTime, why) &&
        file.find("snd_seq_get_queue_timer", f.seqGetQueueTimer, why) &&
        file.find("snd_seq_set_queue_timer", f.seqSetQueueTimer, why) &&
        file.find("snd_seq_queue_timer_sizeof", f.seqQueueTimerSizeof, why) &&
        file.find("snd_seq_queue_timer_set_type", f.seqQueueTimerSetType, why) &&
        file.find("snd_seq_queue_timer_set_id", f.seqQueueTimerSetId, why) &&
        file.find("snd_seq_queue_timer_set_resolution", f.seqQueueTimerSetResolution, why) &&
        file.find("snd_timer_id_sizeof", f.timerIdSizeof, why) &&
        file.find("snd_timer_id_set_class", f.timerIdSetClass, why) &&
        file.find("snd_timer_id_set_sclass", f.timerIdSetSclass, why) &&
        file.find("snd_timer_id_set_card", f.timerIdSetCard, why) &&
        file.find("snd_timer_id_set_device", f.timerIdSetDevice, why) &&
        file.find("snd_timer_id_set_subdevice", f.timerIdSetSubdevice, why) &&
        file.find("snd_seq_create_simple_port", f.seqCreateSimplePort, why) &&
        file.find("snd_seq_get_port_info", f.seqGetPortInfo, why) &&
        file.find("snd_seq_set_port_info", f.seqSetPortInfo, why) &&
        file.find("snd_seq_port_info_sizeof", f.seqPortInfoSizeof, why) &&
        file.find("snd_seq_port_info_get_capability", f.seqPortInfoGetCapability, why) &&
        file.find("snd_seq_port_info_set_capability", f.seqPortInfoSetCapability, why) &&
        file.find("snd_seq_port_info_get_name", f.seqPortInfoGetName, why) &&
        file.find("snd_seq_port_info_get_port", f.seqPortInfoGetPort, why) &&
        file.find("snd_seq_port_info_get_read_use", f.seqPortInfoGetReadUse, why) &&
        file.find("snd_seq_port_info_set_client", f.seqPortInfoSetClient, why) &&
        file.find("snd_seq_port_info_set_port", f.seqPortInfoSetPort, why) &&
        file.find("snd_seq_port_info_set_timestamping", f.seqPortInfoSetTimestamping, why) &&
        file.find("snd_seq_port_info_set_timestamp_real", f.seqPortInfoSetTimestampReal, why) &&
        file.find("snd_seq_port_info_set_timestamp_queue", f.seqPortInfoSetTimestampQueue, why) &&
        file.find("snd_seq_client_info_sizeof", f.seqClientInfoSizeof, why) &&
        file.find("snd_seq_client_info_set_client", f.seqClientInfoSetClient, why) &&
        file.find("snd_seq_client_info_get_client", f.seqClientInfoGetClient, why) &&
        file.find("snd_seq_client_info_get_name", f.seqClientInfoGetName, why) &&
        file.find("snd_seq_query_next_client", f.seqQueryNextClient, why) &&
        file.find("snd_seq_query_next_port", f.seqQueryNextPort, why) &&
        file.find("snd_seq_query_subscribe_sizeof", f.seqQuerySubscribeSizeof, why) &&
        file.find("snd_seq_query_subscribe_set_root", f.seqQuerySubscribeSetRoot, why) &&
        file.find("snd_seq_query_subscribe_set_type", f.seqQuerySubscribeSetType, why) &&
        file.find("snd_seq_query_subscribe_set_index", f.seqQuerySubscribeSetIndex, why) &&
        file.find("snd_seq_query_port_subscribers", f.seqQueryPortSubscribers, why) &&
        file.find("snd_seq_query_subscribe_get_num_subs", f.seqQuerySubscribeGetNumSubs, why) &&
        file.find("snd_seq_connect_to", f.seqConnectTo, why) &&
        file.find("snd_seq_connect_from", f.seqConnectFrom, why) &&
        file.find("snd_seq_event_output", f.seqEventOutput, why) &&
        file.find("snd_seq_drain_output", f.seqDrainOutput, why) &&
        file.find("snd_seq_drop_output", f.seqDropOutput, why) &&
        file.find("snd_seq_event_input", f.seqEventInput, why) &&
        file.find("snd_seq_event_input_pending", f.seqEventInputPending, why) &&
        file.find("snd_seq_poll_descriptors_count", f.seqPollDescriptorsCount, why) &&
        file.find("snd_seq_poll_descriptors", f.seqPollDescriptors, why) &&
        file.find("snd_midi_event_new", f.midiEventNew, why) &&
        file.find("snd_midi_event_free", f.midiEventFree, why) &&
        file.find("snd_midi_event_reset_encode", f.midiEventResetEncode, why) &&
        file.find("snd_midi_event_encode", f.midiEventEncode, why) &&
        file.find("snd_midi_event_no_status", f.midiEventNoStatus, why) &&
        file.find("snd_midi_event_decode", f.midiEventDecode, why);
    // std::move is needed because `lib` inside a conditional expression is an ordinary lvalue, and
    // a unique_ptr cannot be copied. When a lookup failed, the partly filled table is freed here
    // as `lib` goes out of scope.
    return complete ? std::move(lib) : nullptr;
}
}  // namespace

// The caller borrows the table and must not delete it. AlsaBackend keeps a reference to it and
// each AlsaOut a pointer, and both still call through it in their destructors, so the table has to
// outlive them.
const AlsaLibrary* alsa_library(std::string& why) { return loaded_once<AlsaLibrary>(&load, why); }

}  // namespace vantor
