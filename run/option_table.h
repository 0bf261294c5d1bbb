#pragma once
// Every option of the command line in one table: its name, its argument, the
// runs it does something in, where its value goes in Options, and its help.
// The parser (run/option_parser.h), --help, the manual page's option list and
// the bash completion (run/option_texts.h) are all made from it, and the
// modules parse the command line they are handed with it too, so none of them
// can drift from the others. Adding an option is one row here and its use.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "looks/renderer_choice.h"
#include "platform/screen_look.h"
#include "run/options.h"

namespace retrace {

// The runs a command line can ask for, as bits: an option is accepted only in
// the runs where it does something, and refused with a message elsewhere.
using RunSet = std::uint8_t;
namespace runs {
inline constexpr RunSet window_play = 1 << 0;       // no option that chooses a run
inline constexpr RunSet terminal_play = 1 << 1;     // --terminal
inline constexpr RunSet window_explore = 1 << 2;    // --explore
inline constexpr RunSet terminal_explore = 1 << 3;  // --terminal --explore
inline constexpr RunSet commands = 1 << 4;          // --commands alone: headless
inline constexpr RunSet render = 1 << 5;            // --render
inline constexpr RunSet screenshot = 1 << 6;        // --screenshot
inline constexpr RunSet window = window_play | window_explore;
inline constexpr RunSet terminal = terminal_play | terminal_explore;
inline constexpr RunSet explore = window_explore | terminal_explore;
inline constexpr RunSet player = explore | commands;
inline constexpr RunSet files = render | screenshot;
inline constexpr RunSet live = window | terminal;  // the show played as it goes
inline constexpr RunSet all = live | player | files;
}  // namespace runs

// How an option's argument is read (and what is said when it is wrong).
enum class Argument : std::uint8_t {
  none,            // a flag: no argument
  input_file,      // a file name, or - for standard input
  render_file,     // a file name, or - for standard output; the name chooses the format
  socket_path,     // where a Unix socket is made
  period,          // a display period number
  period_or_time,  // a period number, or a time m:ss.ss as the info box shows it
  period_range,    // A-B, inclusive
  scale,           // a whole number from 1 to 8
  look,            // one of look_names
  renderer,        // one of renderer_choice_names
  drawing,         // optional, after '=': one of the row's choices
  period_and_png,  // a period number and a .png file name, two words
  sync,            // one of sync_mode_names
  refresh,         // one of the row's choices: 70 (a multiple of 70 Hz) or desktop
  frame_rate,      // 24 to 70 frames a second: whole, decimal, or a fraction N/D
};

// Where the value goes, for the rows that set more than one member.
struct StartTarget {
  bool Options::*given;
  std::uint32_t Options::*period;
};
struct RangeTarget {
  bool Options::*given;
  std::uint32_t Options::*first;
  std::uint32_t Options::*last;
};
struct ShotTarget {
  std::uint32_t Options::*period;
  std::string Options::*path;
};
struct FlagTextTarget {
  bool Options::*flag;
  std::string Options::*text;
};
struct SyncTarget {
  bool Options::*given;
  SyncMode Options::*mode;
};
// An Options::Mode is set as it stands (--help, --version, --explore).
using OptionTarget = std::variant<Options::Mode, bool Options::*, int Options::*, std::string Options::*,
                                  std::vector<std::uint32_t> Options::*, Look Options::*, RendererChoice Options::*,
                                  StartTarget, RangeTarget, ShotTarget, FlagTextTarget, SyncTarget,
                                  FrameRate Options::*>;

// The names a --terminal=HOW may give.
inline constexpr const char* terminal_drawing_names = "blocks, sixel, kitty";
// What --refresh takes: a mode at a multiple of 70 Hz, or the desktop's own.
inline constexpr const char* refresh_names = "70, desktop";
// The frame rates --fps takes.
inline constexpr double lowest_fps = 24, highest_fps = 70;

// One option. In the help texts {last} stands for the show's last period and
// {end} for its time; a line of its own that begins with spaces is an item of
// a list ("term  what it is"), kept as it is. Words that begin with -- are
// options (bold in the manual page), the argument's words its placeholders.
struct OptionRow {
  std::string_view name = {};       // "--render"
  std::string_view alias = {};      // "-q", or empty
  std::string_view argument = {};   // as help shows it: "FILE", "N FILE", "[=HOW]"; empty for a flag
  Argument reads = Argument::none;
  RunSet accepted = 0;              // the runs it does something in
  bool chooses_run = false;         // says which run this is (--render, --explore, ...)
  OptionTarget target = {};
  std::string_view choices = {};    // the names it takes, "a, b, c"; empty where any value goes
  std::string_view help = {};       // for --help and the manual page: a lower-case phrase
  std::string_view details = {};    // more for the manual page only
};

inline constexpr std::array option_table = {
    OptionRow{
        .name = "--explore",
        .reads = Argument::none,
        .accepted = runs::explore,
        .chooses_run = true,
        .target = Options::Mode::explore,
        .help = "play the show in a window with a video player's controls: pause, step both ways, seek, slow "
                "motion, look inside (? shows the keys; q quits); with --terminal, in the terminal",
        .details = "The keys and commands are under EXPLORE MODE and COMMANDS; every picture is byte for byte the "
                   "period that --render writes.",
    },
    OptionRow{
        .name = "--start",
        .argument = "N|m:ss.ss",
        .reads = Argument::period_or_time,
        .accepted = runs::player,
        .target = StartTarget{&Options::has_start, &Options::start_period},
        .help = "open paused at display period N (0-{last}), or at a time m:ss.ss as the info box shows it "
                "(up to {end})",
        .details = "Past the run's last period when --key-at ends it earlier is an error; 0:42.81 is period 2997.",
    },
    OptionRow{
        .name = "--commands",
        .argument = "FILE",
        .reads = Argument::input_file,
        .accepted = runs::player,
        .chooses_run = true,
        .target = &Options::commands_path,
        .help = "run the player's commands in FILE (- : standard input), one a line; with --explore in the window "
                "or the terminal as if typed, then take keys; alone headless, with no display (wait does not wait)",
        .details = "The commands are under COMMANDS. A bad line is reported with its line number and the rest still "
                   "runs; headless, the exit status is then 1.",
    },
    OptionRow{
        .name = "--ipc",
        .argument = "PATH",
        .reads = Argument::socket_path,
        .accepted = runs::player,
        .target = &Options::ipc_path,
        .help = "make a Unix socket at PATH that takes explore mode's commands, one a line, from any number of "
                "clients, and answers each line with one line of JSON",
    },
    OptionRow{
        .name = "--render",
        .argument = "FILE",
        .reads = Argument::render_file,
        .accepted = runs::render,
        .chooses_run = true,
        .target = &Options::render_path,
        .help = "play headless and write every display period to FILE; the name chooses the format:\n"
                "  - or NAME.pal8  raw pal8 records (320x200, 70 per second); - is standard output\n"
                "  NAME.mkv  lossless FFV1 video, 70 fps\n"
                "  NAME.mp4  H.264 video, 70 fps, for sharing\n"
                "  NAME%05d.png  one PNG per period, numbered by period (with --fps, one per frame, numbered "
                "from 0)",
        .details = "The formats are under OUTPUT FORMATS. The file appears only when it is complete; no display is "
                   "needed.",
    },
    OptionRow{
        .name = "--fps",
        .argument = "RATE",
        .reads = Argument::frame_rate,
        .accepted = runs::render,
        .target = &Options::fps,
        .help = "write RATE frames a second (24-70: 60, 50, 59.94 or 60000/1001, ...) instead of one per display "
                "period: what a display of that rate shows under --sync even (each frame the period on screen at "
                "its time) or blend (the periods within each frame mixed in linear light); for video sites, which "
                "take at most 60: an MP4 at 60",
        .details = "Frame k is period A + floor(k x 70 / RATE), A the first period of --periods, and there are as "
                   "many frames as the periods' time at RATE, rounded up. With blend the frames are RGB, no longer "
                   "palette colours: lossless RGB (FFV1 bgr0) in an MKV, H.264 4:2:0 in an MP4 as always, and a PNG "
                   "sequence of RGB PNGs instead of indexed ones. Not for the raw stream, which is one record per "
                   "period.",
    },
    OptionRow{
        .name = "--sync",
        .argument = "NAME",
        .reads = Argument::sync,
        .accepted = runs::window | runs::render,
        .target = SyncTarget{&Options::has_sync, &Options::sync},
        .choices = sync_mode_names,
        .help = "how the show's 70 periods a second meet the display's refreshes (and --fps's frames):\n"
                "  even  where the display runs at a multiple of 70 Hz (140, 210, 280), every period for the same "
                "number of refreshes; elsewhere the period due at each refresh, exact (the default)\n"
                "  blend  at a multiple as even; elsewhere each refresh mixes the periods within it in linear light, "
                "by the time each covers: smooth motion at 60, 120 or 144 Hz, softer edges in motion\n"
                "  free  no waiting for the display's refresh: each period presented when it is due",
        .details = "free is for adaptive-sync (FreeSync, G-Sync, VRR) displays in fullscreen, which refresh when a "
                   "picture comes: there each period is shown for its own 1/70 s. On any other display it tears. "
                   "--stats reports the display's rate, how many refreshes each period got, the periods never shown "
                   "and the uneven steps a second.",
    },
    OptionRow{
        .name = "--refresh",
        .argument = "70|desktop",
        .reads = Argument::refresh,
        .accepted = runs::window,
        .target = &Options::refresh_multiple,
        .choices = refresh_names,
        .help = "in fullscreen, switch the display to a mode at a multiple of 70 Hz (140, 210, 280) where it lists "
                "one, at the desktop's resolution or else the nearest, and say which mode it got or that none is "
                "offered (desktop: keep the desktop's own mode, the default)",
        .details = "Then --sync even shows every period for the same number of refreshes. In explore mode it "
                   "applies whenever the window goes fullscreen.",
    },
    OptionRow{
        .name = "--periods",
        .argument = "A-B",
        .reads = Argument::period_range,
        .accepted = runs::render,
        .target = RangeTarget{&Options::has_period_range, &Options::first_period, &Options::last_period},
        .help = "render only display periods A to B (0-{last}, inclusive)",
        .details = "The show stops after B.",
    },
    OptionRow{
        .name = "--scale",
        .argument = "N",
        .reads = Argument::scale,
        .accepted = runs::files,
        .target = &Options::scale,
        .help = "enlarge N times (1-8, nearest neighbour): a video or PNG sequence becomes 320N x 200N, still "
                "shown 4:3; a screenshot becomes 320N x 240N with square pixels",
        .details = "Not for the raw stream, which is always 320x200.",
    },
    OptionRow{
        .name = "--screenshot",
        .argument = "N FILE",
        .reads = Argument::period_and_png,
        .accepted = runs::screenshot,
        .chooses_run = true,
        .target = ShotTarget{&Options::screenshot_period, &Options::screenshot_path},
        .help = "play headless to display period N (0-{last}) and write its picture to FILE (.png)",
        .details = "The picture is an indexed PNG with the period's exact colours.",
    },
    OptionRow{
        .name = "--quiet",
        .alias = "-q",
        .reads = Argument::none,
        .accepted = runs::files,
        .target = &Options::quiet,
        .help = "no progress display",
        .details = "The progress line appears only when standard error is a terminal and the render goes to a "
                   "file.",
    },
    OptionRow{
        .name = "--stats",
        .reads = Argument::none,
        .accepted = runs::all,
        .target = &Options::stats,
        .help = "after the run, a table of work time per frame by step kind, and how the window or the terminal "
                "paced its retraces; in explore mode and with --commands, what the seeks and the pictures cost",
        .details = "In a window also what the display showed (its refresh rate and how it was found, the --sync "
                   "and what it did, how many refreshes each period got, the periods never shown and the uneven "
                   "steps a second; with free, each present against its period's deadline), what drew the window "
                   "and why, what each look cost per frame, the processor time the whole process took per second "
                   "of play, and when the first picture was drawn; all to standard error.",
    },
    OptionRow{
        .name = "--key-at",
        .argument = "N",
        .reads = Argument::period,
        .accepted = runs::all,
        .target = &Options::key_periods,
        .help = "press a key at the start of display period N (repeatable)",
        .details = "The show ends as it would on the PC when a viewer pressed a key.",
    },
    OptionRow{
        .name = "--fullscreen",
        .reads = Argument::none,
        .accepted = runs::window,
        .target = &Options::fullscreen,
        .help = "play in a fullscreen window",
        .details = "At the desktop's own resolution.",
    },
    OptionRow{
        .name = "--look",
        .argument = "NAME",
        .reads = Argument::look,
        .accepted = runs::window,
        .target = &Options::look,
        .choices = look_names,
        .help = "how the window draws the picture (renders and screenshots are always the exact picture):\n"
                "  sharp  even pixels at any size, edges one screen pixel soft at most (the default)\n"
                "  pixels  hard pixels, some a screen pixel larger\n"
                "  crt  the monitor's beam lines, mask and glow\n"
                "(in explore mode c changes it)",
    },
    OptionRow{
        .name = "--integer-scale",
        .reads = Argument::none,
        .accepted = runs::window,
        .target = &Options::integer_scale,
        .help = "in the window, make the picture a whole multiple of its 200 rows tall (the largest that fits), "
                "4:3 wide",
    },
    OptionRow{
        .name = "--terminal",
        .argument = "[=HOW]",
        .reads = Argument::drawing,
        .accepted = runs::terminal,
        .chooses_run = true,
        .target = FlagTextTarget{&Options::terminal, &Options::terminal_drawing},
        .choices = terminal_drawing_names,
        .help = "play the show in this terminal (q quits), with --explore explore mode there; HOW is blocks "
                "(24-bit colour half blocks), sixel or kitty (the exact picture), chosen from the terminal's "
                "answers if not given",
        .details = "Over SSH too. Explore mode draws blocks or sixel, its text over the picture. Standard input and "
                   "output must be a terminal (else exit status 2); it is left as it was on every way out.",
    },
    OptionRow{
        .name = "--keep-open",
        .reads = Argument::none,
        .accepted = runs::terminal_play,
        .target = &Options::keep_open,
        .help = "at the end, keep the last picture until q",
    },
    OptionRow{
        .name = "--renderer",
        .argument = "NAME",
        .reads = Argument::renderer,
        .accepted = runs::window,
        .target = &Options::renderer,
        .choices = renderer_choice_names,
        .help = "who draws the window's looks: gl (OpenGL), cpu (the processor), auto (OpenGL where the graphics "
                "hardware draws it, else the processor; the default)",
        .details = "The processor draws into the window's own image, to within a level of what OpenGL draws; auto "
                   "takes it where OpenGL itself would run on the processor (Mesa's llvmpipe and the like, as in a "
                   "virtual machine, a remote desktop or a machine without a GPU), at a fraction of that cost. "
                   "--stats names the one that drew and why.",
    },
    OptionRow{
        .name = "--help",
        .alias = "-h",
        .reads = Argument::none,
        .accepted = runs::all,
        .target = Options::Mode::help,
        .help = "show this help",
    },
    OptionRow{
        .name = "--version",
        .reads = Argument::none,
        .accepted = runs::all,
        .target = Options::Mode::version,
        .help = "show the version",
    },
};

// The row named `name` (or aliased so), or null.
constexpr const OptionRow* find_option_row(std::string_view name) {
  for (const OptionRow& row : option_table)
    if (row.name == name || (!row.alias.empty() && row.alias == name)) return &row;
  return nullptr;
}

// Where an option applies, as a phrase for messages and help: "--explore or
// --commands", "a window", "--render or --screenshot".
std::string runs_phrase(RunSet runs);

// The one run a command line asks for, as a phrase: "--terminal --explore".
std::string run_phrase(RunSet run);

// The help's placeholders filled in: {last} and {end}.
std::string filled_help(std::string_view text);

}  // namespace retrace
