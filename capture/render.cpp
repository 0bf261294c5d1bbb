#include "capture/render.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "capture/frame_resampler.h"
#include "capture/frame_writer.h"
#include "capture/palette.h"
#include "capture/png_file.h"
#include "capture/progress.h"
#include "platform/headless.h"
#include "run/interrupts.h"
#include "run/stats.h"
#include "runtime/show.h"

namespace retrace {

namespace {

// Passes periods first..last to the writer (through the resampler, at a rate
// of their own) and stops the show after the last one or at the first
// failure.
class RangeSink : public PeriodSink {
 public:
  RangeSink(FrameWriter& writer, FrameResampler* resampler, std::uint32_t first, std::uint32_t last,
            Progress& progress, const RenderHooks* hooks)
      : writer_(writer), resampler_(resampler), first_(first), last_(last), progress_(progress), hooks_(hooks) {}
  VgaDisplay* display = nullptr;

  void period_image(const PeriodImage& image) override {
    if (image.period < first_) return;
    if (failed_ || image.period > last_) {
      display->request_stop();
      return;
    }
    if (!(resampler_ != nullptr ? resampler_->add(image) : writer_.write(image))) {
      failed_ = true;
      display->request_stop();
      return;
    }
    ++written_;
    progress_.update(resampler_ != nullptr ? resampler_->written() : written_);
    if (hooks_ != nullptr && hooks_->after_period) hooks_->after_period(image.period);
    if (image.period == last_) display->request_stop();
  }
  bool failed() const { return failed_; }
  std::uint32_t written() const { return written_; }

 private:
  FrameWriter& writer_;
  FrameResampler* resampler_;
  std::uint32_t first_, last_;
  Progress& progress_;
  const RenderHooks* hooks_;
  bool failed_ = false;
  std::uint32_t written_ = 0;
};

// Keeps a copy of one period's image and stops the show there.
class CaptureSink : public PeriodSink {
 public:
  CaptureSink(std::uint32_t period, const RenderHooks* hooks) : period_(period), hooks_(hooks) {}
  VgaDisplay* display = nullptr;

  void period_image(const PeriodImage& image) override {
    if (hooks_ != nullptr && hooks_->after_period) hooks_->after_period(image.period);
    if (image.period != period_) return;
    pixels.assign(image.pixels, image.pixels + picture_bytes);
    std::copy(image.dac, image.dac + dac.size(), dac.begin());
    captured = true;
    display->request_stop();
  }
  std::vector<std::uint8_t> pixels;
  std::array<std::uint8_t, dac_entries * 3> dac{};
  bool captured = false;

