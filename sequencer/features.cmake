# The sequencer's track operations, options, song files, MIDI file export and File menu.
# Included from the sequencer's CMakeLists.txt: SEQUENCER_FEATURE_SOURCES go into the program,
# the tests and fuzz target are defined here.
set(SEQUENCER_FEATURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/song_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smf_image.cpp
)

# The file images are pure code over the song memory: tested without a machine.
vantor_test(sequencer_file_image_tests unit
  ${CMAKE_CURRENT_LIST_DIR}/tests/song_file_image_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/midi_export_image_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/song_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smf_image.cpp
)
target_link_libraries(sequencer_file_image_tests PRIVATE sequencer_streams)
