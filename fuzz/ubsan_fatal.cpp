// Undefined behaviour found while fuzzing must fail the run, not scroll past in its log: the
// fuzz tree builds with the sanitizers in their recovering mode, so each target asks for a
// halt here.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
