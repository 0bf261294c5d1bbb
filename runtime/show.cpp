#include "runtime/show.h"

#include "runtime/steps.h"
#include "runtime/timeline.h"

namespace retrace {

void begin_show(Show& show) {
  show.work = WorkArea{};  // every item to zero or to its initial value
  show.progress = ShowProgress{};
  show.roles = PageRoles{};  // draw and show page_a, map page_b
  show.page_a.bytes.fill(0);
  show.page_b.bytes.fill(0);
  // page_c and page_d are left as they are: their first user fills them.
}

void resume_show(Show& show) {
  if (show.progress.phase == ShowProgress::Phase::boot) {
    run_boot_sequence(show);
    if (show.progress.phase == ShowProgress::Phase::boot) return;  // paused at a seam
  }
  if (show.progress.phase == ShowProgress::Phase::timeline) run_timeline(show);
}

void start_up(Show& show) {
  begin_show(show);
  resume_show(show);
}

}  // namespace retrace
