#pragma once
// Running the program in a real terminal for the tests: a tmux server of the
// test's own (its own socket), one pane of a given size that runs a script,
// keys sent to it, and its screen read back with colours (capture-pane -e)
// as a grid of cells, each with the colours of its upper and lower half.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "terminal/block_writer.h"
#include "terminal/half_blocks.h"
#include "test_capture_support.h"

namespace retrace::testing {

inline bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// What a command prints on standard output, and its exit status.
inline std::string command_output(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int s = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(s) ? WEXITSTATUS(s) : 256;
  return out;
}

inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits up to `limit` for `ready`; false if it never was.
template <class Ready>
bool wait_for(Ready ready, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The screen as capture-pane -e writes it, read as cells: a space takes the
// background for both halves, the upper half block the foreground above and
// the background below. Colours are 24-bit; the default ones read as
// `default_colour` (no picture would be drawn in them).
inline constexpr Rgb default_colour{1, 2, 3};
inline CellGrid parse_capture(const std::string& text, int cols) {
  CellGrid grid;
  grid.cols = cols;
  std::istringstream lines(text);
  std::string line;
  Rgb fg = default_colour, bg = default_colour;
  while (std::getline(lines, line)) {
    std::vector<Cell> row;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7e)) ++end;
        if (end < line.size() && line[end] == 'm') {
          std::vector<int> p;
          std::stringstream params(line.substr(i + 2, end - i - 2));
          std::string part;
          while (std::getline(params, part, ';')) p.push_back(part.empty() ? 0 : std::stoi(part));
          if (p.empty()) p.push_back(0);
          for (std::size_t k = 0; k < p.size(); ++k) {
            if (p[k] == 0) {
              fg = bg = default_colour;
            } else if (p[k] == 39) {
              fg = default_colour;
            } else if (p[k] == 49) {
              bg = default_colour;
            } else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
              const Rgb c{static_cast<std::uint8_t>(p[k + 2]), static_cast<std::uint8_t>(p[k + 3]),
                          static_cast<std::uint8_t>(p[k + 4])};
              (p[k] == 38 ? fg : bg) = c;
              k += 4;
            }
          }
        }
        i = end + 1;
      } else if (line.compare(i, 3, upper_half_block) == 0) {
        row.push_back(Cell{fg, bg});
        i += 3;
      } else {
        row.push_back(Cell{bg, bg});  // a space, or any other character, in its background
        i += (static_cast<unsigned char>(line[i]) & 0xC0) == 0xC0 ? 2 : 1;
      }
    }
    row.resize(static_cast<std::size_t>(cols), Cell{default_colour, default_colour});
    grid.cells.insert(grid.cells.end(), row.begin(), row.end());
    ++grid.rows;
  }
  return grid;
}

// A tmux server of its own with one pane running `script` (with sh) in `dir`.
class TmuxPane {
 public:
  TmuxPane(const TempDir& dir, const std::string& script, int cols, int rows) : cols_(cols), rows_(rows) {
    static int count = 0;
    socket_ = "retrace-test-" + std::to_string(getpid()) + "-" + std::to_string(count++);
    std::ofstream(dir.file("pane.sh")) << script;
    tmux("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -s show " +
         quoted("sh " + dir.file("pane.sh")));
  }
  ~TmuxPane() { tmux("kill-server"); }

  std::string tmux(const std::string& args, int* status = nullptr) const {
    // UTF-8, so that the half blocks come through as they are; a fixed
    // TERM inside so that every machine's pane is alike.
    return command_output("LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -L " + socket_ + " -f /dev/null " + args +
                              " 2>/dev/null",
                          status);
  }
  std::string text() const { return tmux("capture-pane -p -t show"); }
  CellGrid cells() const { return parse_capture(tmux("capture-pane -p -e -N -t show"), cols_); }
  std::string cursor() const { return format("#{cursor_x},#{cursor_y}"); }
  // One of tmux's formats for the pane (such as #{pane_title}), without the newline.
  std::string format(const std::string& f) const {
    const std::string line = tmux("display-message -p -t show " + quoted(f));
    return line.empty() ? line : line.substr(0, line.size() - 1);
  }
  void keys(const std::string& keys) const { tmux("send-keys -t show " + keys); }
  void resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    tmux("resize-window -t show -x " + std::to_string(cols) + " -y " + std::to_string(rows));
    const std::string wanted = std::to_string(cols) + "x" + std::to_string(rows) + "\n";
    EXPECT_TRUE(wait_for([&] { return tmux("display-message -p -t show '#{pane_width}x#{pane_height}'") == wanted; },
                         std::chrono::seconds(5)))
        << "the pane did not become " << wanted;
    // tmux tells the pane's terminal a moment later.
    const std::string tty = tmux("display-message -p -t show '#{pane_tty}'");
    const std::string size = std::to_string(rows) + " " + std::to_string(cols) + "\n";
    EXPECT_TRUE(wait_for([&] { return command_output("stty -F " + tty.substr(0, tty.size() - 1) + " size") == size; },
                         std::chrono::seconds(5)))
        << "the pane's terminal did not become " << size;
  }
  int cols() const { return cols_; }
  int rows() const { return rows_; }

 private:
  std::string socket_;
  int cols_, rows_;
};

// The pane's script: writes a line and the terminal's settings, waits for
// the file `go`, runs the program with `args` in the foreground (its process
// id in `pid`), then writes its status and the settings again.
inline std::string program_script(const TempDir& dir, const std::string& args) {
  const std::string d = quoted(dir.path().string());
  return "cd " + d + "\n"
         "printf 'the shell before the show\\n'\n"
         "stty -a > stty-before\n"
         ": > ready\n"
         "while [ ! -e go ]; do sleep 0.02; done\n"
         "sh -c 'echo $$ > pid; exec \"$@\"' sh " RETRACE_BINARY " " + args + " 2> stderr\n"
         "echo $? > status\n"
         "stty -a > stty-after\n"
         ": > done\n"
         "exec sleep 600\n";
}

}  // namespace retrace::testing
