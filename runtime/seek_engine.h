#pragma once
// The seek engine: any display period's exact picture at once, forwards or
// backwards, for players that pause, step and jump (the window's explore mode
// and the browser page). It runs the show headless, stops it at its seams
// (between two frames, or two boot script bytes, where the whole state is in
// Show and the display) and keeps copies of the state at chosen seams. A seek
// puts back the nearest kept state before the target, or goes on from where
// the show already is, and runs on without showing anything until the
// target's picture is taken. Kept states share every 4 KB block that equals
// one kept before, so unchanged pages and tables cost nothing.
//
// Single-threaded and free of any backend: the browser build uses it as it is.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/vga_display.h"
#include "runtime/image_page.h"
#include "runtime/show.h"

namespace retrace {

// One display period's picture, exactly as every output shows it.
struct PeriodPicture {
  std::uint32_t period = 0;
  std::uint32_t frame = 0;  // the timeline frame the show was in when it was taken (0: boot sequence)
  std::array<std::uint8_t, picture_size> pixels{};    // palette indices, row-major
  std::array<std::uint8_t, dac_entries * 3> dac{};    // red, green, blue 6-bit levels
};

// The four pages and the roles as they stood when a period's picture was
// taken: at the period's first present, which in every timeline frame comes
// right after the retrace wait that begins the period (or, for a period
// without a present, at its end).
struct PeriodPages {
  std::array<ImagePage, page_count> pages{};  // page_a to page_d
  PageRoles roles;
};

class SeekEngine {
 public:
  // A run of the show with key presses at the start of the given periods
  // (none: the uninterrupted show), as --key-at gives them.
  explicit SeekEngine(const std::vector<std::uint32_t>& key_periods = {});
  ~SeekEngine();
  SeekEngine(const SeekEngine&) = delete;
  SeekEngine& operator=(const SeekEngine&) = delete;

  // The run's last display period.
  std::uint32_t last_period() const { return last_period_; }

  // Makes `period` (clamped to last_period) the current picture and returns
  // it. The reference stays valid until the next seek.
  const PeriodPicture& seek(std::uint32_t period);
  const PeriodPicture& picture() const { return picture_; }

  // With pages kept, every seek also copies the four pages and the roles at
  // the moment its picture is taken (for the inspector). Turning it on takes
  // the current picture again.
  void keep_pages(bool keep);
  const PeriodPages& pages() const { return *pages_; }

  // Runs ahead and keeps states for up to `budget`, so that later seeks
  // anywhere are fast. Returns true once the whole run is covered. Call it
  // when there is time to spare; seeks work without it, only slower the
  // first time they go past what was covered.
  bool prepare(std::chrono::steady_clock::duration budget);
  bool prepared() const { return prepared_; }

  // What the kept states cost, for reports and benchmarks.
  std::size_t kept_states() const;
  std::size_t kept_bytes() const;

  // Kept states carried from one engine to another of the same run, as a
  // video's keyframes are: the page opens a link far into the show from a
  // state made ahead of time instead of running the show up to there.
  //
  // kept_for(period) is the kept state that a seek to `period` starts from
  // (indices follow the run and change when states are added);
  // export_kept(index) is that state as bytes: the whole show and display
  // state at one seam (some 390 KB, which compresses well), with a header
  // that names the run, the sizes of its parts and a checksum. Bytes are
  // those of this machine's types: only a build for the same target reads
  // them. import_kept keeps such a state as if the engine had reached it
  // itself; seeks at or after it start there and prepare() fills in the
  // states before it. It returns false, keeping nothing, for bytes of
  // another run, another build or that are damaged.
  std::size_t kept_for(std::uint32_t period) const;
  std::vector<std::uint8_t> export_kept(std::size_t index) const;
  bool import_kept(std::span<const std::uint8_t> bytes);

 private:
  struct Runner;
  struct Kept;
  struct Chunk;

  void run_to(Runner& runner, std::uint32_t target);
  bool step_seam(Runner& runner);
  void keep_if_due(Runner& runner);
  void put_back(Runner& runner, const Kept& kept);
  void insert_kept(std::size_t index, Kept&& kept);
  std::size_t kept_at(std::uint64_t seam) const;
  std::size_t first_gap() const;

  std::vector<std::uint32_t> keys_;
  std::uint32_t last_period_ = 0;
  std::unique_ptr<Runner> live_;   // the run whose pictures are shown
  std::unique_ptr<Runner> scout_;  // the run that prepare() drives ahead
  std::vector<Kept> kept_;         // in the order of the run, by seam
  std::uint64_t run_id_ = 0;       // names the run (its key presses) in exported states
  struct ChunkPool;
  std::unique_ptr<ChunkPool> pool_;
  PeriodPicture picture_;
  std::unique_ptr<PeriodPages> pages_;
  bool have_picture_ = false;
  bool prepared_ = false;
};

}  // namespace retrace
