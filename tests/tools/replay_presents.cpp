// The page's screen (web/page_screen.h) run natively over the journal the
// page kept while watching (?journal: window.retrace.journal, one entry a
// line), printing what each present chose as the page's screen_plan gives
// it, one line each: the browser tests hold the page's choices to these.
//   replay_presents MODE < journal.txt     (MODE one of even, blend, free)
// The journal's lines: "a PERIOD DUE_MS" a period came due, "f TIMESTAMP_MS"
// an animation frame, "n NOW_MS" a present at once, "= PLAN" what the page
// chose (skipped here).

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "pacing/presentation_policy.h"
#include "web/page_screen.h"

int main(int argc, char** argv) {
  using namespace retrace;
  SyncMode mode = SyncMode::even;
  if (argc != 2 || !find_sync_mode(argv[1], mode)) {
    std::fprintf(stderr, "usage: replay_presents MODE < journal.txt (MODE one of %s)\n", sync_mode_names.data());
    return 2;
  }
  // The page watching: the policy set, then the play begun.
  PageScreen screen;
  screen.set_mode(mode);
  screen.restart();
  const std::array<std::uint8_t, 64000> pixels{};
  const std::array<std::uint8_t, 256 * 3> dac{};
  const auto ns = [](double ms) { return std::llround(ms * 1e6); };
  std::string line;
  int number = 0;
  while (std::getline(std::cin, line)) {
    ++number;
    if (line.size() < 3 || line[1] != ' ') {
      std::fprintf(stderr, "replay_presents: line %d: not a journal line\n", number);
      return 1;
    }
    const char* text = line.c_str() + 2;
    char* end = nullptr;
    switch (line[0]) {
      case 'a': {
        const unsigned long period = std::strtoul(text, &end, 10);
        const double due = std::strtod(end, nullptr);
        const auto p = static_cast<std::uint32_t>(period);
        screen.add(TimelineEntry{p, p, ns(due), true}, pixels.data(), dac.data());
        break;
      }
      case 'f':
      case 'n':
        screen.present(ns(std::strtod(text, nullptr)), line[0] == 'f');
        std::printf("%s\n", plan_json(screen.shown()).c_str());
        break;
      case '=':
        break;
      default:
        std::fprintf(stderr, "replay_presents: line %d: not a journal line\n", number);
        return 1;
    }
  }
  return 0;
}
