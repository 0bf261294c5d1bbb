// retrace-keyframes OUTPUT: makes explore mode's keyframes at build time
// (explore/keyframes_file.h). The states are the show's structures as bytes, so
// the build that reads them makes them: CMake runs this tool right after
// building it, beside the program.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/png_file.h"
#include "explore/keyframes_file.h"
#include "runtime/seek_engine.h"

namespace {

// Periods between two keyframes at least (see choose_keyframes). A jump
// right after the window opens then runs at most some 14 ms of the show
// from a keyframe (BM_KeyframeJumps: the object scenes are the heaviest),
// well inside the 100 ms a jump may take. Every kept state (253) would make
// the file 6.7 MB and take 170 ms to import; these 34 make 869 KB, imported
// in some 24 ms (BM_KeyframesOpen).
constexpr std::uint32_t keyframe_spacing = 120;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: retrace-keyframes OUTPUT\n");
    return 2;
  }
  const std::string output = argv[1];
  retrace::SeekEngine engine;
  while (!engine.prepare(std::chrono::seconds(10))) {
  }
  std::vector<std::vector<std::uint8_t>> states;
  for (std::size_t index : retrace::choose_keyframes(engine, keyframe_spacing))
    states.push_back(engine.export_kept(index));
  const std::vector<std::uint8_t> file = retrace::pack_keyframes(states);

  // Written under another name and moved into place over the last one, so
  // that a failed run leaves no file that looks finished.
  if (std::string error; !retrace::write_whole_file(output, file, false, error)) {
    std::fprintf(stderr, "retrace-keyframes: %s\n", error.c_str());
    return 1;
  }
  std::printf("retrace-keyframes: %zu states, %zu bytes\n", states.size(), file.size());
  return 0;
}
