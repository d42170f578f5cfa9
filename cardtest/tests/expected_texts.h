// The texts the diagnostics show, as the users' documentation gives them, for comparing whole
// screens. The diagrams are here as they look (UTF-8); the program prints them in code page
// 437 and the console shows them as UTF-8 again.
#pragma once
#include <string>

namespace cardtest_texts {

// Has no line break of its own: the cursor stays behind the text, so whatever is expected next
// must bring its own break or a carriage return.
inline const std::string PROMPT = "Press any key to continue, ESC to abort.";
// The same characters that erase_prompt_line() writes: back to the first column, blanks over the
// prompt, and back again, so that the next text starts on the emptied line.
inline const std::string ERASE = "\r                                        \r";

// Compared character for character as part of intro_screen(), so the wording, the spacing and the
// box must stay exactly as the program prints them. It ends in one line break, and intro_screen()
// adds two more before PROMPT.
inline const std::string INTRODUCTION =
    "This is the ARVELIN diagnostic utility for the VANTOR MIDI interface card.  It\n"
    "will automatically detect the address and interrupt your card is set at, test\n"
    "the MIDI OUT and MIDI IN continuity, test the metronome out, and test the UART\n"
    "mode timer.  The diagnostics will also test if you have other MPU-401\n"
    "compatable cards in your system and will determine the manufacturer before\n"
    "testing the VANTOR.\n\n"
    "To force the program to use a specific address, type in the address on the\n"
    "command line like this:\n\n"
    "cardtest 330\n\n\n"
    "*******************************************************************************\n"
    "*    Please run this program before running any other MIDI programs after     *\n"
    "*    turning on your computer.  Otherwise, you may get inaccurate address     *\n"
    "*    and interrupt information.                                               *\n"
    "*******************************************************************************\n";

// Also expected after the cards of other makers have been listed. The leading breaks are needed
// because a found line without an interrupt ends right after its exclamation mark.
inline const std::string NOT_FOUND =
    "\n\nNo ARVELIN VANTOR card found.  Exiting diagnostics.\n\n\n";
// The blanks before the line breaks are part of the expected output, and trimming them would fail
// the detection screens. A run with an address argument shows a "Testing for" line instead.
inline const std::string LOCATING = "Locating available MPU-401 cards:           \n\n";

inline const std::string CONTINUITY_BEFORE =
    "Now ready to test VANTOR MIDI IN and MIDI OUT continuity.  Please connect a\n"
    "MIDI cable directly from the MIDI OUT jack to the MIDI IN jack of the VANTOR.\n\n"
    "    Like this:\n";
inline const std::string CONTINUITY_OK = "\n\nContinuity OK!\n";
inline const std::string CONTINUITY_FAILED =
    "\n\nContinuity failed!  Please check your connections and run the diagnostics again.\n";

inline const std::string METRONOME_BEFORE =
    "Now ready to test metronome output.  Please connect an audio cable from the\n"
    "metronome output on the VANTOR to an amplifier.\n";
inline const std::string METRONOME_RUNNING = "Testing metronome.  Press any key to stop.\n";
// The (Y/N) texts stop at the colon, so a typed answer stays on the same line. That is why result
// texts such as METRONOME_OK open with line breaks.
inline const std::string METRONOME_QUESTION = "\nDid you hear clicking sounds? (Y/N):";
inline const std::string METRONOME_OK = "\n\nMetronome OK!\n\n\n\n";
inline const std::string METRONOME_FAILED =
    "\n\nMetronome failed!  Please check your connections and run the diagnostics again.\n\n\n\n";

inline const std::string TIMER_BEFORE = "Now ready to test UART mode timer.\n";
inline const std::string TIMER_RUNNING =
    "Press any key to abort timer test.\n\nCounting to 1000 . . .\n\n\n";
inline const std::string TIMER_OK = "\n\nUART timer OK!\n";
inline const std::string TIMER_FAILED = "\n\nUART timer failed!\n";

// Only the number varies: a count of 3 gives "detected 3 extra interrupts.", and the plural stays
// for a count of 1. The later lines are indented to stand under the text after the dashes.
inline std::string extra_interrupts_warning(int count) {
    return "WARNING -- The diagnostics detected " + std::to_string(count) +
           " extra interrupts.  Please select\n"
           "           a different interrupt for your VANTOR to avoid any conflicts\n"
           "           with other interface cards in your system.\n\n\n";
}

inline const std::string RECORD_PLAY_BEFORE = "Now ready to test RECORD and PLAY.\n\n";
// Answering n leads to SKIPPING, and y goes on to MODULE_QUESTION.
inline const std::string SYNTH_QUESTION = "\nDo you have a MIDI synthesizer? (Y/N):";
// The answer picks the drawing: y leads to KEYBOARD_AND_MODULE_DIAGRAM, n to KEYBOARD_DIAGRAM and
// then to the MIDI Thru steps, which end with THRU_BACK_ON.
inline const std::string MODULE_QUESTION =
    "\nDo you have a seperate keyboard and tone module? (Y/N):";
inline const std::string SKIPPING = "\n\nSkipping Record/Playback test.\n\n\n\n";
inline const std::string HOOK_UP_BOTH = "\n\nHook up your keyboard and module like this:\n";
inline const std::string HOOK_UP_KEYBOARD = "\n\nHook up your keyboard like this:\n";
inline const std::string THRU_OFF = "MIDI Thru is now off.\n\n";
inline const std::string THRU_QUESTION =
    "Can you hear any sounds when you play the keyboard? (Y/N):";
inline const std::string THRU_BACK_ON = "\n\nTurning MIDI Thru back on.\n\n";
inline const std::string START_RECORDING = "Press any key to start recording.";
// The carriage return writes this over START_RECORDING on the same line. Both texts are 33
// characters long only because of the blank after the full stop; without it the last character of
// the older text would remain on the screen.
inline const std::string STOP_RECORDING = "\rPress any key to stop recording. \n\n";
inline const std::string START_PLAYBACK = "Press any key to playback.";
// Overwrites START_PLAYBACK in the same way; with 32 characters against 26 it covers the older
// text completely.
inline const std::string STOP_PLAYBACK = "\rPress any key to stop playback. \n\n";
// Must not appear when ESC stops the playback, since that ends the program at once; the ESC test
// searches the output for this text.
inline const std::string PLAYBACK_QUESTION = "\n\n\nDid it playback correctly? (Y/N):";
inline const std::string RECORD_PLAY_OK = "\n\nRecord and playback OK!\n\n\n\n";
inline const std::string RECORD_PLAY_FAILED =
    "\n\n\nRecord and playback failed!\nPlease check your connections and IRQ/interrupt settings.  "
    "You may need to\nselect a different IRQ/interrupt.\n\n\n\n";

inline const std::string VERDICT_PASSED = "\nThe VANTOR passes all tests!\n\n\n\n";
// Breaks off in the middle of the sentence, so it can be matched only as a part of the output and
// not as a complete closing screen.
inline const std::string VERDICT_FAILED_START =
    "The VANTOR did not pass all tests!  This may be caused by interrupt or address\n"
    "conflicts.  Try changing your interrupt or address settings and run the\n"
    "diagnostic again.  If you are still experiencing problems, please contact the\n"
    "ARVELIN Tech Support hotline at ";
// The ESC tests require this text to be absent. NOT_FOUND contains the same characters at its end,
// so a search for this one also succeeds on a run that found no card.
inline const std::string EXITING = "Exiting diagnostics.\n\n\n";

// The line characters take several bytes each in UTF-8, so the length of the string is not the
// width on the screen.
inline const std::string LOOP_CABLE_DIAGRAM =
    "    ┌────────────────┐┌──\n"
    "    │                │├┐\n"
    "    │                │├┘\n"
    "    │                │├─┐             IN\n"
    "    │                ││ └┐═══════════╣████|████╠═══════════╗\n"
    "    │                ││  │                                 ║\n"
    "    │            ┌─┐ ││ ┌┘═══════════╣████|████╠═══════════╝\n"
    "    └────────────┘ └─┘├─┘             OUT\n";

// The last line holds the wording of PROMPT to the left of the module's lower edge, so no separate
// prompt follows the drawing. A change to PROMPT has to be repeated here, and the ESC test
// compares this line as well.
inline const std::string KEYBOARD_AND_MODULE_DIAGRAM =
    "                                            ╔═════════════╗\n"
    "    ┌────────────────┐┌──                   ║            ▐█▌ MIDI OUT\n"
    "    │                │├┐                    ║  ┌─────────────────────┐\n"
    "    │                │├┘                    ║  ├─────────────────────┤\n"
    "    │                │├─┐       IN          ║  │ ┌╥╥┬╥╥╥┬╥╥┬╥╥╥┬╥╥┬╥┐│\n"
    "    │                ││ └┐═════╣████|████╠══╝  │░│║║│║║║│║║│║║║│║║│║││\n"
    "    │                ││  │                     └─┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┘\n"
    "    │            ┌─┐ ││ ┌┘═════╣████|████╠════════════════╗\n"
    "    └────────────┘ └─┘├─┘       OUT                      ▐█▌ MIDI IN\n"
    "                                                    ┌───────────┐\n"
    "                                                    │  ┌─────┐  │\n"
    "                                                    │  └─────┘  │\n"
    "                                                    │ o ▬ ▬ ▬ ▬ │\n"
    "Press any key to continue, ESC to abort.            └───────────┘\n";

// Unlike the drawing with the module it has no prompt inside; the prompt is expected after it as a
// text of its own.
inline const std::string KEYBOARD_DIAGRAM =
    "    ┌────────────────┐┌──                   ╔══════════════════╗\n"
    "    │                │├┐                    ║ ╔══════════╗     ║\n"
    "    │                │├┘                    ║ ║ MIDI IN ▐█▌   ▐█▌ MIDI OUT\n"
    "    │                │├─┐       IN          ║ ║  ┌─────────────────────┐\n"
    "    │                ││ └┐═════╣████|████╠══╝ ║  ├─────────────────────┤\n"
    "    │                ││  │                    ║  │ ┌╥╥┬╥╥╥┬╥╥┬╥╥╥┬╥╥┬╥┐│\n"
    "    │            ┌─┐ ││ ┌┘═════╣████|████╠════╝  │░│║║│║║║│║║│║║║│║║│║││\n"
    "    └────────────┘ └─┘├─┘       OUT              └─┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┴┘\n";

}  // namespace cardtest_texts