 private:
  std::uint32_t period_;
  const RenderHooks* hooks_;
};

void play(HeadlessDisplay& display, const Options& options) {
  for (std::uint32_t period : options.key_periods) display.schedule_key(period);
  auto show = std::make_unique<Show>(display);  // the pages are too large for the stack
  PeriodTimer timer(&show->progress.frame);
  if (options.stats) display.set_timer(&timer);
  start_up(*show);
  if (options.stats) print_stats(stderr, timer, nullptr);
}

#ifdef _WIN32
// The status of a run whose reader went is SIGPIPE's on Linux, so that
// scripts read it the same everywhere.
constexpr int broken_pipe_signal = 13;
#else
constexpr int broken_pipe_signal = SIGPIPE;
#endif

// A closed pipe or a file-size limit must show up as a failed write with its
// reason, not kill the process and leave an unfinished file behind.
// (Windows has neither signal: there a write to a closed pipe fails.)
void ignore_write_signals() {
#ifndef _WIN32
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

std::string quoted_name(const std::string& path) { return path == "-" ? "standard output" : path; }

}  // namespace

int render_show(const Options& options, const RenderHooks* hooks) {
  ignore_write_signals();
  const bool to_stdout = options.render_path == "-";
  if (to_stdout && isatty(STDOUT_FILENO) != 0) {
    std::fprintf(stderr, "retrace: standard output is a terminal; redirect it, or name a file to render to\n");
    return 2;
  }
  std::unique_ptr<FrameWriter> writer = make_frame_writer(options);
  const std::uint32_t first = options.first_period, last = options.last_period;
  const bool resampled = options.fps.given();
  std::optional<FrameResampler> resampler;
  if (resampled) resampler.emplace(*writer, options.sync, options.fps, first, last);
  // Piped output usually feeds a tool that draws its own progress.
  Progress progress(!options.quiet && !to_stdout && isatty(STDERR_FILENO) != 0,
                    resampled ? FrameResampler::frame_count(options.fps, last - first + 1) : last - first + 1);
  RangeSink sink(*writer, resampled ? &*resampler : nullptr, first, last, progress, hooks);
  HeadlessDisplay display(&sink);
  sink.display = &display;
  const std::string name = quoted_name(options.render_path);
  // From before the temporary file exists until it is renamed into place, an
  // interrupt only sets a flag; a signal during the last step (completing
  // the file) lets that step finish.
  InterruptGuard guard(&display);
  auto fail = [&](bool say) {
    progress.clear();
    if (say) std::fprintf(stderr, "retrace: %s\n", writer->error().c_str());
    writer->discard();
    return 1;
  };
  if (!writer->open()) return fail(true);
  if (guard.signal() == 0) play(display, options);

  if (const int signal = guard.signal(); signal != 0) {
    fail(false);
    std::fprintf(stderr, "retrace: interrupted by %s; %s was not written\n", signal_name(signal), name.c_str());
    return 128 + signal;
  }
  if (sink.failed()) {
    if (writer->reader_gone()) {
      fail(false);
      return 128 + broken_pipe_signal;  // the reader has all it wanted
    }
    return fail(true);
  }
  if (sink.written() == 0) {
    fail(false);
    std::fprintf(stderr, "retrace: the show ended at period %u, before period %u; %s was not written\n",
                 display.period(), first, name.c_str());
    return 1;
  }
  if ((resampled && !resampler->finish()) || !writer->finish()) {
    if (writer->reader_gone()) {
      fail(false);
      return 128 + broken_pipe_signal;
    }
    return fail(true);
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", progress.elapsed_seconds());
  std::string what = std::to_string(sink.written()) + " periods";
  if (resampled) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.6g", options.fps.hz());
    what = std::to_string(resampler->written()) + " frames at " + rate + " fps of " + what +
           (options.sync == SyncMode::blend ? ", mixed in linear light (RGB)" : ", each its period exactly");
  }
  progress.finish("retrace: " + what + " written to " + name + " (" + format_size(writer->bytes_written()) + ") in " +
                  seconds);
  return 0;
}

int render_screenshot(const Options& options, const RenderHooks* hooks) {
  ignore_write_signals();
  CaptureSink sink(options.screenshot_period, hooks);
  HeadlessDisplay display(&sink);
  sink.display = &display;
  InterruptGuard guard(&display);  // kept while the file is written, as above
  play(display, options);
  if (const int signal = guard.signal(); signal != 0) {
    std::fprintf(stderr, "retrace: interrupted by %s; %s was not written\n", signal_name(signal),
                 options.screenshot_path.c_str());
    return 128 + signal;
  }
  if (!sink.captured) {
    std::fprintf(stderr, "retrace: the show ended at period %u, before period %u; %s was not written\n",
                 display.period(), options.screenshot_period, options.screenshot_path.c_str());
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!encode_period_png(sink.pixels.data(), sink.dac.data(), options.scale, bytes, error)) {
    std::fprintf(stderr, "retrace: %s: %s\n", options.screenshot_path.c_str(), error.c_str());
    return 1;
  }
  if (!write_whole_file(options.screenshot_path, bytes, true, error)) {
    std::fprintf(stderr, "retrace: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace retrace
