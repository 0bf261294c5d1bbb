#pragma once
// The boot sequence: a mock start-up screen played from a byte script before
// the timeline. run_boot_sequence (runtime/steps.h) plays it.
//
// A script byte below 0x80 prints that string of boot_strings followed by a
// blank cell; a byte of 0x80 or more is a byte code, and (byte - 0x80) / 2
// indexes boot_code_table.

#include <array>
#include <cstdint>

namespace retrace {

struct Show;

inline constexpr char boot_strings[] =
    "CPU$"                            //  0
    "detected$"                       //  1
    "Z80A$"                           //  2
    "FPU$"                            //  3
    "WEITEK$"                         //  4
    "PROJECTOR$"                      //  5
    "MORVEKA $"                       //  6
    "RAM$"                            //  7
    "Scanning RAM$"                   //  8
    "SB32 2Mb$"                       //  9
    "not$"                            // 10
    "EMULATING$"                      // 11
    "Testing$"                        // 12
    "sound$"                          // 13
    "surround$"                       // 14
    "Rally 97$"                       // 15
    "GO$"                             // 16
    "decrunching $"                   // 17
    ": Ok$"                           // 18
    "CRC error$"                      // 19
    " Kb$"                            // 20
    "Warning MSW95 virus detected$";  // 21

inline constexpr std::uint8_t boot_string_count = 22;

// The byte-code actions. Each draws at the text cursor.
void boot_wait_30(Show& show);        // 0x80
void boot_wait_80(Show& show);        // 0x82
void boot_end(Show& show);            // 0x84, 0x86: the script ends
void boot_newline(Show& show);        // 0x88
void boot_virus_scan(Show& show);     // 0x8A: eight dots, then the warning; 720 retraces
void boot_sound_test(Show& show);     // 0x8C: 40 centred flash frames; 84 retraces
void boot_surround_test(Show& show);  // 0x8E: 28 sliding flash frames; 116 retraces
void boot_decrunch(Show& show);       // 0x90: the kilobyte counter, then "CRC error"; 495 retraces

using BootAction = void (*)(Show&);

// The decrunch counter: it counts up in these steps while below the limit.
inline constexpr std::uint32_t decrunch_step = 97253;
inline constexpr std::uint32_t decrunch_limit = 16000000;
constexpr std::uint16_t decrunch_counts() {
  std::uint16_t counts = 0;
  for (std::uint32_t kilobytes = 0; kilobytes < decrunch_limit; kilobytes += decrunch_step) ++counts;
  return counts;
}

// The retraces each action waits, in boot_code_table's order (the tests count
// them off the actions themselves).
inline constexpr std::array<std::uint16_t, 9> boot_code_retraces = {
    30, 80, 0, 0, 0,
    8 * 80 + 80,            // virus scan: eight dots, then the warning
    40 * 2 + 4,             // sound test: 40 flash frames, then a pause
    28 * 4 + 4,             // surround test: 28 flash frames, then a pause
    decrunch_counts() * 3,  // decrunch: one counter value every 3 retraces
};

inline constexpr std::array<BootAction, 9> boot_code_table = {
    boot_wait_30, boot_wait_80, boot_end, boot_end, boot_newline,
    boot_virus_scan, boot_sound_test, boot_surround_test, boot_decrunch,
};

// One line per text row of the finished screen.
inline constexpr std::array<std::uint8_t, 62> boot_script = {
    0x00, 0x82, 0x01, 0x80, 0x02, 0x88,              // CPU detected Z80A
    0x03, 0x82, 0x01, 0x80, 0x04, 0x88,              // FPU detected WEITEK
    0x05, 0x82, 0x01, 0x80, 0x06, 0x88,              // PROJECTOR detected MORVEKA
    0x07, 0x82, 0x01, 0x82, 0x88,                    // RAM detected
    0x11, 0x90, 0x88,                                // decrunching, counter, CRC error
    0x08, 0x80, 0x8A, 0x88,                          // Scanning RAM, dots; the warning
    0x09, 0x82, 0x82, 0x0A, 0x01, 0x88,              // SB32 2Mb not detected
    0x0B, 0x80, 0x88,                                // EMULATING
    0x0C, 0x0D, 0x80, 0x8C, 0x12, 0x80, 0x88,        // Testing sound : Ok
    0x0C, 0x0E, 0x80, 0x8E, 0x12, 0x80, 0x88,        // Testing surround : Ok
    0x0F, 0x82, 0x01, 0x80, 0x88,                    // Rally 97 detected
    0x10, 0x82, 0x88, 0x86,                          // GO
};

}  // namespace retrace
