#pragma once
// A screenshot explore mode asks for, saved natively: the period's picture
// as the PNG that --screenshot writes, to the file the command named, or
// without a name to a new retrace-NNNN.png in the working directory. A named
// file that exists is replaced only when the command said `replace`; the
// name is claimed before the picture goes in, so that a file that appears
// meanwhile is not replaced either. The window, the terminal and the
// headless reader share it.

#include <string>

#include "runtime/seek_engine.h"
#include "session/explore_session.h"

namespace retrace {

SaveOutcome save_screenshot(const PeriodPicture& picture, const std::string& file, bool replace);

}  // namespace retrace
