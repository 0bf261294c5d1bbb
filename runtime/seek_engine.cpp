#include "runtime/seek_engine.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <type_traits>
#include <unordered_map>

#include "runtime/show_periods.h"

namespace retrace {

namespace {

// Kept states are cut into blocks of this size, each shared with any kept
// block of the same bytes.
constexpr std::size_t chunk_bytes = 4096;

// A state is kept at every seam of the boot sequence, after every step that
// runs once (the set-up steps, which are the slowest frames, are then never
// run again by a seek) and every so many frames of a repeated step: a seek
// runs at most that many frames.
constexpr std::uint32_t frames_between_kept = 16;

constexpr std::uint32_t no_target = std::numeric_limits<std::uint32_t>::max();

static_assert(std::is_trivially_copyable_v<WorkArea> && std::is_trivially_copyable_v<ImagePage> &&
                  std::is_trivially_copyable_v<PageRoles> && std::is_trivially_copyable_v<ShowProgress> &&
                  std::is_trivially_copyable_v<DisplayState>,
              "the kept state is copied as bytes");

std::uint64_t hash_bytes(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 0xCBF29CE484222325ull ^ size;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, data + i, 8);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  for (; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
  return h;
}

// Where a seam stands in the run: the period the display is in, and whether
// that period's picture was already taken. A state at a seam can give the
// picture of `period` if it comes before it.
bool can_give(std::uint32_t at_period, bool delivered, std::uint32_t period) {
  return at_period < period || (at_period == period && !delivered);
}

}  // namespace

struct SeekEngine::Chunk {
  std::vector<std::uint8_t> bytes;
};

// Every kept block, found by its bytes, so that equal blocks are stored once.
struct SeekEngine::ChunkPool {
  std::unordered_multimap<std::uint64_t, std::shared_ptr<const Chunk>> by_hash;
  std::size_t bytes = 0;

  std::shared_ptr<const Chunk> intern(const std::uint8_t* data, std::size_t size,
                                      const std::shared_ptr<const Chunk>* same_place) {
    // Most blocks equal the block at the same place in the state kept before.
    if (same_place != nullptr && (*same_place)->bytes.size() == size &&
        std::memcmp((*same_place)->bytes.data(), data, size) == 0)
      return *same_place;
    const std::uint64_t h = hash_bytes(data, size);
    for (auto [it, end] = by_hash.equal_range(h); it != end; ++it)
      if (it->second->bytes.size() == size && std::memcmp(it->second->bytes.data(), data, size) == 0)
        return it->second;
    auto chunk = std::make_shared<Chunk>();
    chunk->bytes.assign(data, data + size);
    bytes += size;
    by_hash.emplace(h, chunk);
    return chunk;
  }
};

struct SeekEngine::Kept {
  std::uint64_t seam = 0;
  std::uint32_t period = 0;
  bool delivered = false;
  // Every state due between this one and the next kept one is kept (there
  // is none), or the run ends after this one: no gap follows. Only an
  // imported state leaves a gap before it, which prepare() fills.
  bool followed = false;
  std::vector<std::shared_ptr<const Chunk>> chunks;
};

// One headless run of the show, taken seam by seam, that takes the picture
// of its target period when the display delivers it.
struct SeekEngine::Runner final : PeriodSink {
  explicit Runner(const std::vector<std::uint32_t>& keys) {
    for (std::uint32_t k : keys) display.schedule_key(k);
    show->pause_at_seams = true;
    begin_show(*show);
    // The bytes between the work area's items are kept and exported too:
    // made in place over zeroes, they are the same in every engine, whatever
    // the memory or the stack held before.
    std::memset(static_cast<void*>(&show->work), 0, sizeof(WorkArea));
    new (&show->work) WorkArea{};
  }

  void period_image(const PeriodImage& image) override {
    if (image.period != target) return;
    picture->period = image.period;
    picture->frame = show->progress.frame;
    std::memcpy(picture->pixels.data(), image.pixels, picture->pixels.size());
    std::memcpy(picture->dac.data(), image.dac, picture->dac.size());
    if (pages != nullptr) {
      for (int p = 0; p < page_count; ++p) pages->pages[p] = show->page(static_cast<Page>(p));
      pages->roles = show->roles;
    }
    captured = true;
  }

