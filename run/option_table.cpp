/*
 * Words sets of runs for messages and help, and fills the placeholders in help texts. runs_phrase
 * covers a set with the groups in run_groups, run_phrase has its own wording for a single run and
 * falls back on runs_phrase for other values, and filled_help inserts the show's last period and
 * its time.
 */
#include "run/option_table.h"

#include <algorithm>

#include "player/transport.h"

namespace retrace {

namespace {

// Phrases for groups of runs, the larger first: a set is named by the
// groups it holds whole, each run once.
struct RunGroup {
  RunSet runs;
  const char* phrase;
};
constexpr RunGroup run_groups[] = {
    {runs::player, "--explore or --commands"},
    {runs::window, "a window"},
    {runs::terminal, "--terminal"},
    {runs::explore, "--explore"},
    {runs::window_play, "a window (not --explore)"},
    {runs::window_explore, "--explore in a window"},
    {runs::terminal_play, "--terminal (not --explore)"},
    {runs::terminal_explore, "--terminal --explore"},
    {runs::commands, "--commands (not --explore)"},
    {runs::render, "--render"},
    {runs::screenshot, "--screenshot"},
};

}  // namespace

std::string runs_phrase(RunSet set) {
  if (set == runs::all) return "any run";
  std::vector<const char*> parts;
  for (const RunGroup& group : run_groups) {
    // A group is used only if all its runs are still unnamed, and they are then removed. For
    // player and window together, player goes first and takes window_explore, so window no longer
    // fits and window_play is named alone.
    if ((set & group.runs) != group.runs) continue;
    parts.push_back(group.phrase);
    set = static_cast<RunSet>(set & ~group.runs);
  }
  std::string phrase;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) phrase += i + 1 == parts.size() ? " or " : ", ";
    phrase += parts[i];
  }
  return phrase;
}

std::string run_phrase(RunSet run) {
  switch (run) {
    case runs::window_play: return "a window";
    case runs::terminal_play: return "--terminal";
    case runs::window_explore: return "--explore";
    case runs::terminal_explore: return "--terminal --explore";
    case runs::commands: return "--commands";
    case runs::render: return "--render";
    case runs::screenshot: return "--screenshot";
    default: return runs_phrase(run);
  }
}

std::string filled_help(std::string_view text) {
  std::string out;
  const std::string last = std::to_string(show_last_period), end = period_time_text(show_last_period);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i).starts_with("{last}")) {
      out += last;
      // With the loop's own increment this skips the six characters of {last}; other braces are
      // copied as they stand.
      i += 5;
    } else if (text.substr(i).starts_with("{end}")) {
      out += end;
      i += 4;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace retrace
