#include "runtime/show.h"
#include "runtime/steps.h"

namespace retrace {

// Not built yet: only selects the picture mode.
void run_boot_sequence(Show& show) { show.platform.set_video_mode(0x13); }

}  // namespace retrace
