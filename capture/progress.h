#pragma once
// The progress display of a render: one line on standard error, redrawn in
// place, then a summary line. Shown only when standard error is a terminal.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace retrace {

// "[#######.................]  1234/5956  20.7%  2345 periods/s  0:02 left"
std::string progress_line(std::uint32_t done, std::uint32_t total, double elapsed_seconds);
// "812 bytes", "64.0 KB", "12.3 MB", "1.2 GB" (1 KB = 1024 bytes)
std::string format_size(std::uint64_t bytes);
// "0:07", "12:34", "1:02:03"
std::string format_clock(double seconds);

class Progress {
 public:
  Progress(bool enabled, std::uint32_t total, std::FILE* out = stderr);
  // Redraws the line, at most ten times a second.
  void update(std::uint32_t done);
  // Replaces the line by `summary` and a line break.
  void finish(const std::string& summary);
  // Erases the line, so that a message can take its place.
  void clear();
  double elapsed_seconds() const;
  bool enabled() const { return enabled_; }

 private:
  void draw(std::uint32_t done);
  bool enabled_;
  std::uint32_t total_;
  std::FILE* out_;
  std::chrono::steady_clock::time_point start_, last_draw_;
  bool drawn_ = false;
};

}  // namespace retrace
