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
// False when the terminal has gone.
bool read_input(TtySession& tty, InputDecoder& decoder, int timeout_ms, std::vector<TermEvent>& events);

// Sends the queries and collects the replies; any other input that comes
// meanwhile (keys typed early) is kept in `early`.
TermReplies ask_terminal(TtySession& tty, InputDecoder& decoder, std::vector<TermEvent>& early);

}  // namespace retrace
