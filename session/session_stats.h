#pragma once
// What explore mode's session measures for --stats, the same in every front
// end: how long each picture took to make, how well playing kept to the
// periods' deadlines, and how soon an input that moved in the show had its
// picture.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace retrace {

class SeekEngine;

struct SessionStats {
  std::vector<double> seek_ms;      // every picture made to be shown: its seek
  std::uint64_t due = 0;            // periods that came due while playing
  std::uint64_t missed = 0;         // of those, the ones whose picture was made more than a period late
  std::vector<double> answer_ms;    // from an input that moved in the show to its picture
  std::uint64_t presented = 0;      // presentations handed to the front end
  std::uint64_t new_pictures = 0;   // of those, with a picture not shown before
  std::uint64_t lines = 0;          // command lines run
};

// The report, one line each: pictures made, moves answered, periods paced,
// kept states, keyframes.
std::vector<std::string> session_stats_lines(const SessionStats& stats, const SeekEngine& engine,
                                             std::size_t keyframes);

}  // namespace retrace
