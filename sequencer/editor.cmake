# The event list, the event editor and its edits. Included from the sequencer's
# CMakeLists.txt after sequencer_core. The list, its conversions and the edits are pure code
# over it, tested and fuzzed without a machine; the screens join the program's core library.
add_library(sequencer_events STATIC
  ${CMAKE_CURRENT_LIST_DIR}/event_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_columns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/range_edits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_keys.cpp
)
target_link_libraries(sequencer_events PUBLIC sequencer_streams)

target_sources(sequencer_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/event_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/range_dialog.cpp
)
target_link_libraries(sequencer_core PUBLIC sequencer_events)

vantor_test(sequencer_event_list_tests unit
  ${CMAKE_CURRENT_LIST_DIR}/tests/event_list_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/event_columns_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/range_edits_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/editor_keys_test.cpp
)
target_link_libraries(sequencer_event_list_tests PRIVATE sequencer_events)

# The editor as a user works it: scripted runs of the real program.
vantor_test(sequencer_editor_scenario_tests scenario
  ${CMAKE_CURRENT_LIST_DIR}/tests/event_editor_scenario_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/event_edits_scenario_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/song_image.cpp
)
target_link_libraries(sequencer_editor_scenario_tests PRIVATE vantor_scenario_testing sequencer_streams)
add_dependencies(sequencer_editor_scenario_tests sequencer)

# The conversions and the editor's keys and commands under libFuzzer (clang only).
vantor_fuzz(event_editor_fuzz
  ${CMAKE_CURRENT_LIST_DIR}/fuzz/event_editor_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/ubsan_fatal.cpp
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/fuzz/event_editor_corpus
  ARGS -max_len=12000)
if(TARGET event_editor_fuzz)
  target_link_libraries(event_editor_fuzz PRIVATE sequencer_events)
endif()
