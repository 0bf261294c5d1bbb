#pragma once
// The player's command vocabulary: every key, mouse action, page control and
// script line is one of these lines of text, parsed here into a Command or a
// precise error. One table names them, with their arguments and a line of
// help, and says whether a held key repeats them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace retrace {

enum class CommandKind : std::uint8_t {
  goto_period,   // goto N | goto end
  step,          // step N: N periods, negative back; pauses
  skip,          // skip S: S seconds, negative back
  section,       // section next|previous
  play,
  pause,
  toggle_pause,
  speed,         // speed F: 1/16 to 4, powers of two (1/4, 0.25, 2 ...)
  faster,
  slower,
  look,          // look sharp|pixels|crt|next
  info,          // info on|off|toggle
  inspector,     // inspector on|off|toggle
  help,          // help on|off|toggle
  help_page,     // help-page next|previous: where the help takes more than one page
  fullscreen,    // fullscreen on|off|toggle
  osd,           // osd on|off|toggle: the on-screen messages and the paused mark
  screenshot,    // screenshot [FILE.png] [replace]
  wait,          // wait S: S seconds of real time (headless: of the play clock only)
  status,        // the state as one line of JSON
  close,         // the help or the inspector closes; from the plain view, quit
  quit,
};

// on|off|toggle, and the arguments of section and look.
enum class Switch : std::uint8_t { on, off, toggle };

struct CommandInfo {
  CommandKind kind;
  std::string_view name;
  std::string_view arguments;  // as the help shows them, e.g. "on|off|toggle"; empty: none
  std::string_view help;       // one line
  bool repeats;                // a held key repeats it: moves do, toggles, saves and quit never
};

inline constexpr std::array<CommandInfo, 22> command_table = {{
    {CommandKind::goto_period, "goto", "N|m:ss.ss|end", "show display period N, the first at a time, or the last", false},
    {CommandKind::step, "step", "N", "N periods on (negative: back), and pause", true},
    {CommandKind::skip, "skip", "S", "S seconds on (negative: back)", true},
    {CommandKind::section, "section", "next|previous", "the next section, or this one's start (again: the one before)", true},
    {CommandKind::play, "play", "", "play", false},
    {CommandKind::pause, "pause", "", "pause", false},
    {CommandKind::toggle_pause, "toggle-pause", "", "pause or play", false},
    {CommandKind::speed, "speed", "F", "play at F times (1/16 to 4, halving or doubling)", false},
    {CommandKind::faster, "faster", "", "double the speed", true},
    {CommandKind::slower, "slower", "", "halve the speed", true},
    {CommandKind::look, "look", "sharp|pixels|crt|next", "how the picture is drawn on the screen", false},
    {CommandKind::info, "info", "on|off|toggle", "the information box", false},
    {CommandKind::inspector, "inspector", "on|off|toggle", "the pages and the colour table", false},
    {CommandKind::help, "help", "on|off|toggle", "the keys and mouse actions", false},
    {CommandKind::help_page, "help-page", "next|previous", "the help's next or previous page (closed: open it)", true},
    {CommandKind::fullscreen, "fullscreen", "on|off|toggle", "fullscreen", false},
    {CommandKind::osd, "osd", "on|off|toggle", "the on-screen messages and the paused mark", false},
    {CommandKind::screenshot, "screenshot", "[FILE.png [replace]]",
     "save the shown period as PNG (retrace-NNNN.png); an existing FILE only with replace", false},
    {CommandKind::wait, "wait", "S", "wait S seconds", false},
    {CommandKind::status, "status", "", "the state as one line of JSON: period, time, section, speed...", false},
    {CommandKind::close, "close", "", "leave fullscreen, else close the help or the inspector, else quit", false},
    {CommandKind::quit, "quit", "", "quit", false},
}};

const CommandInfo& command_info(CommandKind kind);

// One parsed command line. Only the fields its kind uses are set.
struct Command {
  CommandKind kind = CommandKind::play;
  std::int64_t count = 0;    // goto: the period (-1: the last); step: periods; skip: periods (seconds x 70)
  int exponent = 0;          // speed: 2^exponent
  Switch what = Switch::toggle;  // info, inspector, help, fullscreen; section, help-page: on = next, off = previous
  std::string text;          // look: its name or "next"; screenshot: the file (empty: retrace-NNNN.png)
  bool replace = false;      // screenshot: the file may be replaced
  double seconds = 0;        // wait
};

// The ranges of the numbers commands take.
inline constexpr std::int64_t most_step_periods = 1000000;
inline constexpr double most_skip_seconds = 100000;
inline constexpr double most_wait_seconds = 86400;

// A line parsed: a command, or an error that names what is wrong with it,
// e.g. "speed: 9 is out of range 1/16 to 4" or "unknown command 'jump'".
// Blank lines and lines starting with '#' are `empty`. What an error quotes
// of the line is shown with control bytes and bytes that are not UTF-8
// written as \xNN, so that it reads the same on a terminal and on screen.
struct ParsedCommand {
  bool ok = false;
  bool empty = false;
  Command command;
  std::string error;
};
ParsedCommand parse_command(std::string_view line);

// `text` as an error shows it: printable UTF-8 as it is, every other byte
// (control bytes, DEL, bytes of no or a broken UTF-8 sequence) as \xNN.
std::string shown_text(std::string_view text);

}  // namespace retrace
