/*
 * Turns the program's argument list into one Options value, or into a single error message, and
 * holds the help text. parse_options walks the arguments once from left to right, checking each
 * value on its own with the small parsers above it and noting which mode options appeared. Only
 * when the whole list has been read does it settle the mode and pass the result to
 * check_combination, since those rules must not depend on the order of the arguments. Failure is
 * reported by returning false with the error string set; nothing here prints or exits.
 */
#include "cli/command_line.h"

#include <charconv>
#include <cstring>

#include "player/transport.h"

namespace retrace {

// The text is put together on the first call and kept in a static, so the returned pointer stays
// good after the call and the caller must not free it. It is built at run time because the last
// period number comes from show_last_period, which keeps the help in step with the limit that
// parse_options enforces.
const char* usage_text() {
  static const std::string text = [] {
    const std::string last = std::to_string(show_last_period);
    return "usage: retrace [options]\n"
           "  (no options)         play the show in a window\n"
           "  --explore            play it in a window with a video player's controls: pause,\n"
           "                       step both ways, seek, slow motion, look inside (? shows\n"
           "                       the keys; q quits)\n"
           "  --start N            with --explore or --commands: open paused at display period\n"
           "                       N (0-" + last + "), or at a time m:ss.ss (as the info box shows it)\n"
           "  --commands FILE      run the player's commands in FILE (- : standard input), one\n"
           "                       a line; with --explore in the window as if typed, then take\n"
           "                       keys; alone headless, with no display (wait does not wait)\n"
           "  --render FILE        play headless and write every display period to FILE; the\n"
           "                       name chooses the format:\n"
           "                         - or NAME.pal8   raw pal8 records (320x200, 70 per second);\n"
           "                                          - is standard output\n"
           "                         NAME.mkv         lossless FFV1 video, 70 fps\n"
           "                         NAME.mp4         H.264 video, 70 fps, for sharing\n"
           "                         NAME%05d.png     one PNG per period, numbered by period\n"
           "  --periods A-B        render only display periods A to B (0-" + last + ")\n"
           "  --scale N            enlarge N times (1-8, nearest neighbour): a video or PNG\n"
           "                       sequence becomes 320N x 200N, still shown 4:3; a screenshot\n"
           "                       becomes 320N x 240N with square pixels\n"
           "  --screenshot N FILE  play headless to display period N and write its picture to\n"
           "                       FILE (.png)\n"
           "  --quiet              no progress display\n"
           "  --stats              after the run, a table of work time per frame by step\n"
           "                       kind, and how the window paced its retraces\n"
           "  --key-at N           press a key at the start of display period N (repeatable)\n"
           "  --fullscreen         play in a fullscreen window\n"
           "  --look NAME          how the window draws the picture (renders and screenshots\n"
           "                       are always the exact picture):\n"
           "                         sharp    even pixels at any size, edges one screen\n"
           "                                  pixel soft at most (the default)\n"
           "                         pixels   hard pixels, some a screen pixel larger\n"
           "                         crt      the monitor's beam lines, mask and glow\n"
           "                       (in explore mode c changes it)\n"
           "  --integer-scale      in the window, make the picture a whole multiple of its\n"
           "                       200 rows tall (the largest that fits), 4:3 wide\n"
           "  --terminal[=HOW]     play the show in this terminal (q quits), with --explore\n"
           "                       explore mode there; HOW is blocks (24-bit colour half\n"
           "                       blocks), sixel or kitty (the exact picture), chosen from\n"
           "                       the terminal's answers if not given\n"
           "  --keep-open          with --terminal: at the end, keep the last picture until q\n"
           "  --renderer NAME      who draws the window's looks: gl (OpenGL), cpu (the\n"
           "                       processor), auto (OpenGL where the graphics hardware draws\n"
           "                       it, else the processor; the default)\n"
           "  --help               show this help\n"
           "  --version            show the version\n";
  }();
  return text.c_str();
}

namespace {

// Accepts plain decimal digits that fill the whole span from begin to end. from_chars takes no
// leading blank or plus sign and, for an unsigned type, no minus, and it reports a number too
// large for 32 bits as an error instead of wrapping. The pointer test refuses trailing text, but
// by then value has been written: "12x" returns false and leaves 12 behind, so callers must not
// use value after a failure.
bool parse_number(const char* begin, const char* end, std::uint32_t& value) {
  const auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc{} && result.ptr == end && end != begin;
}

bool parse_number(const char* text, std::uint32_t& value) {
  return parse_number(text, text + std::strlen(text), value);
}

// Splits at the first dash, and both halves must be whole numbers: "100-200" gives 100 and 200,
// while "100-", "-200" and "1-2-3" fail. The order of the two numbers and their upper limit are
// left to the caller.
bool parse_range(const char* text, std::uint32_t& first, std::uint32_t& last) {
  const char* end = text + std::strlen(text);
  const char* dash = std::strchr(text, '-');
  return dash != nullptr && parse_number(text, dash, first) && parse_number(dash + 1, end, last);
}

// A time in the show as the info box shows it, m:ss.ss (or m:ss): the first
// period that shows that time.
bool parse_time(const char* text, std::uint32_t& period) {
  // Without a colon the text is no time at all, which keeps plain numbers and times apart for
  // --start.
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return false;
  std::uint32_t minutes = 0, seconds = 0, hundredths = 0;
  // The limit on minutes keeps the period computed below far inside 32 bits; a huge value could
  // otherwise wrap in the final cast and come out as a small, valid-looking period.
  if (!parse_number(text, colon, minutes) || minutes > 1000) return false;
  const char* end = text + std::strlen(text);
  const char* point = std::strchr(colon, '.');
  const char* seconds_end = point != nullptr ? point : end;
  // The distance from the colon counts the colon itself, so 3 means exactly two digits of seconds:
  // "1:05" passes and "1:5" does not.
  if (seconds_end - colon != 3 || !parse_number(colon + 1, seconds_end, seconds) || seconds > 59) return false;
  if (point != nullptr) {
    const std::ptrdiff_t digits = end - point - 1;
    if (digits < 1 || digits > 2 || !parse_number(point + 1, end, hundredths)) return false;
    // A single digit after the point is tenths, so "1:23.5" means 50 hundredths, not 5.
    if (digits == 1) hundredths *= 10;
  }
  const std::uint64_t total = (std::uint64_t{minutes} * 60 + seconds) * 100 + hundredths;
  // Periods run at 70 a second, and adding 99 before the division rounds up to the first period at
  // or after the time. For 1:23.45 the total is 8345 hundredths; 8345 * 70 = 584150, and with 99
  // added the division gives 5842. Rounding down would give 5841, which starts at about 83.443 s
  // and so before the time asked for.
  period = static_cast<std::uint32_t>((total * 70 + 99) / 100);
  return true;
}

// Compares a lower-cased copy of the last four characters, so "A.PNG" passes too. Only A to Z are
// folded, by hand, which keeps the result independent of the locale.
bool ends_with_png(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ending = path.substr(path.size() - 4);
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ending == ".png";
}

// The checks that concern options together, once all are read.
bool check_combination(const Options& options, bool render_given, bool screenshot_given, bool explore_given,
                       std::string& error) {
  // The rules are tried in order and the first one broken gives the message. This one comes first
  // so that the messages below can name whichever of the two options was given, knowing that it is
  // not both.
  if (render_given && screenshot_given) {
    error = "--render and --screenshot cannot be used together";
    return false;
  }
  if (explore_given && (render_given || screenshot_given)) {
    error = std::string("--explore plays in a window and cannot be used with ") +
            (render_given ? "--render" : "--screenshot");
    return false;
  }
  if (!options.commands_path.empty() && (render_given || screenshot_given)) {
    error = std::string("--commands runs the player and cannot be used with ") +
            (render_given ? "--render" : "--screenshot");
    return false;
  }
  // Either option is enough, as --commands can open at a chosen period without a window.
  if (options.has_start && !explore_given && options.commands_path.empty()) {
    error = "--start needs --explore or --commands";
    return false;
  }
  // The parser has already held the number to show_last_period, but this run may end sooner, which
  // is known only once the other options have been read. The hint about --key-at is added just
  // when the run is shorter than the full show.
  if (options.has_start && options.start_period > run_last_period(options)) {
    const std::uint32_t last = run_last_period(options);
    error = "--start " + std::to_string(options.start_period) + " is past the run's last period, " +
            std::to_string(last) + (last < show_last_period ? " (a --key-at key ends it there)" : "");
    return false;
  }
  if (options.terminal && (render_given || screenshot_given)) {
    error = std::string("--terminal plays the show and cannot be used with ") +
            (render_given ? "--render" : "--screenshot");
    return false;
  }
  // Commands without --explore run headless, so there would be no picture for the terminal to
  // show.
  if (options.terminal && !options.commands_path.empty() && !explore_given) {
    error = "--commands with --terminal needs --explore";
    return false;
  }
  if (options.keep_open && !options.terminal) {
    error = "--keep-open needs --terminal";
    return false;
  }
  if (options.has_period_range && !render_given) {
    error = "--periods needs --render";
    return false;
  }
  // Zero stands for "not given": the parser accepts 1 to 8 only, so even an explicit --scale 1 is
  // caught by this rule and the next.
  if (options.scale != 0 && !render_given && !screenshot_given) {
    error = "--scale needs --render or --screenshot";
    return false;
  }
  if (options.scale != 0 && render_given && options.render_format == OutputFormat::raw) {
    error = "--scale does not apply to the raw stream, which is always 320x200";
    return false;
  }
  return true;
}

}  // namespace

// Starts from default options, so nothing survives from an earlier call. On false, options may be
// partly filled and should not be used; on true, error is left as it was. Where an option that
// sets a single value is repeated, the later one replaces the earlier.
bool parse_options(int argc, const char* const* argv, Options& options, std::string& error) {
  options = Options{};
  bool render_given = false, screenshot_given = false, explore_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and moves the loop index past it, so the loop
    // does not read it as an option. The value is taken whatever it looks like, even with a
    // leading dash, which is what lets "-" name a standard stream.
    auto value = [&](const char*& out) {
      if (i + 1 >= argc) {
        error = "option " + arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    // Help and version end the parsing at once: later arguments are not looked at and the
    // combination checks are skipped. A mistake earlier in the list is still reported first.
    if (arg == "--help" || arg == "-h") {
      options.mode = Options::Mode::help;
      return true;
    } else if (arg == "--version") {
      options.mode = Options::Mode::version;
      return true;
    } else if (arg == "--render") {
      if (!value(v)) return false;
      if (*v == '\0') {
        error = "--render needs a file name (or - for standard output)";
        return false;
      }
      options.render_format = choose_output_format(v);
      if (options.render_format == OutputFormat::unknown) {
        error = output_format_error(v);
        return false;
      }
      options.mode = Options::Mode::render;
      options.render_path = v;
      render_given = true;
    } else if (arg == "--screenshot") {
      const char* file = nullptr;
      // Two values are taken in turn, and the message here replaces the general one set by the
      // helper, so that it names both missing parts.
      if (!value(v) || !value(file)) {
        error = "--screenshot needs a period number and a file name";
        return false;
      }
      if (!parse_number(v, options.screenshot_period) || options.screenshot_period > show_last_period) {
        error = "--screenshot needs a period number from 0 to " + std::to_string(show_last_period) + ", not '" + v +
                "'";
        return false;
      }
      if (!ends_with_png(file)) {
        error = std::string("--screenshot writes a PNG file: the name must end in .png, not '") + file + "'";
        return false;
      }
      options.mode = Options::Mode::screenshot;
      options.screenshot_path = file;
      screenshot_given = true;
    } else if (arg == "--periods") {
      if (!value(v)) return false;
      if (!parse_range(v, options.first_period, options.last_period)) {
        error = std::string("--periods needs a range A-B of period numbers, not '") + v + "'";
        return false;
      }
      // A and B may be equal, which selects a single period.
      if (options.first_period > options.last_period || options.last_period > show_last_period) {
        error = "--periods needs A <= B <= " + std::to_string(show_last_period) + ", not '" + v + "'";
        return false;
      }
      options.has_period_range = true;
    } else if (arg == "--scale") {
      if (!value(v)) return false;
      std::uint32_t scale = 0;
      if (!parse_number(v, scale) || scale < 1 || scale > 8) {
        error = std::string("--scale needs a whole number from 1 to 8, not '") + v + "'";
        return false;
      }
      options.scale = static_cast<int>(scale);
    } else if (arg == "--stats") {
      options.stats = true;
    } else if (arg == "--quiet" || arg == "-q") {
      options.quiet = true;
    } else if (arg == "--key-at") {
      if (!value(v)) return false;
      std::uint32_t period = 0;
      if (!parse_number(v, period)) {
        error = std::string("--key-at needs a period number, not '") + v + "'";
        return false;
      }
      // Periods are kept in the order given, repeats included; no sorting happens here.
      options.key_periods.push_back(period);
    } else if (arg == "--explore") {
      options.mode = Options::Mode::explore;
      explore_given = true;
    } else if (arg == "--start") {
      if (!value(v)) return false;
      // A plain number is tried first. For "1:23.45" that attempt fails but may leave 1 in
      // start_period, which parse_time then overwrites with 5842. The limit is tested after either
      // form, so a time past the end of the show is refused as well.
      if (!(parse_number(v, options.start_period) || parse_time(v, options.start_period)) ||
          options.start_period > show_last_period) {
        error = "--start needs a period number from 0 to " + std::to_string(show_last_period) +
                " or a time m:ss.ss up to " + period_time_text(show_last_period) + ", not '" + v + "'";
        return false;
      }
      options.has_start = true;
    } else if (arg == "--commands") {
      if (!value(v)) return false;
      if (*v == '\0') {
        error = "--commands needs a file name (or - for standard input)";
        return false;
      }
      options.commands_path = v;
    } else if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--look") {
      if (!value(v)) return false;
      if (!find_look(v, options.look)) {
        error = std::string("--look needs one of ") + look_names + ", not '" + v + "'";
        return false;
      }
    } else if (arg == "--terminal" || arg.starts_with("--terminal=")) {
      options.terminal = true;
      // "--terminal" is 10 characters long, so anything longer has the equals sign at index 10 and
      // the name from index 11. "--terminal=" with nothing after it gives an empty name and is
      // refused, while the bare option leaves the choice of drawing open.
      if (arg.size() > 10) {
        options.terminal_drawing = arg.substr(11);
        if (options.terminal_drawing != "blocks" && options.terminal_drawing != "sixel" &&
            options.terminal_drawing != "kitty") {
          error = "--terminal= needs one of blocks, sixel, kitty, not '" + options.terminal_drawing + "'";
          return false;
        }
      }
    } else if (arg == "--keep-open") {
      options.keep_open = true;
    } else if (arg == "--renderer") {
      if (!value(v)) return false;
      if (!find_renderer_choice(v, options.renderer)) {
        error = std::string("--renderer needs one of ") + renderer_choice_names + ", not '" + v + "'";
        return false;
      }
    } else if (arg == "--integer-scale") {
      options.integer_scale = true;
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  // The mode options may come in any order; explore wins over plain play only.
  if (explore_given && !render_given && !screenshot_given) options.mode = Options::Mode::explore;
  // Commands become the mode only when no other mode option was given; with --explore they are fed
  // to the explore mode instead. Together with --render or --screenshot the mode stays as it is
  // and the check below refuses the pair.
  if (!options.commands_path.empty() && !explore_given && !render_given && !screenshot_given)
    options.mode = Options::Mode::commands;
  return check_combination(options, render_given, screenshot_given, explore_given, error);
}

}  // namespace retrace
