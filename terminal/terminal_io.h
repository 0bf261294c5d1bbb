#pragma once
// Reading the terminal, for both ways of playing: input as events, waiting
// no longer than asked, and the start-up queries with their replies.

#include <vector>

#include "terminal/capabilities.h"
#include "terminal/input_decoder.h"
#include "terminal/tty_session.h"

namespace retrace {

// Waits up to `timeout_ms` (-1: until input or a wake) for input, decodes what
// came into `events` (a lone Escape once nothing followed it for a moment).
// False when the terminal has gone. Stops are acted on here: Ctrl+Z (taken
// out of the events) and SIGTSTP suspend the program, and once it is
// continued TtySession::take_redraw() says so.
bool read_input(TtySession& tty, InputDecoder& decoder, int timeout_ms, std::vector<TermEvent>& events);

// Sends the queries (capabilities.h: the kitty query only where the first
// round's replies allow it) and collects the replies; any other input that
// comes meanwhile (keys typed early) is kept in `early`.
TermReplies ask_terminal(TtySession& tty, InputDecoder& decoder, std::vector<TermEvent>& early);

}  // namespace retrace
