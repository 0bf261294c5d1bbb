#pragma once
// The show's whole state: the work area, the four image pages and their roles,
// where the show has got to, and the platform that displays them. One Show is
// one run of the program; tests create a fresh one for each case.

#include <cstdint>

#include "platform/platform.h"
#include "runtime/image_page.h"
#include "runtime/work_area.h"

namespace retrace {

// The four pages by name; a role holds one of them.
enum class Page : std::uint8_t { a, b, c, d };
inline constexpr int page_count = 4;

// The three roles. One page may hold two roles at once.
struct PageRoles {
  Page draw = Page::a;
  Page map = Page::b;
  Page show = Page::a;
  bool operator==(const PageRoles&) const = default;
};

// Where the show is. Every loop that runs for more than one frame and may be
// left between two frames keeps its place here rather than on the call stack,
// so that a driver can stop the show at such a seam and carry it on later
// (resume_show), or copy the whole state there and come back to it.
struct ShowProgress {
  enum class Phase : std::uint8_t { boot, timeline, ended };
  Phase phase = Phase::boot;
  std::uint8_t boot_next = 0;   // the next boot script byte
  std::uint16_t entry = 0;      // the next timeline entry to read
  std::int16_t step = 0;        // the step being repeated
  std::int32_t runs_left = 0;   // its remaining runs; 0: read the next entry
  std::uint32_t frame = 0;      // step calls made so far: the current timeline frame
  bool operator==(const ShowProgress&) const = default;
};

struct Show {
  explicit Show(Platform& platform_) : platform(platform_) {}
  Show(const Show&) = delete;
  Show& operator=(const Show&) = delete;

  Platform& platform;
  WorkArea work;
  ImagePage page_a, page_b, page_c, page_d;
  PageRoles roles;
  ShowProgress progress;

  // Set by a driver that takes the show seam by seam (the seek engine): the
  // boot script and the timeline then return at every seam, between two
  // script bytes or two frames, and resume_show carries on from there.
  // Playing straight through leaves it false.
  bool pause_at_seams = false;

  // True once leave_program has told the platform to terminate. On the PC
  // control never came back; here run_timeline returns to its caller instead.
  bool ended() const { return progress.phase == ShowProgress::Phase::ended; }

  ImagePage& page(Page name) { return name == Page::a ? page_a : name == Page::b ? page_b : name == Page::c ? page_c : page_d; }
  const ImagePage& page(Page name) const { return const_cast<Show&>(*this).page(name); }
  ImagePage& draw_page() { return page(roles.draw); }
  ImagePage& map_page() { return page(roles.map); }
  ImagePage& show_page() { return page(roles.show); }
  const ImagePage& draw_page() const { return page(roles.draw); }
  const ImagePage& map_page() const { return page(roles.map); }
  const ImagePage& show_page() const { return page(roles.show); }
};

// The program: zeroes the state, assigns the first roles, clears page_a and
// page_b, runs the boot sequence and then the timeline. Returns once the
// program has ended through leave_program.
void start_up(Show& show);

// start_up in two halves, for drivers that stop the show at its seams:
// begin_show does start-up's first steps (state, roles, pages); resume_show
// plays from wherever the show is until it ends or, with pause_at_seams set,
// until the next seam.
void begin_show(Show& show);
void resume_show(Show& show);

}  // namespace retrace
