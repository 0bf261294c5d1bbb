/*
 * Replays each run of digest_runs() and compares its digest for each period with the values pinned
 * in a text file. The file's first run serves as the plain one, and a later run's lookup falls
 * back to it for a period that run doesn't pin. Runs are matched by position, so the file must
 * keep the order of digest_runs().
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/show_digest.h"

namespace retrace {
namespace {

struct PinnedRun {
  std::string keys;
  std::size_t periods = 0;
  std::map<std::size_t, std::uint64_t> digests;  // the plain run: all; key runs: where they differ
};

std::vector<PinnedRun> load_pinned() {
  std::ifstream in(std::string(RETRACE_SOURCE_DIR) + "/tests/data/show_digests.txt");
  std::vector<PinnedRun> runs;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("run ", 0) == 0) {
      PinnedRun run;
      // In "run keys=3100,2500 periods=9" the list starts at 9 and the space is at 18, giving
      // "3100,2500"; with no keys the text is empty, as key_text gives for an empty list.
      const auto keys_at = line.find("keys=") + 5;
      const auto space = line.find(' ', keys_at);
      run.keys = line.substr(keys_at, space - keys_at);
      run.periods = std::stoul(line.substr(line.find("periods=") + 8));
      runs.push_back(run);
      continue;
    }
    std::istringstream fields(line);
    std::size_t period;
    std::string hex;
    fields >> period >> hex;
    // A digest belongs to the run opened last, so a "run " line must come before it.
    runs.back().digests[period] = std::stoull(hex, nullptr, 16);
  }
  return runs;
}

std::string key_text(const std::vector<std::uint32_t>& keys) {
  std::string text;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i != 0) text += ',';
    text += std::to_string(keys[i]);
  }
  return text;
}

TEST(ShowDigests, EveryPeriodOfEveryPinnedRunIsUnchanged) {
  const std::vector<PinnedRun> pinned = load_pinned();
  ASSERT_EQ(pinned.size(), digest_runs().size()) << "tests/data/show_digests.txt is missing or stale";
  const PinnedRun& plain = pinned[0];
  for (std::size_t r = 0; r < pinned.size(); ++r) {
    const auto& keys = digest_runs()[r];
    ASSERT_EQ(pinned[r].keys, key_text(keys));
    const std::vector<std::uint64_t> digests = show_digests(keys);
    EXPECT_EQ(digests.size(), pinned[r].periods) << "run with keys at " << key_text(keys);
    for (std::size_t p = 0; p < digests.size(); ++p) {
      auto expected = pinned[r].digests.find(p);
      // A period pinned in neither run is expected to be 0, so a show that runs too long normally
      // fails here too.
      const std::uint64_t want = expected != pinned[r].digests.end() ? expected->second
                                 : plain.digests.count(p)          ? plain.digests.at(p)
                                                                   : 0;
      if (digests[p] != want) {
        ADD_FAILURE() << "run with keys at '" << key_text(keys) << "': period " << p
                      << " is the first that differs from the pinned output";
        // Leaves only this run's periods; the next run is still checked.
        break;
      }
    }
  }
}

TEST(ShowDigests, AKeyDuringTheHoldGivesTheUninterruptedShow) {
  EXPECT_EQ(show_digests({5600}), show_digests({}));
}

}  // namespace
}  // namespace retrace
