#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "explore/keyframes_file.h"
#include "runtime/seek_engine.h"
#include "runtime/show_periods.h"
#include "tests/show_digest.h"

namespace retrace {
namespace {

const std::vector<std::uint64_t>& stream() {
  static const std::vector<std::uint64_t> digests = show_digests({});
  return digests;
}

std::vector<std::uint8_t> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The periods at which each kept state begins to serve seeks, newest first:
// jumping back to each makes the engine put that state back.
std::vector<std::uint32_t> state_starts_backwards(const SeekEngine& engine) {
  std::vector<std::uint32_t> starts;
  std::size_t previous = 0;
  for (std::uint32_t period = 0; period <= engine.last_period(); ++period) {
    const std::size_t kept = engine.kept_for(period);
    if (kept != previous) starts.push_back(period);
    previous = kept;
  }
  return {starts.rbegin(), starts.rend()};
}

// The file this build made: an engine that starts from it, without running
// ahead, gives every picture the straight run gives, from each of its states.
TEST(KeyframesFile, TheBuildsKeyframesGiveTheStreamsPictures) {
  const std::vector<std::uint8_t> file = read_all(RETRACE_KEYFRAMES);
  ASSERT_FALSE(file.empty()) << RETRACE_KEYFRAMES;
  SeekEngine engine;
  const std::size_t imported = import_keyframes(engine, file);
  EXPECT_GE(imported, 10u);
  EXPECT_EQ(engine.kept_states(), 1 + imported) << "the start and each keyframe";
  // The end is served by the last state a whole run keeps: a jump there
  // runs no more than it would in an engine that has run the whole show.
  const std::vector<std::uint32_t> starts = state_starts_backwards(engine);
  ASSERT_EQ(starts.size(), imported);
  SeekEngine whole;
  while (!whole.prepare(std::chrono::seconds(1))) {
  }
  EXPECT_EQ(starts.front(), state_starts_backwards(whole).front());
  for (std::uint32_t start : starts)
    for (std::uint32_t p : {std::min(start + 15, show_last_period), start, start - 1})
      ASSERT_EQ(digest_of(engine.seek(p)), stream()[p]) << "period " << p;
  ASSERT_EQ(digest_of(engine.seek(show_last_period)), stream()[show_last_period]);
  ASSERT_EQ(digest_of(engine.seek(0)), stream()[0]);
}

// Keyframes are chosen at least the given spacing apart, the last kept
// state always among them, and round-trip through the file.
TEST(KeyframesFile, ChosenStatesPackAndImportWhole) {
  SeekEngine maker;
  while (!maker.prepare(std::chrono::seconds(1))) {
  }
  const std::vector<std::size_t> chosen = choose_keyframes(maker, 500);
  ASSERT_GE(chosen.size(), 2u);
  EXPECT_EQ(chosen.back(), maker.kept_for(show_last_period));
  std::vector<std::vector<std::uint8_t>> states;
  for (std::size_t index : chosen) states.push_back(maker.export_kept(index));

  SeekEngine engine;
  EXPECT_EQ(import_keyframes(engine, pack_keyframes(states)), chosen.size());
  const std::vector<std::uint32_t> starts = state_starts_backwards(engine);
  ASSERT_EQ(starts.size(), chosen.size());
  for (std::size_t i = 0; i + 2 < starts.size(); ++i)  // all but the last one keep the spacing
    EXPECT_GE(starts[i + 1] - starts[i + 2], 500u) << i;
  for (std::size_t i = 0; i < chosen.size(); ++i)
    EXPECT_EQ(engine.export_kept(i + 1), states[i]) << "state " << i << " as it was exported";
  SeekEngine none;
  EXPECT_EQ(import_keyframes(none, pack_keyframes({})), 0u);
  EXPECT_EQ(none.kept_states(), 1u);
}

// A file that is missing, damaged or cut short: the engine takes none or
// only the whole, checked states before the damage, and its pictures are
// exact all the same.
TEST(KeyframesFile, MissingOrDamagedFilesLeaveTheEngineExact) {
  const std::vector<std::uint8_t> good = read_all(RETRACE_KEYFRAMES);
  ASSERT_GT(good.size(), 1000u);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    enum { none, fewer, any } taken;  // any: the damage may come after the last state's bytes
  };
  std::vector<Case> cases = {{"empty", {}, Case::none},
                             {"the header only", {good.begin(), good.begin() + 16}, Case::none},
                             {"cut in half", {good.begin(), good.begin() + good.size() / 2}, Case::fewer},
                             {"the last byte missing", {good.begin(), good.end() - 1}, Case::any}};
  const auto changed = [&](const char* name, std::size_t at, std::uint8_t mask, decltype(Case::taken) taken) {
    cases.push_back({name, good, taken});
    cases.back().bytes[at] ^= mask;
  };
  changed("another magic", 0, 0x01, Case::none);
  changed("another format", 4, 0x01, Case::none);
  changed("a huge count", 11, 0x80, Case::none);
  changed("another state size", 12, 0x04, Case::none);
  changed("a huge state size", 15, 0x40, Case::none);
  changed("the stream's first byte", 16, 0xFF, Case::none);
  changed("a byte in the stream", good.size() / 3, 0x10, Case::fewer);
  changed("the stream's check", good.size() - 1, 0x01, Case::any);

  SeekEngine whole;
  const std::size_t all = import_keyframes(whole, good);
  for (const Case& c : cases) {
    SeekEngine engine;
    const std::size_t imported = import_keyframes(engine, c.bytes);
    if (c.taken == Case::none) {
      EXPECT_EQ(imported, 0u) << c.name;
    }
    if (c.taken == Case::fewer) {
      EXPECT_LT(imported, all) << c.name;
    }
    EXPECT_LE(imported, all) << c.name;
    EXPECT_EQ(engine.kept_states(), 1 + imported) << c.name;
    for (std::uint32_t p : {show_last_period, 3000u, 700u})
      ASSERT_EQ(digest_of(engine.seek(p)), stream()[p]) << c.name << ", period " << p;
  }
  SeekEngine engine;
  EXPECT_EQ(import_keyframes_file(engine, std::string(RETRACE_KEYFRAMES) + ".missing"), 0u);
  EXPECT_EQ(engine.kept_states(), 1u);
}

}  // namespace
}  // namespace retrace
