/*
 * Formats times, sizes and a progress bar, and keeps one terminal line up to date with them.
 * update() limits how often the line is drawn, and `drawn_` records whether one is on screen, so
 * that clear() erases only what is there. When disabled, the display writes nothing.
 */
#include "capture/progress.h"

#include <algorithm>
#include <cmath>

namespace retrace {

namespace {

constexpr int bar_width = 24;
constexpr auto redraw_interval = std::chrono::milliseconds(100);

std::string printf_string(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

std::string format_clock(double seconds) {
  // Rounding comes before the split, so 59.6 seconds becomes 1:00 and not 0:60.
  const long total = std::lround(std::max(0.0, seconds));
  const long h = total / 3600, m = total / 60 % 60, s = total % 60;
  if (h > 0) return printf_string("%ld:%02ld:%02ld", h, m, s);
  return printf_string("%ld:%02ld", m, s);
}

std::string format_size(std::uint64_t bytes) {
  if (bytes < 1024) return printf_string("%llu bytes", static_cast<unsigned long long>(bytes));
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  while (value >= 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  return printf_string("%.1f %s", value, units[unit]);
}

std::string progress_line(std::uint32_t done, std::uint32_t total, double elapsed_seconds) {
  // Capped so that `total - shown` below cannot wrap round when `done` runs past `total`.
  const std::uint32_t shown = std::min(done, total);
  const double fraction = total == 0 ? 1.0 : static_cast<double>(shown) / total;
  // Rounds down, so the bar is full only at the end: 199 of 200 gives 23.88, drawn as 23 marks.
  const int filled = static_cast<int>(fraction * bar_width);
  std::string line(bar_width + 2, '.');
  line.front() = '[';
  line.back() = ']';
  std::fill_n(line.begin() + 1, filled, '#');
  line += printf_string("  %u/%u  %5.1f%%", shown, total, 100.0 * fraction);
  if (elapsed_seconds > 0.0 && done > 0) {
    // The average since the start: 500 of 2000 periods in 10 seconds is 50 a second, which leaves
    // 1500 / 50 = 30 seconds.
    const double speed = done / elapsed_seconds;
    line += printf_string("  %.0f periods/s  %s left", speed, format_clock((total - shown) / speed).c_str());
  }
  return line;
}

Progress::Progress(bool enabled, std::uint32_t total, std::FILE* out)
    : enabled_(enabled), total_(total), out_(out), start_(std::chrono::steady_clock::now()) {}

double Progress::elapsed_seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::update(std::uint32_t done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first line, the first after clear() and the final count are drawn without waiting for the
  // interval.
  if (drawn_ && now - last_draw_ < redraw_interval && done < total_) return;
  last_draw_ = now;
  draw(done);
}

void Progress::draw(std::uint32_t done) {
  // The carriage return goes back to the line's start, and the escape code erases what a longer
  // earlier line left behind.
  std::fprintf(out_, "\r%s\033[K", progress_line(done, total_, elapsed_seconds()).c_str());
  std::fflush(out_);
  drawn_ = true;
}

void Progress::clear() {
  if (!enabled_ || !drawn_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  drawn_ = false;
}

void Progress::finish(const std::string& summary) {
  if (!enabled_) return;
  clear();
  std::fprintf(out_, "%s\n", summary.c_str());
  std::fflush(out_);
}

}  // namespace retrace