  // The parts of the state, in the order they are kept. `display` is the
  // display state to read, or the copy to fill before putting it back.
  template <typename Visit>
  void each_part(DisplayState& display_state, Visit visit) {
    visit(reinterpret_cast<std::uint8_t*>(&show->work), sizeof(WorkArea));
    for (int p = 0; p < page_count; ++p) visit(show->page(static_cast<Page>(p)).data(), sizeof(ImagePage));
    visit(reinterpret_cast<std::uint8_t*>(&show->roles), sizeof(PageRoles));
    visit(reinterpret_cast<std::uint8_t*>(&show->progress), sizeof(ShowProgress));
    visit(reinterpret_cast<std::uint8_t*>(&display_state), sizeof(DisplayState));
  }

  VgaDisplay display{this};
  std::unique_ptr<Show> show = std::make_unique<Show>(display);
  std::unique_ptr<DisplayState> scratch = std::make_unique<DisplayState>();
  std::uint64_t seam = 0;  // seams passed since the start
  bool running = true;     // false once the show has ended
  std::uint64_t from_seam = 0;  // the last kept state this run passed or was put back to

  std::uint32_t target = no_target;
  bool captured = false;
  PeriodPicture* picture = nullptr;
  PeriodPages* pages = nullptr;
};

SeekEngine::SeekEngine(const std::vector<std::uint32_t>& key_periods)
    : keys_(key_periods),
      last_period_(run_last_period(key_periods)),
      live_(std::make_unique<Runner>(keys_)),
      scout_(std::make_unique<Runner>(keys_)),
      pool_(std::make_unique<ChunkPool>()) {
  run_id_ = hash_bytes(reinterpret_cast<const std::uint8_t*>(keys_.data()), keys_.size() * sizeof(std::uint32_t));
  kept_.reserve(1024);
  keep_if_due(*live_);  // the start, before the boot sequence's first byte
}

SeekEngine::~SeekEngine() = default;

std::size_t SeekEngine::kept_states() const { return kept_.size(); }
std::size_t SeekEngine::kept_bytes() const { return pool_->bytes; }

bool SeekEngine::step_seam(Runner& runner) {
  resume_show(*runner.show);
  ++runner.seam;
  runner.running = !runner.show->ended();
  if (!runner.running) {
    // Nothing is due after the last state this run passed: no gap follows it.
    const std::size_t at = kept_at(runner.from_seam);
    if (at < kept_.size()) kept_[at].followed = true;
  }
  return runner.running;
}

void SeekEngine::insert_kept(std::size_t index, Kept&& kept) {
  // Nearly always at the end; moved into place otherwise (vector::insert
  // would do the same with much more code in the page's program).
  kept_.push_back(std::move(kept));
  for (std::size_t i = kept_.size() - 1; i > index; --i) std::swap(kept_[i], kept_[i - 1]);
}

std::size_t SeekEngine::kept_at(std::uint64_t seam) const {
  const auto it = std::lower_bound(kept_.begin(), kept_.end(), seam,
                                   [](const Kept& k, std::uint64_t s) { return k.seam < s; });
  return it != kept_.end() && it->seam == seam ? static_cast<std::size_t>(it - kept_.begin()) : kept_.size();
}

void SeekEngine::keep_if_due(Runner& runner) {
  const auto place = std::lower_bound(kept_.begin(), kept_.end(), runner.seam,
                                      [](const Kept& k, std::uint64_t s) { return k.seam < s; });
  std::size_t index = static_cast<std::size_t>(place - kept_.begin());
  const bool kept_already = place != kept_.end() && place->seam == runner.seam;
  if (!kept_already) {
    const ShowProgress& at = runner.show->progress;
    const bool due = runner.seam == 0 || at.phase == ShowProgress::Phase::boot ||
                     (at.phase == ShowProgress::Phase::timeline &&
                      (at.runs_left == 0 || at.frame % frames_between_kept == 0));
    if (!due) return;
    Kept kept;
    kept.seam = runner.seam;
    kept.period = runner.display.period();
    kept.delivered = runner.display.state().delivered;
    const Kept* before = index == 0 ? nullptr : &kept_[index - 1];
    *runner.scratch = runner.display.state();
    runner.each_part(*runner.scratch, [&](const std::uint8_t* data, std::size_t size) {
      for (std::size_t at_byte = 0; at_byte < size; at_byte += chunk_bytes) {
        const std::size_t n = std::min(chunk_bytes, size - at_byte);
        const std::size_t i = kept.chunks.size();
        const auto* same_place = before != nullptr && i < before->chunks.size() ? &before->chunks[i] : nullptr;
        kept.chunks.push_back(pool_->intern(data + at_byte, n, same_place));
      }
    });
    insert_kept(index, std::move(kept));
  }
  // This run came here from the kept state before it without a gap.
  if (index > 0 && runner.seam > runner.from_seam && kept_[index - 1].seam == runner.from_seam)
    kept_[index - 1].followed = true;
  runner.from_seam = runner.seam;
}

void SeekEngine::put_back(Runner& runner, const Kept& kept) {
  std::size_t index = 0;
  runner.each_part(*runner.scratch, [&](std::uint8_t* data, std::size_t size) {
    for (std::size_t at_byte = 0; at_byte < size; at_byte += chunk_bytes) {
      const Chunk& chunk = *kept.chunks[index++];
      std::memcpy(data + at_byte, chunk.bytes.data(), chunk.bytes.size());
    }
  });
  runner.display.restore(*runner.scratch);
  runner.seam = kept.seam;
  runner.from_seam = kept.seam;
  runner.running = true;
}

std::size_t SeekEngine::kept_for(std::uint32_t period) const {
  // Kept states are in run order, and once one cannot give the period no
  // later one can: the last that can is found by halving.
  const auto after = std::partition_point(kept_.begin(), kept_.end(), [period](const Kept& k) {
    return can_give(k.period, k.delivered, period);
  });
  return static_cast<std::size_t>(after - kept_.begin()) - 1;  // the start can give every period
}

void SeekEngine::run_to(Runner& runner, std::uint32_t target) {
  runner.target = target;
  runner.captured = false;
  while (!runner.captured && step_seam(runner)) keep_if_due(runner);
  runner.target = no_target;
}

const PeriodPicture& SeekEngine::seek(std::uint32_t period) {
  period = std::min(period, last_period_);
  if (have_picture_ && picture_.period == period) return picture_;
  const Kept& kept = kept_[kept_for(period)];
  Runner& live = *live_;
  // Going on from where the live run stands beats putting a kept state back
  // whenever it has not passed the target and is no further back.
  const bool go_on = live.running && can_give(live.display.period(), live.display.state().delivered, period) &&
                     live.seam >= kept.seam;
  if (!go_on) put_back(live, kept);
  live.picture = &picture_;
  live.pages = pages_.get();
  run_to(live, period);
  have_picture_ = live.captured;
  return picture_;
}

void SeekEngine::keep_pages(bool keep) {
  if (keep == (pages_ != nullptr)) return;
  if (!keep) {
    pages_.reset();
    return;
  }
  pages_ = std::make_unique<PeriodPages>();
  if (have_picture_) {
    have_picture_ = false;  // take the same picture again, with its pages
    seek(picture_.period);
  }
}

std::size_t SeekEngine::first_gap() const {
  std::size_t i = 0;
  while (i < kept_.size() && kept_[i].followed) ++i;
  return i;
}

bool SeekEngine::prepare(std::chrono::steady_clock::duration budget) {
  if (prepared_) return true;
  const auto deadline = std::chrono::steady_clock::now() + budget;
  Runner& scout = *scout_;
  // The scout fills the first gap: it runs on from the kept state before it
  // until it reaches a state kept already (kept by the live run, or
  // imported), then takes the next gap.
  while (std::chrono::steady_clock::now() < deadline) {
    const std::size_t gap = first_gap();
    if (gap == kept_.size()) {
      prepared_ = true;
      break;
    }
    if (!scout.running || scout.from_seam != kept_[gap].seam) put_back(scout, kept_[gap]);
    if (step_seam(scout)) keep_if_due(scout);
  }
  return prepared_;
}

// An exported state: a header of little-endian words, then the parts as
// each_part lists them.
namespace {

constexpr std::uint32_t state_magic = 0x534B5452;  // "RTKS"
constexpr std::uint32_t state_format = 1;
constexpr std::uint32_t part_sizes[] = {sizeof(WorkArea), sizeof(ImagePage), sizeof(PageRoles), sizeof(ShowProgress),
                                        sizeof(DisplayState)};
// The parts in the order Runner::each_part visits them.
constexpr std::size_t state_parts[] = {sizeof(WorkArea),  sizeof(ImagePage),    sizeof(ImagePage),
                                       sizeof(ImagePage), sizeof(ImagePage),    sizeof(PageRoles),
                                       sizeof(ShowProgress), sizeof(DisplayState)};
static_assert(std::size(state_parts) == 4 + page_count);
constexpr std::size_t state_payload = [] {
  std::size_t sum = 0;
  for (std::size_t size : state_parts) sum += size;
  return sum;
}();
// magic, format, part sizes (5), run, seam, period, delivered, checksum
constexpr std::size_t state_header = 4 * 7 + 8 + 8 + 4 + 4 + 8;
constexpr std::size_t state_checksum_at = state_header - 8;

// The checksum covers the header before it and the parts.
std::uint64_t state_checksum(const std::uint8_t* bytes) {
  return hash_bytes(bytes, state_checksum_at) * 0x100000001B3ull ^ hash_bytes(bytes + state_header, state_payload);
}

std::uint8_t* put_u32(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) *out++ = static_cast<std::uint8_t>(v >> (8 * i));
  return out;
}
std::uint8_t* put_u64(std::uint8_t* out, std::uint64_t v) {
  return put_u32(put_u32(out, static_cast<std::uint32_t>(v)), static_cast<std::uint32_t>(v >> 32));
}
std::uint32_t get_u32(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}
std::uint64_t get_u64(const std::uint8_t* in) { return get_u32(in) | static_cast<std::uint64_t>(get_u32(in + 4)) << 32; }

}  // namespace

