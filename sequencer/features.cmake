# The sequencer's track operations, options, song files, MIDI file export and File menu.
# Included from the sequencer's CMakeLists.txt after sequencer_core: SEQUENCER_FEATURE_SOURCES
# join the program's core library; the tests and the fuzz target are defined here.
set(SEQUENCER_FEATURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/song_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smf_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_boxes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/track_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/options_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/song_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/midi_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_shell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_menu.cpp
)
if(TARGET sequencer_core)
  target_sources(sequencer_core PRIVATE ${SEQUENCER_FEATURE_SOURCES})
endif()

# The file images are pure code over the song memory: tested without a machine.
vantor_test(sequencer_file_image_tests unit
  ${CMAKE_CURRENT_LIST_DIR}/tests/song_file_image_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/midi_export_image_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/song_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smf_image.cpp
)
target_link_libraries(sequencer_file_image_tests PRIVATE sequencer_streams)

# The menus and file commands as a user works them: scripted runs of the real program.
vantor_test(sequencer_feature_scenario_tests scenario
  ${CMAKE_CURRENT_LIST_DIR}/tests/song_file_scenario_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/menus_scenario_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/file_menu_scenario_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smf_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/song_image.cpp
)
target_link_libraries(sequencer_feature_scenario_tests PRIVATE vantor_scenario_testing sequencer_streams)
add_dependencies(sequencer_feature_scenario_tests sequencer)

# The song-file loader under libFuzzer (clang only). The seeds are a new song's file and a
# small four-track song; the run's finds stay in the build tree.
vantor_fuzz(song_file_fuzz
  ${CMAKE_CURRENT_LIST_DIR}/fuzz/song_file_fuzz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/song_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smf_image.cpp
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/fuzz/song_file_corpus
  ARGS -max_len=60000)
if(TARGET song_file_fuzz)
  target_link_libraries(song_file_fuzz PRIVATE sequencer_streams)
endif()

# The exported file of a recorded song read by midicsv, mido and libsmf, and rendered by
# FluidSynth. Needs those tools (the entry script installs them).
pkg_check_modules(SMF IMPORTED_TARGET smf)
if(SMF_FOUND)
  add_executable(midi_export_smf_reader ${CMAKE_CURRENT_LIST_DIR}/tests/midi_export_smf_reader.c)
  target_link_libraries(midi_export_smf_reader PRIVATE PkgConfig::SMF)
  vantor_test(sequencer_midi_export_readers_test integration
    ${CMAKE_CURRENT_LIST_DIR}/tests/midi_export_readers_test.cpp
  )
  target_link_libraries(sequencer_midi_export_readers_test PRIVATE vantor_scenario_testing sequencer_streams)
  target_compile_definitions(sequencer_midi_export_readers_test PRIVATE
    MIDO_READER="${CMAKE_CURRENT_LIST_DIR}/tests/midi_export_mido_reader.py"
    SMF_READER="$<TARGET_FILE:midi_export_smf_reader>"
    SOUND_FONT="/usr/share/sounds/sf2/TimGM6mb.sf2")
  add_dependencies(sequencer_midi_export_readers_test sequencer midi_export_smf_reader)
endif()
