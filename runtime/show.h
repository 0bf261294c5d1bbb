#pragma once
// The show's whole state: the work area, the four image pages and their roles,
// and the platform that displays them. One Show is one run of the program;
// tests create a fresh one for each case.

#include "platform/platform.h"
#include "runtime/image_page.h"
#include "runtime/work_area.h"

namespace retrace {

struct Show {
  explicit Show(Platform& platform_) : platform(platform_) {}
  Show(const Show&) = delete;
  Show& operator=(const Show&) = delete;

  Platform& platform;
  WorkArea work;
  ImagePage page_a, page_b, page_c, page_d;

  // The three roles. One page may hold two roles at once.
  ImagePage* draw_page = &page_a;
  ImagePage* map_page = &page_b;
  ImagePage* show_page = &page_a;

  // Set by leave_program once the platform has been told to terminate. On the
  // PC control never came back; here run_timeline returns to its caller instead.
  bool ended = false;
};

// The program: zeroes the state, assigns the first roles, clears page_a and
// page_b, runs the boot sequence and then the timeline. Returns once the
// program has ended through leave_program.
void start_up(Show& show);

}  // namespace retrace
