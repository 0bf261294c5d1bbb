#pragma once
// The smallest complete backend: no window and no waiting. Retraces are
// instantaneous, so the show runs as fast as the machine allows and each
// period's image goes straight to the sink.

#include "platform/vga_display.h"

namespace retrace {

class HeadlessDisplay : public VgaDisplay {
 public:
  explicit HeadlessDisplay(PeriodSink* sink = nullptr) : VgaDisplay(sink) {}
};

}  // namespace retrace
