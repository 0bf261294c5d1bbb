#pragma once
// The timeline and the frame loop around it.

#include <array>
#include <cstdint>

namespace retrace {

struct Show;
using StepRoutine = void (*)(Show&);

// Step numbers: a non-negative timeline entry indexes step_table.
enum StepNumber : std::int16_t {
  trig_tables, palette_white, palette_black, fractal, warp, lathe_scene, object_frame,
  tube_scene, emboss_setup, tube_variant, logo, palette_grey, hold, exit_program,
  step_number_count
};

extern const std::array<StepRoutine, step_number_count> step_table;

// step_hold waits this many retraces; no other step waits by itself.
inline constexpr int step_hold_retraces = 500;
constexpr std::uint32_t step_own_retraces(std::int16_t step) { return step == hold ? step_hold_retraces : 0; }

// Non-negative entries name steps; a negative entry n runs the next step -n times.
inline constexpr std::int16_t repeat_600 = -600;
inline constexpr std::array<std::int16_t, 31> timeline = {
    trig_tables, palette_white, palette_white, palette_black, fractal,
    repeat_600, warp, lathe_scene,
    repeat_600, object_frame, tube_scene,
    repeat_600, object_frame, emboss_setup, palette_white, palette_white, palette_black, lathe_scene,
    repeat_600, object_frame, tube_variant,
    repeat_600, object_frame, palette_white, palette_white, palette_black, logo, emboss_setup,
    palette_grey, hold, exit_program,
};

// Plays `entries` (the show uses `timeline`) until leave_program; the tests
// pass lists of their own.
void run_entries(Show& show, const std::int16_t* entries, std::size_t count,
                 const StepRoutine* steps);
void run_timeline(Show& show);

// The fixed sequence after every step call. Returns true when the key poll
// found a key press.
bool run_frame_tail(Show& show);

void clear_letterbox(Show& show);    // draw-page rows 0-19 and 180-199 to 0
void clear_bottom_band(Show& show);  // draw-page rows 180-199 to 0
void wait_frames(Show& show, int count);
void leave_program(Show& show);      // text mode, then terminate

}  // namespace retrace
