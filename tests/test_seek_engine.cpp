#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runtime/seek_engine.h"
#include "runtime/show_periods.h"
#include "tests/show_digest.h"

namespace retrace {
namespace {

// The raw stream's digests of a run, made once per key list by playing it
// straight through as --render does.
const std::vector<std::uint64_t>& stream_digests(const std::vector<std::uint32_t>& keys) {
  static std::map<std::vector<std::uint32_t>, std::vector<std::uint64_t>> runs;
  auto it = runs.find(keys);
  if (it == runs.end()) it = runs.emplace(keys, show_digests(keys)).first;
  return it->second;
}

std::string keys_text(const std::vector<std::uint32_t>& keys) {
  std::string text;
  for (std::uint32_t k : keys) {
    if (!text.empty()) text += ',';
    text += std::to_string(k);
  }
  return text.empty() ? "none" : text;
}

// Each landing of each sequence of seeks equals the same period of the raw
// stream, and the engine says which period it landed on.
TEST(SeekEngine, EveryLandingEqualsTheStreamsPeriod) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> keys;
    std::vector<std::uint32_t> seeks;
  };
  const std::uint32_t last = show_last_period;
  const Case cases[] = {
      {"first and last", {}, {0, last, 0, last - 1, last, 1}},
      {"forward one at a time", {}, {2430, 2431, 2432, 2433, 2434, 2435, 2436, 2437, 2438, 2439, 2440, 2441, 2442}},
      {"back one at a time over the fractal",
       {}, {2445, 2444, 2443, 2442, 2441, 2440, 2439, 2438, 2437, 2436, 2435, 2434}},
      {"back over the emboss start", {}, {4246, 4245, 4244, 4243, 4242, 4241, 4240}},
      {"jumps both ways", {}, {3000, 2997, 5000, 100, 4243, 4242, 5454, 5455, 5953, 5954, 5955, 5454}},
      {"into and across the hold", {}, {5460, 5459, 5700, 5455, 5454, 5953, 5954}},
      {"inside the boot's long waits", {}, {900, 899, 1200, 1195, 1500, 17, 16, 2435, 2434}},
      {"section starts", {}, {}},
      {"a key during the boot", {100}, {0, 2436, 2435, 2436, 3000, 50}},
      {"a key during the scenes", {4500}, {4500, 4499, 4243, 4242, 4501, 0, 4500}},
      {"a key during the hold", {5600}, {5955, 5600, 5454}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> seeks = c.seeks;
    if (seeks.empty())
      for (const Section& s : show_sections()) seeks.insert(seeks.end(), {s.first_period, s.first_period == 0 ? 0 : s.first_period - 1});
    SeekEngine engine(c.keys);
    const std::vector<std::uint64_t>& stream = stream_digests(c.keys);
    ASSERT_EQ(engine.last_period() + 1, stream.size()) << c.name;
    for (std::uint32_t target : seeks) {
      const PeriodPicture& picture = engine.seek(target);
      const std::uint32_t landed = std::min(target, engine.last_period());
      ASSERT_EQ(picture.period, landed) << c.name;
      ASSERT_EQ(digest_of(picture), stream[landed]) << c.name << ": period " << landed << ", keys " << keys_text(c.keys);
    }
  }
}

TEST(SeekEngine, PlayingForwardAndSteppingBackThroughTheWholeShowGiveEveryPeriod) {
  const std::vector<std::uint64_t>& stream = stream_digests({});
  SeekEngine engine;
  for (std::uint32_t p = 0; p <= engine.last_period(); ++p)
    ASSERT_EQ(digest_of(engine.seek(p)), stream[p]) << "forward, period " << p;
  for (std::uint32_t p = engine.last_period() + 1; p-- > 0;)
    ASSERT_EQ(digest_of(engine.seek(p)), stream[p]) << "backward, period " << p;
}

TEST(SeekEngine, SeeksAfterPreparingInShuffledOrderAreExact) {
  const std::vector<std::uint64_t>& stream = stream_digests({});
  SeekEngine engine;
  int calls = 0;
  while (!engine.prepare(std::chrono::milliseconds(2))) ++calls;
  EXPECT_GT(calls, 0) << "a 2 ms budget cannot cover the whole show at once";
  std::vector<std::uint32_t> order(engine.last_period() + 1);
  for (std::uint32_t p = 0; p < order.size(); ++p) order[p] = p;
  std::shuffle(order.begin(), order.end(), std::mt19937(2026));
  order.resize(1500);
  for (std::uint32_t p : order) {
    ASSERT_EQ(digest_of(engine.seek(p)), stream[p]) << "period " << p;
    if (p > 0) {
      ASSERT_EQ(digest_of(engine.seek(p - 1)), stream[p - 1]) << "step back to " << p - 1;
    }
  }
}

// The inspector's view: the pages and roles when the picture was taken. The
// shown page then holds what the screen shows, and the roles change where the
// show changes them.
TEST(SeekEngine, KeptPagesAreThoseOfThePicturesMoment) {
  SeekEngine engine;
  engine.seek(3000);
  engine.keep_pages(true);  // takes the same picture again, with its pages
  struct Case {
    std::uint32_t period;
    PageRoles roles;
    std::uint32_t frame;
  };
  const Case cases[] = {
      {0, {Page::a, Page::b, Page::a}, 0},        // the first present, of the cleared page_a
      {500, {Page::a, Page::b, Page::a}, 0},      // boot, inside a wait: page_a may be ahead of the screen
      {2440, {Page::b, Page::a, Page::b}, 5},     // the fractal drawn: roles swapped
      {3000, {Page::b, Page::a, Page::b}, 565},   // the warp
      {4242, {Page::b, Page::a, Page::b}, 1807},  // the last frame before the emboss pass
      {4243, {Page::b, Page::a, Page::c}, 1808},  // lit into page_c, which is shown
      {5600, {Page::b, Page::a, Page::c}, 3020},  // the hold: step_hold is running
  };
  for (const Case& c : cases) {
    const PeriodPicture& picture = engine.seek(c.period);
    const PeriodPages& pages = engine.pages();
    EXPECT_EQ(pages.roles, c.roles) << c.period;
    EXPECT_EQ(picture.frame, c.frame) << c.period;
    if (c.period == 500) continue;
    const ImagePage& shown = pages.pages[static_cast<std::size_t>(c.roles.show)];
    EXPECT_TRUE(std::equal(picture.pixels.begin(), picture.pixels.end(), shown.bytes.begin())) << c.period;
  }
  engine.keep_pages(false);
  EXPECT_EQ(engine.seek(100).period, 100u);
}

// Kept states carried to a fresh engine: it gives the same pictures from
// them, before and after them, and fills in the states before them.
TEST(SeekEngine, ImportedStatesGiveTheStreamsPeriods) {
  const std::vector<std::uint64_t>& stream = stream_digests({});
  SeekEngine maker;
  while (!maker.prepare(std::chrono::seconds(1))) {
  }
  // A boot seam, inside a boot wait, the fractal's set-up, a repeated step,
  // the emboss start, the hold and the last period.
  for (std::uint32_t link : {17u, 1200u, 2437u, 3001u, 4243u, 5600u, show_last_period}) {
    const std::vector<std::uint8_t> bytes = maker.export_kept(maker.kept_for(link));
    SeekEngine engine;
    ASSERT_TRUE(engine.import_kept(bytes)) << link;
    EXPECT_EQ(engine.kept_states(), 2u) << link << ": the start and the imported state";
    EXPECT_EQ(engine.export_kept(engine.kept_for(link)), bytes) << link << ": the state round-trips";
    for (std::uint32_t p : {link, link == 0 ? 0 : link - 1, std::min(link + 20, show_last_period), 0u, link})
      ASSERT_EQ(digest_of(engine.seek(p)), stream[p]) << "imported for " << link << ", seek to " << p;
  }

  // Imported in the middle of the run, the states before and after it are
  // filled in by preparing, and each is kept once.
  SeekEngine engine;
  ASSERT_TRUE(engine.import_kept(maker.export_kept(maker.kept_for(3001))));
  ASSERT_TRUE(engine.import_kept(maker.export_kept(maker.kept_for(3001)))) << "a state kept already";
  engine.seek(3010);  // the live run keeps states after the imported one
  while (!engine.prepare(std::chrono::milliseconds(5))) {
  }
  EXPECT_EQ(engine.kept_states(), maker.kept_states());
  for (std::uint32_t p = 0; p <= show_last_period; p += 97)
    ASSERT_EQ(digest_of(engine.seek(p)), stream[p]) << "after preparing, period " << p;
}

TEST(SeekEngine, StatesOfAnotherRunOrDamagedAreRefused) {
  SeekEngine maker;
  const std::vector<std::uint8_t> good = maker.export_kept(maker.kept_for(maker.seek(2500).period));
  SeekEngine keyed({100});
  const std::vector<std::uint8_t> other_run = keyed.export_kept(keyed.kept_for(50));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases = {{"empty", {}}, {"another run", other_run}};
  cases.push_back({"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)});
  cases.push_back({"one byte longer", good});
  cases.back().bytes.push_back(0);
  for (std::size_t at : {std::size_t{0}, std::size_t{8}, std::size_t{48}, good.size() / 2, good.size() - 1}) {
    cases.push_back({"a byte changed", good});
    cases.back().bytes[at] ^= 0x20;
  }
  const std::vector<std::uint64_t>& stream = stream_digests({});
  for (const Case& c : cases) {
    SeekEngine engine;
    EXPECT_FALSE(engine.import_kept(c.bytes)) << c.name;
    EXPECT_EQ(engine.kept_states(), 1u) << c.name;
    ASSERT_EQ(digest_of(engine.seek(2500)), stream[2500]) << c.name;
  }
  SeekEngine engine;
  EXPECT_TRUE(engine.import_kept(good));
}

TEST(SeekEngine, SeeksPastTheEndLandOnTheLastPeriod) {
  SeekEngine whole;
  EXPECT_EQ(whole.seek(99999).period, show_last_period);
  SeekEngine short_run({2500});
  EXPECT_EQ(short_run.last_period(), 2500u);
  EXPECT_EQ(short_run.seek(4000).period, 2500u);
}

}  // namespace
}  // namespace retrace
