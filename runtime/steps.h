#pragma once
// Every timeline step and frame-tail hook. Each step takes the show and
// returns nothing; it relies only on the page roles and the work area as the
// earlier steps and frame tails left them.

namespace retrace {

struct Show;

// tables/
void step_trig_tables(Show& show);
void step_palette_white(Show& show);
void step_palette_black(Show& show);
void step_palette_grey(Show& show);
// effects/
void step_fractal(Show& show);
void step_warp(Show& show);
void step_emboss_setup(Show& show);
void step_logo(Show& show);
// objects/
void step_lathe_scene(Show& show);
void step_tube_scene(Show& show);
void step_tube_variant(Show& show);
void step_object_frame(Show& show);
// runtime/
void step_hold(Show& show);
void step_exit(Show& show);

// Frame-tail hooks and the boot sequence.
void flash_frame(Show& show);        // text/: the flash message and its fade
void emboss_frame(Show& show);       // effects/: lights the draw page into page_c and presents it
void run_boot_sequence(Show& show);  // text/: the mock start-up screen, with its own presents

}  // namespace retrace
