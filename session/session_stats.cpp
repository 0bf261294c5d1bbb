/*
 * Turns a session's figures and its engine's kept-state totals into report lines, sorting copies
 * so the figures stay untouched, and leaves out pictures, moves and command lines when there were
 * none.
 */
#include "session/session_stats.h"

#include <algorithm>
#include <cstdio>

#include "runtime/seek_engine.h"

namespace retrace {

namespace {

// Cuts a line at 199 characters; each value's type must match its conversion in the pattern.
std::string format(const char* pattern, auto... values) {
  char line[200];
  std::snprintf(line, sizeof line, pattern, values...);
  return line;
}

}  // namespace

std::vector<std::string> session_stats_lines(const SessionStats& stats, const SeekEngine& engine,
                                             std::size_t keyframes) {
  std::vector<std::string> lines;
  std::vector<double> seeks = stats.seek_ms;
  std::sort(seeks.begin(), seeks.end());
  // An empty list has no median or worst to read. With an even count the median is the upper
  // middle: of four times, index 2, the third smallest.
  if (!seeks.empty())
    lines.push_back(format("pictures made: %zu, median %.3f ms, worst %.3f ms", seeks.size(), seeks[seeks.size() / 2],
                           seeks.back()));
  std::vector<double> answers = stats.answer_ms;
  if (!answers.empty()) {
    // Read before the sort, while the answers are still in the order they were recorded.
    const double first = answers.front();
    std::sort(answers.begin(), answers.end());
    lines.push_back(format("moves answered: %zu, first %.1f ms, median %.1f ms, worst %.1f ms from the input to its "
                           "picture",
                           answers.size(), first, answers[answers.size() / 2], answers.back()));
  }
  lines.push_back(format("periods due while playing: %llu, %llu of them made late", 
                         static_cast<unsigned long long>(stats.due), static_cast<unsigned long long>(stats.missed)));
  lines.push_back(format("presented: %llu, %llu with a new picture", static_cast<unsigned long long>(stats.presented),
                         static_cast<unsigned long long>(stats.new_pictures)));
  if (stats.lines > 0) lines.push_back(format("command lines run: %llu", static_cast<unsigned long long>(stats.lines)));
  // A MB is 1024 * 1024 bytes here: 1572864 bytes print as 1.5.
  lines.push_back(format("kept states: %zu, %.1f MB%s", engine.kept_states(),
                         static_cast<double>(engine.kept_bytes()) / (1024.0 * 1024.0),
                         engine.prepared() ? "" : " (not yet the whole show)"));
  lines.push_back(format("keyframes at the start: %zu", keyframes));
  return lines;
}

}  // namespace retrace
