#include "runtime/timeline.h"

#include "runtime/show.h"
#include "runtime/steps.h"

namespace retrace {

const std::array<StepRoutine, step_number_count> step_table = {
    step_trig_tables, step_palette_white, step_palette_black, step_fractal, step_warp,
    step_lathe_scene, step_object_frame, step_tube_scene, step_emboss_setup, step_tube_variant,
    step_logo, step_palette_grey, step_hold, step_exit,
};

void run_entries(Show& show, const std::int16_t* entries, std::size_t count,
                 const StepRoutine* steps) {
  // The place in the list lives in show.progress, so that the loop can be left
  // at a seam between two frames and entered again there.
  ShowProgress& at = show.progress;
  for (;;) {
    if (at.runs_left == 0) {
      std::int32_t runs = 1;
      while (at.entry < count && entries[at.entry] < 0) runs = -std::int32_t{entries[at.entry++]};
      if (at.entry == count) return;  // a trailing count names no step; a list without an end just stops
      at.step = entries[at.entry++];
      at.runs_left = runs;
    }
    ++at.frame;
    steps[at.step](show);
    // leave_program ended the program inside the step (step_exit): on the
    // PC terminate never returned, so no frame tail runs after it.
    if (show.ended()) return;
    if (run_frame_tail(show)) {
      leave_program(show);
      return;
    }
    --at.runs_left;
    if (show.pause_at_seams) return;
  }
}

void run_timeline(Show& show) {
  run_entries(show, timeline.data(), timeline.size(), step_table.data());
}

bool run_frame_tail(Show& show) {
  clear_letterbox(show);
  flash_frame(show);
  if (show.work.emboss.emboss_enabled != 0) emboss_frame(show);
  show.platform.wait_retrace();
  show.platform.present(show.show_page());
  return show.platform.poll_key();
}

void clear_bottom_band(Show& show) {
  fill_wrapping(show.draw_page(), 57600, 6400, 0);
}

void clear_letterbox(Show& show) {
  fill_wrapping(show.draw_page(), 0, 6400, 0);
  clear_bottom_band(show);
}

void wait_frames(Show& show, int count) {
  for (int i = 0; i < count; ++i) show.platform.wait_retrace();
}

void step_hold(Show& show) { wait_frames(show, step_hold_retraces); }

void step_exit(Show& show) { leave_program(show); }

void leave_program(Show& show) {
  show.platform.set_video_mode(3);
  show.platform.terminate();
  show.progress.phase = ShowProgress::Phase::ended;
}

}  // namespace retrace