std::vector<std::uint8_t> SeekEngine::export_kept(std::size_t index) const {
  const Kept& kept = kept_[index];
  std::vector<std::uint8_t> out(state_header + state_payload);
  std::uint8_t* payload = out.data() + state_header;
  std::uint8_t* at = payload;
  for (const auto& chunk : kept.chunks) {
    std::memcpy(at, chunk->bytes.data(), chunk->bytes.size());
    at += chunk->bytes.size();
  }
  at = put_u32(put_u32(out.data(), state_magic), state_format);
  for (std::uint32_t size : part_sizes) at = put_u32(at, size);
  at = put_u64(put_u64(at, run_id_), kept.seam);
  at = put_u32(put_u32(at, kept.period), kept.delivered ? 1 : 0);
  put_u64(at, state_checksum(out.data()));
  return out;
}

bool SeekEngine::import_kept(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != state_header + state_payload) return false;
  const std::uint8_t* in = bytes.data();
  if (get_u32(in) != state_magic || get_u32(in + 4) != state_format) return false;
  for (std::size_t i = 0; i < std::size(part_sizes); ++i)
    if (get_u32(in + 8 + 4 * i) != part_sizes[i]) return false;
  in += 28;
  if (get_u64(in) != run_id_) return false;
  const std::uint64_t seam = get_u64(in + 8);
  const std::uint32_t period = get_u32(in + 16);
  const std::uint32_t delivered = get_u32(in + 20);
  const std::uint8_t* payload = bytes.data() + state_header;
  if (get_u64(bytes.data() + state_checksum_at) != state_checksum(bytes.data())) return false;
  // Where the header says the state stands is where its display stands.
  const std::uint8_t* display = payload + state_payload - sizeof(DisplayState);
  std::uint32_t display_period;
  std::memcpy(&display_period, display + offsetof(DisplayState, period), sizeof display_period);
  if (delivered != display[offsetof(DisplayState, delivered)] || period != display_period || period > last_period_)
    return false;
  if (kept_at(seam) < kept_.size()) return true;  // kept already

  const auto place = std::lower_bound(kept_.begin(), kept_.end(), seam,
                                      [](const Kept& k, std::uint64_t s) { return k.seam < s; });
  // Periods follow seams: a state that would break their order is not of this run.
  if ((place != kept_.begin() && std::prev(place)->period > period) || (place != kept_.end() && place->period < period))
    return false;

  Kept kept;
  kept.seam = seam;
  kept.period = period;
  kept.delivered = delivered != 0;
  // Cut into blocks as keep_if_due cuts them: each part on its own.
  std::size_t offset = 0;
  for (std::size_t size : state_parts) {
    for (std::size_t at_byte = 0; at_byte < size; at_byte += chunk_bytes)
      kept.chunks.push_back(pool_->intern(payload + offset + at_byte, std::min(chunk_bytes, size - at_byte), nullptr));
    offset += size;
  }
  insert_kept(static_cast<std::size_t>(place - kept_.begin()), std::move(kept));
  prepared_ = false;
  return true;
}

}  // namespace retrace
