#include "runtime/show.h"

#include "runtime/steps.h"
#include "runtime/timeline.h"

namespace retrace {

void start_up(Show& show) {
  show.work = WorkArea{};  // every item to zero or to its initial value
  show.ended = false;
  show.draw_page = &show.page_a;
  show.show_page = &show.page_a;
  show.map_page = &show.page_b;
  show.page_a.bytes.fill(0);
  show.page_b.bytes.fill(0);
  // page_c and page_d are left as they are: their first user fills them.
  run_boot_sequence(show);
  run_timeline(show);
}

}  // namespace retrace
