#include "terminal/terminal_io.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>

namespace retrace {

namespace {

// How long the terminal has to answer the queries; a terminal that answers
// none (the device attributes are answered by all) is taken to draw blocks.
constexpr int reply_wait_ms = 400;
// How long an Escape waits for the rest of a sequence.
constexpr int escape_wait_ms = 40;

}  // namespace

bool read_input(TtySession& tty, InputDecoder& decoder, int timeout_ms, std::vector<TermEvent>& events) {
  pollfd fds[2] = {{tty.in_fd(), POLLIN, 0}, {tty.wake_fd(), POLLIN, 0}};
  const int wait = decoder.pending() ? (timeout_ms < 0 ? escape_wait_ms : std::min(timeout_ms, escape_wait_ms)) : timeout_ms;
  const int ready = ::poll(fds, 2, wait);
  if (fds[1].revents & POLLIN) tty.drain_wake();
  tty.handle_stops();
  const std::size_t before = events.size();
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    char bytes[4096];
    const ssize_t n = ::read(tty.in_fd(), bytes, sizeof bytes);
    if (n <= 0) return n < 0 && errno == EINTR;
    decoder.feed(std::string_view(bytes, static_cast<std::size_t>(n)), events);
  } else if (ready == 0 && decoder.pending()) {
    decoder.flush(events);
  }
  // Ctrl+Z stops the program here, as the terminal would have without raw
  // mode; the loop hears of it as a screen to draw again.
  const auto ctrl_z = [](const TermEvent& e) {
    return e.kind == TermEvent::Kind::key && e.key == TermKey::character && e.character == suspend_character;
  };
  const auto first = std::find_if(events.begin() + static_cast<std::ptrdiff_t>(before), events.end(), ctrl_z);
  if (first != events.end()) {
    events.erase(std::remove_if(first, events.end(), ctrl_z), events.end());
    tty.suspend();
  }
  return true;
}

namespace {

// Sends one round of queries, which ends with the device attributes, and
// takes in the replies until they have come (or the time is up).
bool ask_round(TtySession& tty, InputDecoder& decoder, std::string_view queries, std::chrono::steady_clock::time_point deadline,
               TermReplies& replies, std::vector<TermEvent>& early) {
  using Clock = std::chrono::steady_clock;
  replies.answered = false;
  if (!tty.write_all(queries)) return false;
  while (!replies.answered && TtySession::interrupt_signal() == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    std::vector<TermEvent> events;
    if (!read_input(tty, decoder, static_cast<int>(left), events)) break;
    for (const TermEvent& e : events)
      if (!take_reply(e, replies)) early.push_back(e);
  }
  return replies.answered;
}

}  // namespace

TermReplies ask_terminal(TtySession& tty, InputDecoder& decoder, std::vector<TermEvent>& early) {
  using Clock = std::chrono::steady_clock;
  TermReplies replies;
  if (ask_round(tty, decoder, capability_queries, Clock::now() + std::chrono::milliseconds(reply_wait_ms), replies,
                early) &&
      may_ask_kitty(replies))
    ask_round(tty, decoder, kitty_query, Clock::now() + std::chrono::milliseconds(reply_wait_ms), replies, early);
  return replies;
}

}  // namespace retrace
