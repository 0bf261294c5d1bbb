#pragma once
// The lines of one command source as its bytes come in: a command file read
// at once, standard input or a FIFO as lines arrive, one client of the IPC
// socket. Lines end at '\n' (a '\r' before it is the parser's blank); a
// byte-order mark at the very start, as editors save UTF-8, is no part of
// the first line; a last line without its newline counts once the source
// ends. A line that grows past most_line_bytes is cut there and marked, so
// that a source that never sends a newline cannot fill the memory.

#include <cstddef>
#include <cstdint>
#include <vector>
#include <string>
#include <string_view>

namespace retrace {

using SourceId = std::uint32_t;

// script: its bad lines are reported as NAME:LINE and make the exit status 1;
// client: every line is answered with one line of JSON.
enum class SourceKind : std::uint8_t { script, client };

class LineSplitter {
 public:
  static constexpr std::size_t most_line_bytes = 4096;

  struct Line {
    std::string text;
    std::size_t number = 0;  // 1 for the first
    bool too_long = false;   // cut at most_line_bytes
  };

  void feed(std::string_view bytes);
  void end();
  bool ended() const { return ended_; }
  bool has_line() const { return !lines_.empty(); }
  Line take();

 private:
  void complete();

  std::vector<Line> lines_;  // complete, not yet taken
  std::string partial_;
  std::size_t started_ = 0;  // bytes seen, to find the mark at the very start
  std::size_t numbered_ = 0;
  bool too_long_ = false;
  bool ended_ = false;
};

}  // namespace retrace
