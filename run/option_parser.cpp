/*
 * Turns argv into an Options value, stopping at the first error with a one-line message.
 * parse_options walks the words, finds each one's row in option_table and passes the argument to
 * store, which reads it by the row's kind and writes it through the row's member pointer. What
 * depends on several options waits until the whole line is read: choose_run settles which run it
 * is, the given rows are held against that run, and check_values compares values with each other.
 * A compile-time check of the table ensures that the std::get calls in store find the alternative
 * they ask for.
 */
#include "run/option_parser.h"

#ifndef _WIN32
#include <sys/un.h>
#endif

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "player/transport.h"
#include "run/option_table.h"
#include "run/output_format.h"

namespace retrace {

namespace {

template <class T>
constexpr bool holds(const OptionRow& row) {
  return std::holds_alternative<T>(row.target);
}

// Each row's argument is read into a member of the type it names.
constexpr bool reads_into_its_target(const OptionRow& row) {
  switch (row.reads) {
    case Argument::none: return holds<Options::Mode>(row) || holds<bool Options::*>(row);
    case Argument::input_file:
    case Argument::render_file:
    case Argument::socket_path: return holds<std::string Options::*>(row);
    case Argument::period: return holds<std::vector<std::uint32_t> Options::*>(row);
    case Argument::period_or_time: return holds<StartTarget>(row);
    case Argument::period_range: return holds<RangeTarget>(row);
    case Argument::scale: return holds<int Options::*>(row);
    // The choices must be there because store quotes them when it refuses a name.
    case Argument::look: return holds<Look Options::*>(row) && !row.choices.empty();
    case Argument::renderer: return holds<RendererChoice Options::*>(row) && !row.choices.empty();
    case Argument::drawing: return holds<FlagTextTarget>(row) && !row.choices.empty();
    case Argument::period_and_png: return holds<ShotTarget>(row);
    case Argument::sync: return holds<SyncTarget>(row) && !row.choices.empty();
    case Argument::refresh: return holds<bool Options::*>(row) && !row.choices.empty();
    case Argument::frame_rate: return holds<FrameRate Options::*>(row);
  }
  // Reached only by a kind with no case above, so a row that uses a new Argument breaks the build
  // until its target type is listed here.
  return false;
}

// Compares names and aliases in all four pairings. Empty aliases are passed over, or two rows
// without one would count as a clash.
constexpr bool names_clash(const OptionRow& a, const OptionRow& b) {
  return a.name == b.name || (!b.alias.empty() && a.name == b.alias) || (!a.alias.empty() && a.alias == b.name) ||
         (!a.alias.empty() && a.alias == b.alias);
}

// Every row reads into the right kind of member, is accepted somewhere, has
// help, shows an argument exactly when it takes one, and has a name of its own.
constexpr bool table_is_sound() {
  for (std::size_t i = 0; i < option_table.size(); ++i) {
    const OptionRow& row = option_table[i];
    if (!reads_into_its_target(row) || row.accepted == 0 || row.help.empty() || !row.name.starts_with("--"))
      return false;
    // Both sides must agree: a flag has no argument text and every other kind has some. --terminal
    // passes with "[=HOW]" because its kind is drawing, not none.
    if ((row.reads == Argument::none) != row.argument.empty()) return false;
    // Looking only at earlier rows compares each pair once and never a row with itself, which
    // would clash.
    for (std::size_t j = 0; j < i; ++j)
      if (names_clash(row, option_table[j])) return false;
  }
  return true;
}
static_assert(table_is_sound(), "a row of the option table does not fit its argument, or repeats a name");

// Takes decimal digits that fill the whole range. For an unsigned type from_chars accepts no sign
// or leading space, an empty range fails, and 4294967296 fails as out of range. On "12x" the
// result is false, but `value` has already become 12, so callers must not rely on it after a
// failure.
bool parse_number(const char* begin, const char* end, std::uint32_t& value) {
  const auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc{} && result.ptr == end && end != begin;
}

bool parse_number(const std::string& text, std::uint32_t& value) {
  return parse_number(text.data(), text.data() + text.size(), value);
}

// Splits at the first dash, and both sides must be whole numbers: "5-", "-5" and "1-2-3" all fail.
// Whether A is at most B is left to store.
bool parse_range(const std::string& text, std::uint32_t& first, std::uint32_t& last) {
  const char* begin = text.c_str();
  const char* dash = std::strchr(begin, '-');
  return dash != nullptr && parse_number(begin, dash, first) && parse_number(dash + 1, begin + text.size(), last);
}

// A time in the show as the info box shows it, m:ss.ss (or m:ss): the first
// period that shows that time.
bool parse_time(const std::string& value, std::uint32_t& period) {
  const char* text = value.c_str();
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return false;
  std::uint32_t minutes = 0, seconds = 0, hundredths = 0;
  // The cap on minutes keeps the period small enough for the 32-bit cast at the end.
  if (!parse_number(text, colon, minutes) || minutes > 1000) return false;
  const char* end = text + value.size();
  const char* point = std::strchr(colon, '.');
  const char* seconds_end = point != nullptr ? point : end;
  // The distance of 3 is the colon and exactly two digits, so 1:05 is taken and 1:5 is not.
  if (seconds_end - colon != 3 || !parse_number(colon + 1, seconds_end, seconds) || seconds > 59) return false;
  if (point != nullptr) {
    const std::ptrdiff_t digits = end - point - 1;
    if (digits < 1 || digits > 2 || !parse_number(point + 1, end, hundredths)) return false;
    // A single digit is tenths: in 0:42.8 the 8 becomes 80 hundredths.
    if (digits == 1) hundredths *= 10;
  }
  const std::uint64_t total = (std::uint64_t{minutes} * 60 + seconds) * 100 + hundredths;
  // Adding 99 before the division rounds up, which gives the first period at or after the time.
  // For 0:42.81, total is 4281; 4281 x 70 + 99 = 299769, and dividing by 100 gives period 2997.
  period = static_cast<std::uint32_t>((total * 70 + 99) / 100);
  return true;
}

// Euclid's algorithm. With a = 0 it returns b, so a rate of 0/5 reduces to 0/1; the caller never
// passes a zero denominator.
std::uint32_t gcd(std::uint32_t a, std::uint32_t b) {
  while (b != 0) {
    const std::uint32_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// A frame rate: whole (60), decimal (59.94, up to three places) or a
// fraction (60000/1001). A decimal that is a whole rate slowed by 1000/1001,
// as television's are (23.976, 29.97, 59.94), is taken for that fraction,
// as players and encoders take it.
bool parse_frame_rate(const std::string& text, FrameRate& rate) {
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  std::uint32_t num = 0, den = 1;
  if (const char* slash = std::strchr(begin, '/')) {
    if (!parse_number(begin, slash, num) || !parse_number(slash + 1, end, den) || den == 0) return false;
  } else if (const char* point = std::strchr(begin, '.')) {
    std::uint32_t whole = 0, fraction = 0;
    const std::ptrdiff_t places = end - point - 1;
    if (!parse_number(begin, point, whole) || places < 1 || places > 3 || !parse_number(point + 1, end, fraction))
      return false;
    for (std::ptrdiff_t i = 0; i < places; ++i) den *= 10;
    // Checked before the multiplication, so num stays at or below 1000 x 1000 + 999 and cannot
    // overflow.
    if (whole > 1000) return false;
    num = whole * den + fraction;
    // Undoes the slowing and looks for a whole number nearby. 59.94 x 1.001 = 59.99994 is within
    // 0.005 of 60, so the rate becomes 60000/1001; 25.5 x 1.001 = 25.5255 is not near one and
    // stays 255/10. The test on fraction keeps small whole rates out: 2.0 would give 2.002 and
    // pass for a slowed 2.
    const double slowed = static_cast<double>(num) / den * 1.001;
    if (std::abs(slowed - std::round(slowed)) < 0.005 && fraction != 0) {
      num = static_cast<std::uint32_t>(std::round(slowed)) * 1000;
      den = 1001;
    }
  } else if (!parse_number(text, num)) {
    return false;
  }
  // Lowest terms give equal rates one form: 120/2 and 60 both become 60/1.
  const std::uint32_t common = gcd(num, den);
  if (common > 1) {
    num /= common;
    den /= common;
  }
  rate = FrameRate{num, den};
  return true;
}

// Lowers only A to Z by hand, so ".PNG" matches too and the locale plays no part.
bool ends_with_png(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ending = path.substr(path.size() - 4);
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ending == ".png";
}

// Whether `value` is one of `choices` ("a, b, c").
bool among(std::string_view choices, std::string_view value) {
  // Compares whole items, so "block" does not match "blocks". The separator must be exactly a
  // comma and one space; at the last item find returns npos, and substr then takes all that is
  // left.
  while (!choices.empty()) {
    const std::size_t comma = choices.find(", ");
    if (choices.substr(0, comma) == value) return true;
    choices = comma == std::string_view::npos ? std::string_view{} : choices.substr(comma + 2);
  }
  return false;
}

#ifndef _WIN32
// The longest path a Unix socket's address holds, without its ending zero.
constexpr std::size_t socket_path_limit = sizeof(sockaddr_un{}.sun_path) - 1;
#endif

// Stores one option's argument, read as its row says, where its row says.
// `attached` is what followed '=' in --name=value.
bool store(const OptionRow& row, const std::optional<std::string>& attached, const std::string& value,
           const std::string& second, Options& options, std::string& error) {
  const std::string name(row.name);
  // Sets the message and returns false, so that a case can refuse a value in a single return
  // statement.
  const auto refuse = [&](const std::string& needs, const std::string& given) {
    error = name + " needs " + needs + ", not '" + given + "'";
    return false;
  };
  switch (row.reads) {
    case Argument::none:
      if (holds<Options::Mode>(row))
        options.mode = std::get<Options::Mode>(row.target);
      else
        options.*std::get<bool Options::*>(row.target) = true;
      return true;
    case Argument::input_file:
    case Argument::render_file: {
      const bool input = row.reads == Argument::input_file;
      if (value.empty()) {
        error = name + " needs a file name (or - for standard " + (input ? "input)" : "output)");
        return false;
      }
      // The name is judged while parsing, so that a render with an unknown format is refused
      // before any run begins. An input file's name is not examined beyond being non-empty.
      if (!input && choose_output_format(value) == OutputFormat::unknown) {
        error = output_format_error(value);
        return false;
      }
      options.*std::get<std::string Options::*>(row.target) = value;
      return true;
    }
    case Argument::socket_path:
#ifdef _WIN32
      // Windows' sockets of this kind cannot tell who connects; named pipes
      // are not offered in their place.
      error = name + " is not offered on Windows; drive explore mode with --commands FILE or --commands -";
      return false;
#else
      if (value.empty()) {
        error = name + " needs the path of the socket to make";
        return false;
      }
      if (value.size() > socket_path_limit)
        return refuse("a path of at most " + std::to_string(socket_path_limit) + " bytes (a Unix socket's limit)",
                      value);
      options.*std::get<std::string Options::*>(row.target) = value;
      return true;
#endif
    case Argument::period: {
      std::uint32_t period = 0;
      // The one kind that accumulates: each --key-at adds a period, in the order given and with
      // duplicates kept, where repeating another option with a value overwrites the earlier one.
      if (!parse_number(value, period)) return refuse("a period number", value);
      (options.*std::get<std::vector<std::uint32_t> Options::*>(row.target)).push_back(period);
      return true;
    }
    case Argument::period_or_time: {
      const StartTarget target = std::get<StartTarget>(row.target);
      std::uint32_t& period = options.*target.period;
      // The plain number is tried first. On "0:42.81" it leaves 0 in period and fails at the
      // colon, then parse_time writes 2997 over it. The upper bound holds for both forms.
      if (!(parse_number(value, period) || parse_time(value, period)) || period > show_last_period)
        return refuse("a period number from 0 to " + std::to_string(show_last_period) + " or a time m:ss.ss up to " +
                          period_time_text(show_last_period),
                      value);
      options.*target.given = true;
      return true;
    }
    case Argument::period_range: {
      const RangeTarget target = std::get<RangeTarget>(row.target);
      std::uint32_t& first = options.*target.first;
      std::uint32_t& last = options.*target.last;
      if (!parse_range(value, first, last)) return refuse("a range A-B of period numbers", value);
      if (first > last || last > show_last_period)
        return refuse("A <= B <= " + std::to_string(show_last_period), value);
      options.*target.given = true;
      return true;
    }
    case Argument::scale: {
      std::uint32_t scale = 0;
      // Zero is refused because check_values reads a nonzero scale as one that was given.
      if (!parse_number(value, scale) || scale < 1 || scale > 8) return refuse("a whole number from 1 to 8", value);
      options.*std::get<int Options::*>(row.target) = static_cast<int>(scale);
      return true;
    }
    case Argument::look:
      if (!find_look(value, options.*std::get<Look Options::*>(row.target)))
        return refuse("one of " + std::string(row.choices), value);
      return true;
    case Argument::renderer:
      if (!find_renderer_choice(value, options.*std::get<RendererChoice Options::*>(row.target)))
        return refuse("one of " + std::string(row.choices), value);
      return true;
    case Argument::drawing: {
      const FlagTextTarget target = std::get<FlagTextTarget>(row.target);
      options.*target.flag = true;
      // Only an attached name counts here, since parse_options never takes the next word for this
      // kind. A bare --terminal after --terminal=sixel leaves the sixel choice in place.
      if (!attached) return true;  // chosen from the terminal's answers
      if (!among(row.choices, *attached)) {
        error = name + "= needs one of " + std::string(row.choices) + ", not '" + *attached + "'";
        return false;
      }
      options.*target.text = *attached;
      return true;
    }
    case Argument::period_and_png: {
      const ShotTarget target = std::get<ShotTarget>(row.target);
      std::uint32_t& period = options.*target.period;
      if (!parse_number(value, period) || period > show_last_period)
        return refuse("a period number from 0 to " + std::to_string(show_last_period), value);
      if (!ends_with_png(second)) {
        error = name + " writes a PNG file: the name must end in .png, not '" + second + "'";
        return false;
      }
      options.*target.path = second;
      return true;
    }
    case Argument::sync: {
      const SyncTarget target = std::get<SyncTarget>(row.target);
      if (!find_sync_mode(value, options.*target.mode)) return refuse("one of " + std::string(row.choices), value);
      options.*target.given = true;
      return true;
    }
    case Argument::refresh:
      if (!among(row.choices, value)) return refuse("one of " + std::string(row.choices), value);
      // The choices are already checked, so this is true for 70 and false for desktop; a later
      // --refresh desktop therefore undoes an earlier 70.
      options.*std::get<bool Options::*>(row.target) = value != "desktop";
      return true;
    case Argument::frame_rate: {
      FrameRate rate;
      if (!parse_frame_rate(value, rate) || rate.hz() < lowest_fps || rate.hz() > highest_fps)
        return refuse("a frame rate from 24 to 70 (60, 59.94, 60000/1001, ...)", value);
      options.*std::get<FrameRate Options::*>(row.target) = rate;
      return true;
    }
  }
  return false;
}

// The options that choose the run, together: which run it is, or the one
// line that says why they cannot go together.
bool choose_run(Options& options, RunSet& run, std::string& error) {
  // An empty path means the option was not given. This holds because store refuses empty names for
  // --render and --commands, and a screenshot's name must end in .png.
  const bool render = !options.render_path.empty(), screenshot = !options.screenshot_path.empty();
  const bool explore = options.mode == Options::Mode::explore, commands = !options.commands_path.empty();
  // Names the file run for the messages below, and means something only where one of the two is
  // set; the first check rules out both.
  const char* file_run = render ? "--render" : "--screenshot";
  if (render && screenshot) {
    error = "--render and --screenshot cannot be used together";
    return false;
  }
  if (explore && (render || screenshot)) {
    error = std::string("--explore plays in a window and cannot be used with ") + file_run;
    return false;
  }
  if (commands && (render || screenshot)) {
    error = std::string("--commands runs the player and cannot be used with ") + file_run;
    return false;
  }
  if (options.terminal && (render || screenshot)) {
    error = std::string("--terminal plays the show and cannot be used with ") + file_run;
    return false;
  }
  if (options.terminal && commands && !explore) {
    error = "--commands with --terminal needs --explore";
    return false;
  }
  using Mode = Options::Mode;
  // The order decides: explore is tested before commands, so --explore with --commands is an
  // explore run that also has commands to read. The terminal has no mode of its own here and stays
  // in options.terminal.
  options.mode = render ? Mode::render : screenshot ? Mode::screenshot : explore ? Mode::explore
                 : commands ? Mode::commands : Mode::play;
  if (render) options.render_format = choose_output_format(options.render_path);
  // Finer than the mode, since a window and a terminal are separate runs. Exactly one bit is set,
  // which parse_options tests against each row's accepted set.
  run = render       ? runs::render
        : screenshot ? runs::screenshot
        : explore    ? (options.terminal ? runs::terminal_explore : runs::window_explore)
        : commands   ? runs::commands
                     : (options.terminal ? runs::terminal_play : runs::window_play);
  return true;
}

// The checks of values that depend on other options, once the run is known.
bool check_values(const Options& options, std::string& error) {
  // Cannot be checked in store, because a --key-at that shortens the run may come after --start on
  // the line. Starting on the last period itself is allowed.
  if (options.has_start && options.start_period > run_last_period(options)) {
    const std::uint32_t last = run_last_period(options);
    error = "--start " + std::to_string(options.start_period) + " is past the run's last period, " +
            std::to_string(last) + (last < show_last_period ? " (a --key-at key ends it there)" : "");
    return false;
  }
  const bool render = options.mode == Options::Mode::render;
  if (options.scale != 0 && render && options.render_format == OutputFormat::raw) {
    error = "--scale does not apply to the raw stream, which is always 320x200";
    return false;
  }
  // Needs no test for a render: --fps is accepted in that run only, and parse_options has refused
  // it elsewhere before calling this.
  if (options.fps.given() && options.render_format == OutputFormat::raw) {
    error = "--fps does not apply to the raw stream, which is one record per display period, 70 a second; render "
            "to a .mkv, .mp4 or NAME%05d.png for another rate";
    return false;
  }
  if (render && options.sync == SyncMode::free) {
    error = "--sync free is for the window, where it presents each period when it is due; a render has no display "
            "to wait for: use even or blend";
    return false;
  }
  // Explore mode is left out because its window can go fullscreen later, and the option applies
  // then.
  if (options.refresh_multiple && options.mode == Options::Mode::play && !options.fullscreen) {
    error = "--refresh 70 switches the display's mode in fullscreen only: add --fullscreen";
    return false;
  }
  return true;
}

}  // namespace

bool parse_options(int argc, const char* const* argv, Options& options, std::string& error) {
  // Starts from defaults, so nothing from an earlier parse into the same object remains. The
  // arguments are copied before any is read and are there even when parsing fails.
  options = Options{};
  for (int i = 0; i < argc; ++i) options.arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  // The rows wait here because the run is unknown until the last word: in "--scale 2 --render
  // a.mkv" the scale comes first.
  std::vector<const OptionRow*> given;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // --name=value gives an option its one value in the same word.
    std::optional<std::string> attached;
    std::string name = arg;
    // Splits at the first '=' only, so --render=a=b.mkv names the file a=b.mkv. Words with a
    // single dash are not split.
    if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
      name = arg.substr(0, equals);
      attached = arg.substr(equals + 1);
    }
    const OptionRow* row = find_option_row(name);
    if (row == nullptr) {
      error = "unknown option '" + arg + "'";
      return false;
    }
    std::string value, second;
    // Moves the loop's own index on, so the word taken is not read again as an option. It is taken
    // whatever it looks like: "--start --stats" offers "--stats" as the start and is refused.
    const auto next = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (row->reads == Argument::none && attached) {
      error = name + " takes no value, not '" + *attached + "'";
      return false;
    }
    if (row->reads == Argument::period_and_png) {
      // An attached value supplies the period only; the file name is always the next word, as in
      // --screenshot=100 a.png.
      const bool has_period = attached ? (value = *attached, true) : next(value);
      if (!has_period || !next(second)) {
        error = name + " needs a period number and a file name";
        return false;
      }
    } else if (row->reads != Argument::none && row->reads != Argument::drawing) {
      if (attached) {
        value = *attached;
      } else if (!next(value)) {
        error = "option " + name + " needs a value";
        return false;
      }
    }
    if (!store(*row, attached, value, second, options, error)) return false;
    // --help and --version answer at once, whatever else the line holds.
    if (options.mode == Options::Mode::help || options.mode == Options::Mode::version) return true;
    given.push_back(row);
  }
  RunSet run = 0;
  if (!choose_run(options, run, error)) return false;
  // Reports the first option, in the order of the line, that the run does not accept. "--look crt
  // --render a.mkv" gives "--look needs a window: it does nothing with --render". In plain window
  // play the second half is dropped.
  for (const OptionRow* row : given) {
    if ((row->accepted & run) != 0) continue;
    error = std::string(row->name) + " needs " + runs_phrase(row->accepted) +
            (run == runs::window_play ? "" : ": it does nothing with " + run_phrase(run));
    return false;
  }
  return check_values(options, error);
}

}  // namespace retrace
