// Prints the whole-show regression file: for every run of digest_runs(), its
// key periods, its number of periods, and each period's digest. Runs with a
// key list only the periods whose digest differs from the plain run's.
// Used by scripts/update-digests.

#include <cinttypes>
#include <cstdio>

#include "tests/show_digest.h"

int main() {
  using namespace retrace;
  std::vector<std::uint64_t> plain;
  std::printf("# retrace whole-show digests: regenerate with scripts/update-digests\n");
  for (const auto& keys : digest_runs()) {
    const std::vector<std::uint64_t> digests = show_digests(keys);
    std::printf("run keys=");
    for (std::size_t i = 0; i < keys.size(); ++i) std::printf(i ? ",%u" : "%u", keys[i]);
    std::printf(" periods=%zu\n", digests.size());
    for (std::size_t p = 0; p < digests.size(); ++p) {
      if (keys.empty() || p >= plain.size() || digests[p] != plain[p])
        std::printf("%zu %016" PRIx64 "\n", p, digests[p]);
    }
    if (keys.empty()) plain = digests;
  }
  return 0;
}
