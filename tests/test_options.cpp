/*
 * Checks how command lines turn into Options, or into one-line error messages, and how an output
 * file's name decides its format. Nearly all tests go through the parse helper, which builds an
 * argv from a list of words and hands it to parse_options; the first two tests call the output
 * format functions directly, and the last one reads the usage text. Accepted lines are checked
 * field by field, while refused lines are held in tables with a fragment the message must contain.
 * Several tests parse many lines into one Options object, so they also require that a parse leaves
 * nothing behind from the line before it.
 */
#include <gtest/gtest.h>
#include <sys/un.h>

#include <string>
#include <vector>

#include "run/option_parser.h"
#include "run/option_texts.h"
#include "run/output_format.h"
#include "run/options.h"

namespace retrace {
namespace {

// Takes the words by value so that the program name can be put in front as argv[0], which the
// callers leave out. The pointers in argv point into this local copy and die with it on return, so
// whatever Options keeps must be its own copy. No null pointer follows the last entry; the count
// passed along is what ends the list.
bool parse(std::vector<std::string> args, Options& options, std::string& error) {
  args.insert(args.begin(), "retrace");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return parse_options(static_cast<int>(argv.size()), argv.data(), options, error);
}

// Each row pairs a name with the format it must give. Rows that expect unknown matter as much as
// the others, since that value is what leads to a refused --render.
TEST(OutputFormat, ChosenFromTheName) {
  struct Case {
    const char* name;
    OutputFormat format;
  };
  // Endings are compared without regard to case, and only the last one counts: show.mkv.tmp is
  // unknown although it contains .mkv, and a bare mkv has no ending at all. A PNG name needs
  // exactly one decimal number field, with an optional width. In 100%%-%04d.png the doubled
  // percent sign is literal text, so one field remains and the name is accepted, while f%0d.png
  // has a zero flag without a width and is refused.
  const Case cases[] = {
      {"-", OutputFormat::raw},
      {"show.pal8", OutputFormat::raw},
      {"dir/SHOW.PAL8", OutputFormat::raw},
      {"/dev/full", OutputFormat::raw},  // a device: the stream
      {"show.mkv", OutputFormat::mkv},
      {"show.MKV", OutputFormat::mkv},
      {"show.mp4", OutputFormat::mp4},
      {"frames/f%05d.png", OutputFormat::png_sequence},
      {"f%d.png", OutputFormat::png_sequence},
      {"f%3d.PNG", OutputFormat::png_sequence},
      {"100%%-%04d.png", OutputFormat::png_sequence},
      {"f.png", OutputFormat::unknown},         // no number field
      {"f%05d%05d.png", OutputFormat::unknown},  // two
      {"f%s.png", OutputFormat::unknown},
      {"f%0d.png", OutputFormat::unknown},
      {"f%05x.png", OutputFormat::unknown},
      {"f%05d.jpg", OutputFormat::unknown},
      {"show.avi", OutputFormat::unknown},
      {"show", OutputFormat::unknown},
      {"mkv", OutputFormat::unknown},
      {"show.mkv.tmp", OutputFormat::unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_output_format(c.name), c.format) << c.name;
}

// Parses the pattern first and then fills in a number, because sequence_file_name works on the
// parsed SequencePattern and not on the text.
TEST(OutputFormat, SequenceNamesCarryTheNumber) {
  struct Case {
    const char* pattern;
    std::uint32_t number;
    const char* name;
  };
  // The width is a minimum, as in printf: 42 in %05d is padded to 00042, but 123456 has six digits
  // and keeps them all. Without the leading zero the padding is spaces, so 7 in %3d gives two
  // spaces and a 7. A doubled percent sign comes out as one, also in the directory part.
  const Case cases[] = {
      {"f%05d.png", 42, "f00042.png"},     {"f%05d.png", 123456, "f123456.png"},
      {"f%d.png", 0, "f0.png"},            {"f%3d.png", 7, "f  7.png"},
      {"100%%/%04d.png", 5955, "100%/5955.png"},
  };
  for (const Case& c : cases) {
    SequencePattern pattern;
    // ASSERT stops the test here if the pattern is refused, since the name below would otherwise
    // be made from a pattern that was never filled in.
    ASSERT_TRUE(parse_sequence_pattern(c.pattern, pattern)) << c.pattern;
    EXPECT_EQ(sequence_file_name(pattern, c.number), c.name) << c.pattern;
  }
}

// The message must repeat the name that was given and also list the endings that would work, so a
// user can correct the command without opening the help.
TEST(Options, ErrorForAnUnknownFormatListsTheFormats) {
  Options options;
  std::string error;
  ASSERT_FALSE(parse({"--render", "show.avi"}, options, error));
  for (const char* listed : {"show.avi", ".pal8", ".mkv", ".mp4", "%05d.png"}) {
    EXPECT_NE(error.find(listed), std::string::npos) << listed << " in: " << error;
  }
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
}

// One Options object serves all the parses below, so the checks for default values only hold if
// parse_options resets every field they read. ASSERT is used for the parse itself because the
// fields mean nothing after a failure.
TEST(Options, GoodCommandLines) {
  Options o;
  std::string error;
  ASSERT_TRUE(parse({}, o, error)) << error;
  EXPECT_EQ(o.mode, Options::Mode::play);

  ASSERT_TRUE(parse({"--render", "a.mkv", "--periods", "10-20", "--scale", "3", "--quiet", "--key-at", "99"}, o,
                    error))
      << error;
  EXPECT_EQ(o.mode, Options::Mode::render);
  EXPECT_EQ(o.render_path, "a.mkv");
  EXPECT_EQ(o.render_format, OutputFormat::mkv);
  EXPECT_TRUE(o.has_period_range);
  EXPECT_EQ(o.first_period, 10u);
  EXPECT_EQ(o.last_period, 20u);
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.quiet);
  // The braces make a vector with the single element 99; parentheses would make 99 zeros.
  EXPECT_EQ(o.key_periods, std::vector<std::uint32_t>{99});

  // The previous line set a period range and a scale of 3. Seeing no range and a scale of 0 here
  // shows that both went back to their defaults, with 0 standing for no scale given.
  ASSERT_TRUE(parse({"--render", "-"}, o, error)) << error;
  EXPECT_EQ(o.render_format, OutputFormat::raw);
  EXPECT_FALSE(o.has_period_range);
  EXPECT_EQ(o.first_period, 0u);
  EXPECT_EQ(o.last_period, 5955u);  // the whole show
  EXPECT_EQ(o.scale, 0);

  // --periods comes before the --render it depends on, so that dependency can only be judged once
  // the whole line has been read. Both ends of a range are included, which makes 5955-5955 a valid
  // range of one period, the last of the show.
  ASSERT_TRUE(parse({"--periods", "5955-5955", "--render", "x.pal8"}, o, error)) << error;
  EXPECT_EQ(o.first_period, 5955u);

  ASSERT_TRUE(parse({"--screenshot", "2735", "docs/warp.png", "--scale", "4"}, o, error)) << error;
  EXPECT_EQ(o.mode, Options::Mode::screenshot);
  EXPECT_EQ(o.screenshot_period, 2735u);
  EXPECT_EQ(o.screenshot_path, "docs/warp.png");
  EXPECT_EQ(o.scale, 4);

  // Period 0 is the lowest one allowed, and the .png ending is accepted in capitals too.
  ASSERT_TRUE(parse({"--screenshot", "0", "A.PNG"}, o, error)) << error;
  EXPECT_EQ(o.screenshot_period, 0u);

  ASSERT_TRUE(parse({"--start", "3000", "--explore", "--fullscreen", "--stats"}, o, error)) << error;
  EXPECT_EQ(o.mode, Options::Mode::explore);
  EXPECT_TRUE(o.has_start);
  EXPECT_EQ(o.start_period, 3000u);
  EXPECT_TRUE(o.fullscreen);

  // A time as the info box shows it: the first period that shows it.
  const std::pair<const char*, std::uint32_t> times[] = {
      {"0:42.81", 2997}, {"0:00", 0}, {"0:01.00", 70}, {"1:00", 4200}, {"1:25.07", 5955}, {"0:00.5", 35}};
  // A time becomes a period at 70 per second, rounded up. 0:42.81 is 42.81 * 70 = 2996.7, so
  // period 2997; period 2996 would still show 42.80. 1:25.07 is 85.07 * 70 = 5954.9, which gives
  // 5955, the last period. A single decimal is tenths: 0:00.5 is 35.
  for (const auto& [time, period] : times) {
    ASSERT_TRUE(parse({"--explore", "--start", time}, o, error)) << time << ": " << error;
    EXPECT_EQ(o.start_period, period) << time;
  }
  // --commands alone selects the commands mode, but next to --explore it only supplies the source
  // of the commands and the mode stays explore, as the second parse shows.
  ASSERT_TRUE(parse({"--commands", "tour.commands", "--start", "2997"}, o, error)) << error;
  EXPECT_EQ(o.mode, Options::Mode::commands);
  EXPECT_EQ(o.commands_path, "tour.commands");
  ASSERT_TRUE(parse({"--explore", "--commands", "-"}, o, error)) << error;
  EXPECT_EQ(o.mode, Options::Mode::explore);
  EXPECT_EQ(o.commands_path, "-");

  // A key at period 100 makes 2436 the run's last period instead of 5955. Starting exactly there
  // is still accepted; the table of bad command lines has a start of 3000 refused for the same
  // key.
  ASSERT_TRUE(parse({"--key-at", "100", "--explore", "--start", "2436"}, o, error)) << error;
  EXPECT_EQ(run_last_period(o), 2436u);
  ASSERT_TRUE(parse({"--explore"}, o, error)) << error;
  EXPECT_FALSE(o.has_start);

  ASSERT_TRUE(parse({"--terminal"}, o, error)) << error;
  EXPECT_EQ(o.mode, Options::Mode::play);
  EXPECT_TRUE(o.terminal);
  EXPECT_EQ(o.terminal_drawing, "") << "chosen from the terminal's replies";
  for (const char* how : {"blocks", "sixel", "kitty"}) {
    // The drawing method is attached with an equals sign because --terminal is also valid without
    // a value, so a following word could not be told apart from the next option.
    ASSERT_TRUE(parse({std::string("--terminal=") + how, "--keep-open", "--key-at", "2437"}, o, error)) << error;
    EXPECT_EQ(o.terminal_drawing, how);
    EXPECT_TRUE(o.keep_open);
  }
  // --terminal does not set a mode of its own: it goes with play or explore and is recorded in a
  // separate flag.
  ASSERT_TRUE(parse({"--terminal", "--explore", "--start", "2700", "--commands", "-"}, o, error)) << error;
  EXPECT_EQ(o.mode, Options::Mode::explore);
  EXPECT_TRUE(o.terminal);
  EXPECT_EQ(o.start_period, 2700u);

  ASSERT_TRUE(parse({}, o, error)) << error;
  EXPECT_FALSE(o.terminal);
  EXPECT_EQ(o.look, Look::sharp) << "the default look";
  EXPECT_FALSE(o.integer_scale);
  ASSERT_TRUE(parse({"--look", "crt", "--integer-scale", "--fullscreen"}, o, error)) << error;
  EXPECT_EQ(o.look, Look::crt);
  EXPECT_TRUE(o.integer_scale);
  ASSERT_TRUE(parse({"--look", "pixels", "--look", "sharp"}, o, error)) << error;
  EXPECT_EQ(o.look, Look::sharp) << "the last one given";

  ASSERT_TRUE(parse({}, o, error)) << error;
  EXPECT_EQ(o.renderer, RendererChoice::automatic) << "OpenGL only where it is in hardware, by default";
  // Each pair deduces its first type as a const char pointer, whatever the length of the literal,
  // so the braced list has one element type and can be looped over.
  for (const auto& [name, choice] : {std::pair{"gl", RendererChoice::gl}, std::pair{"cpu", RendererChoice::cpu},
                                     std::pair{"auto", RendererChoice::automatic}}) {
    ASSERT_TRUE(parse({"--renderer", name, "--fullscreen"}, o, error)) << error;
    EXPECT_EQ(o.renderer, choice) << name;
  }
}

TEST(Options, TheSyncTheRefreshAndAVideosFrameRate) {
  Options o;
  std::string error;
  ASSERT_TRUE(parse({}, o, error)) << error;
  EXPECT_EQ(o.sync, SyncMode::even) << "the default";
  EXPECT_FALSE(o.refresh_multiple) << "the desktop's own mode";
  EXPECT_FALSE(o.fps.given()) << "one frame per period";
  // Each sync mode is tried in plain play and in explore mode, since both runs have a window and
  // must take the same three values.
  for (const auto& [name, mode] : {std::pair{"even", SyncMode::even}, std::pair{"blend", SyncMode::blend},
                                   std::pair{"free", SyncMode::free}}) {
    ASSERT_TRUE(parse({"--sync", name}, o, error)) << error;
    EXPECT_EQ(o.sync, mode) << name;
    ASSERT_TRUE(parse({"--explore", "--sync", name}, o, error)) << error;
    EXPECT_EQ(o.sync, mode) << name;
  }
  // The value 70 sets the flag and desktop clears it. Outside explore mode it has to come with
  // --fullscreen; explore mode takes it alone because fullscreen can be switched on during the
  // run.
  ASSERT_TRUE(parse({"--fullscreen", "--refresh", "70"}, o, error)) << error;
  EXPECT_TRUE(o.refresh_multiple);
  ASSERT_TRUE(parse({"--explore", "--refresh", "70"}, o, error)) << error;  // fullscreen later, with f
  EXPECT_TRUE(o.refresh_multiple);
  ASSERT_TRUE(parse({"--refresh", "desktop"}, o, error)) << error;
  EXPECT_FALSE(o.refresh_multiple);

  // Rates as fractions: a decimal that is a whole rate slowed by 1000/1001
  // is that fraction, as television's are.
  struct Rate {
    const char* text;
    std::uint32_t num, den;
  };
  // The fraction is expected in lowest terms, since num and den are compared as they stand: 62.5
  // becomes 125/2 and 120/2 becomes 60/1. 60 * 1000 / 1001 is 59.94006, which is 59.94 to two
  // decimals, so that text gives 60000/1001 and not 2997/50.
  const Rate rates[] = {{"60", 60, 1},        {"50", 50, 1},       {"24", 24, 1},          {"70", 70, 1},
                        {"59.94", 60000, 1001}, {"29.97", 30000, 1001}, {"60000/1001", 60000, 1001},
                        {"25.0", 25, 1},      {"62.5", 125, 2},    {"120/2", 60, 1}};
  for (const Rate& r : rates) {
    ASSERT_TRUE(parse({"--render", "a.mp4", "--fps", r.text, "--sync", "blend"}, o, error)) << r.text << ": " << error;
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(o.fps, (FrameRate{r.num, r.den})) << r.text << ": " << o.fps.num << "/" << o.fps.den;
  }
}

TEST(Options, BadCommandLinesSayWhatIsWrongInOneLine) {
  struct Case {
    std::vector<std::string> args;
    const char* says;  // part of the message
  };
  // Many rows sit just outside a limit: period 5956 where 5955 is the last, scales 0 and 9 around
  // 1 to 8, rates 23.976 and 71 around 24 to 70. The time 1:25.10 is 85.10 * 70 = 5957 and so past
  // the end. Others break the form of a value: seconds stop at 59, need two digits and take at
  // most two decimals. Values of named choices are matched with their case, so CRT and GL are
  // refused although file endings are not so strict.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--render"}, "needs a value"},
      {{"--render", ""}, "needs a file name"},
      {{"--render", "x.gif"}, "x.gif"},
      {{"--render", "frame.png"}, "number field"},
      {{"--screenshot"}, "period number and a file name"},
      {{"--screenshot", "5"}, "period number and a file name"},
      {{"--screenshot", "x", "a.png"}, "not 'x'"},
      {{"--screenshot", "5956", "a.png"}, "0 to 5955"},
      {{"--screenshot", "-1", "a.png"}, "not '-1'"},
      {{"--screenshot", "5", "a.jpg"}, "must end in .png"},
      {{"--render", "a.mkv", "--screenshot", "5", "a.png"}, "cannot be used together"},
      {{"--periods", "1-2"}, "--periods needs --render"},
      {{"--render", "a.mkv", "--periods", "12"}, "range A-B"},
      {{"--render", "a.mkv", "--periods", "1-"}, "range A-B"},
      {{"--render", "a.mkv", "--periods", "-3"}, "range A-B"},
      {{"--render", "a.mkv", "--periods", "a-b"}, "range A-B"},
      {{"--render", "a.mkv", "--periods", "1-2-3"}, "range A-B"},
      {{"--render", "a.mkv", "--periods", "20-10"}, "A <= B"},
      {{"--render", "a.mkv", "--periods", "0-5956"}, "5955"},
      {{"--render", "a.mkv", "--scale", "0"}, "1 to 8"},
      {{"--render", "a.mkv", "--scale", "9"}, "1 to 8"},
      {{"--render", "a.mkv", "--scale", "2x"}, "1 to 8"},
      {{"--scale", "2"}, "needs --render or --screenshot"},
      {{"--render", "a.pal8", "--scale", "2"}, "raw stream"},
      {{"--key-at", "soon"}, "period number"},
      {{"--start", "5"}, "--start needs --explore"},
      {{"--explore", "--start"}, "needs a value"},
      {{"--explore", "--start", "x"}, "not 'x'"},
      {{"--explore", "--start", "-1"}, "not '-1'"},
      {{"--explore", "--start", "5956"}, "0 to 5955"},
      {{"--explore", "--start", "1:25.10"}, "up to 1:25.07"},
      {{"--explore", "--start", "0:60"}, "not '0:60'"},
      {{"--explore", "--start", "0:5"}, "not '0:5'"},
      {{"--explore", "--start", "0:05.123"}, "not '0:05.123'"},
      {{"--commands", "a", "--render", "b.mkv"}, "cannot be used with --render"},
      {{"--commands", ""}, "needs a file name"},
      {{"--explore", "--key-at", "100", "--start", "3000"}, "past the run's last period, 2436"},
      {{"--explore", "--render", "a.mkv"}, "cannot be used with --render"},
      {{"--screenshot", "5", "a.png", "--explore"}, "cannot be used with --screenshot"},
      {{"--explore", "--periods", "1-2"}, "--periods needs --render"},
      {{"--explore", "--scale", "2"}, "needs --render or --screenshot"},
      {{"--terminal=bogus"}, "one of blocks, sixel, kitty, not 'bogus'"},
      {{"--terminal="}, "one of blocks, sixel, kitty, not ''"},
      {{"--terminal", "--render", "a.mkv"}, "--terminal plays the show and cannot be used with --render"},
      {{"--screenshot", "5", "a.png", "--terminal"}, "cannot be used with --screenshot"},
      {{"--terminal", "--commands", "a"}, "--commands with --terminal needs --explore"},
      {{"--keep-open"}, "--keep-open needs --terminal"},
      {{"--look"}, "needs a value"},
      {{"--look", "bogus"}, "--look needs one of sharp, pixels, crt, not 'bogus'"},
      {{"--look", "CRT"}, "not 'CRT'"},
      {{"--renderer"}, "needs a value"},
      {{"--renderer", "vulkan"}, "--renderer needs one of auto, gl, cpu, not 'vulkan'"},
      {{"--renderer", "GL"}, "not 'GL'"},
      {{"--sync", "smooth"}, "--sync needs one of even, blend, free, not 'smooth'"},
      {{"--refresh", "60", "--fullscreen"}, "--refresh needs one of 70, desktop, not '60'"},
      {{"--refresh", "70"}, "in fullscreen only: add --fullscreen"},
      {{"--render", "a.mkv", "--sync", "free"}, "--sync free is for the window"},
      {{"--render", "a.mkv", "--fps", "23.9"}, "a frame rate from 24 to 70"},
      {{"--render", "a.mkv", "--fps", "23.976"}, "not '23.976'"},
      {{"--render", "a.mkv", "--fps", "71"}, "not '71'"},
      {{"--render", "a.mkv", "--fps", "0"}, "not '0'"},
      {{"--render", "a.mkv", "--fps", "60/0"}, "not '60/0'"},
      {{"--render", "a.mkv", "--fps", "sixty"}, "not 'sixty'"},
      {{"--render", "a.mkv", "--fps", "60.0001"}, "not '60.0001'"},
      {{"--render", "a.pal8", "--fps", "60"}, "--fps does not apply to the raw stream"},
      {{"--render", "-", "--fps", "60"}, "--fps does not apply to the raw stream"},
  };
  // Options and error are new for each row, so a message left from an earlier row cannot satisfy
  // this one. EXPECT rather than ASSERT lets the remaining rows run after a failure.
  for (const Case& c : cases) {
    Options options;
    std::string error;
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_FALSE(parse(c.args, options, error)) << joined;
    EXPECT_NE(error.find(c.says), std::string::npos) << joined << "-> " << error;
    // The single line is checked for each row here, whichever check in the parser refused it.
    EXPECT_EQ(error.find('\n'), std::string::npos) << joined << "-> " << error;
  }
}

// Each option is taken only in the runs where it does something; elsewhere
// the message says where it applies and what it would do nothing with.
TEST(Options, AnOptionIsRefusedWhereItDoesNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* says;  // null: accepted
  };
  // Accepted rows stand beside the refused ones so that a rule made too strict fails as well as
  // one made too loose. The message names the run as the user chose it, with both options for
  // --terminal --explore, and uses an option's long name even if the alias was typed: -q is
  // reported as --quiet.
  const Case cases[] = {
      // The window's own options, given to a run with no window.
      {{"--render", "a.mkv", "--renderer", "gl"}, "--renderer needs a window: it does nothing with --render"},
      {{"--render", "a.mkv", "--look", "crt"}, "--look needs a window: it does nothing with --render"},
      {{"--screenshot", "5", "a.png", "--look", "pixels"}, "--look needs a window: it does nothing with --screenshot"},
      {{"--screenshot", "5", "a.png", "--integer-scale"}, "--integer-scale needs a window"},
      {{"--render", "a.mkv", "--fullscreen"}, "--fullscreen needs a window: it does nothing with --render"},
      {{"--terminal", "--fullscreen"}, "--fullscreen needs a window: it does nothing with --terminal"},
      {{"--terminal", "--explore", "--look", "crt"}, "it does nothing with --terminal --explore"},
      {{"--commands", "a", "--renderer", "cpu"}, "--renderer needs a window: it does nothing with --commands"},
      {{"--look", "crt"}, nullptr},
      {{"--explore", "--renderer", "cpu", "--integer-scale", "--fullscreen", "--look", "pixels"}, nullptr},
      // The terminal's.
      {{"--terminal", "--explore", "--keep-open"}, "--keep-open needs --terminal (not --explore)"},
      {{"--terminal", "--keep-open"}, nullptr},
      // The files'.
      {{"--explore", "--quiet"}, "--quiet needs --render or --screenshot: it does nothing with --explore"},
      {{"-q", "--terminal"}, "--quiet needs --render or --screenshot"},
      {{"--quiet", "--screenshot", "3", "a.png"}, nullptr},
      {{"--stats", "--screenshot", "3", "a.png"}, nullptr},
      // The player's socket: explore mode in the window or the terminal,
      // and commands headless.
      {{"--ipc", "s"}, "--ipc needs --explore or --commands"},
      {{"--terminal", "--ipc", "s"}, "--ipc needs --explore or --commands: it does nothing with --terminal"},
      {{"--render", "a.pal8", "--ipc", "s"}, "it does nothing with --render"},
      {{"--explore", "--ipc", "s"}, nullptr},
      {{"--terminal", "--explore", "--ipc", "s"}, nullptr},
      {{"--commands", "a", "--ipc", "s"}, nullptr},
      // How the periods meet a display's refreshes: the window's and the
      // renders'; the refresh, the window's; the frame rate, the renders'.
      {{"--terminal", "--sync", "blend"}, "--sync needs a window or --render: it does nothing with --terminal"},
      {{"--screenshot", "3", "a.png", "--sync", "blend"}, "it does nothing with --screenshot"},
      {{"--render", "a.mkv", "--refresh", "70"}, "--refresh needs a window: it does nothing with --render"},
      {{"--fps", "60"}, "--fps needs --render"},
      {{"--explore", "--fps", "60"}, "--fps needs --render: it does nothing with --explore"},
      {{"--render", "a.mkv", "--sync", "blend"}, nullptr},
      {{"--explore", "--sync", "free", "--refresh", "70"}, nullptr},
      // Options every run takes.
      {{"--key-at", "9", "--render", "a.pal8"}, nullptr},
      {{"--key-at", "9", "--commands", "a"}, nullptr},
  };
  for (const Case& c : cases) {
    Options options;
    std::string error, joined;
    for (const std::string& a : c.args) joined += a + " ";
    // A row without a message has to parse. The continue is needed because the checks below search
    // for says, and a null pointer must not reach find.
    if (c.says == nullptr) {
      EXPECT_TRUE(parse(c.args, options, error)) << joined << "-> " << error;
      continue;
    }
    EXPECT_FALSE(parse(c.args, options, error)) << joined;
    EXPECT_NE(error.find(c.says), std::string::npos) << joined << "-> " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << joined << "-> " << error;
  }
}

TEST(Options, TheSocketOfTheCommandsAndItsPath) {
  Options o;
  std::string error;
  ASSERT_TRUE(parse({"--explore", "--ipc", "/run/user/1000/retrace.sock"}, o, error)) << error;
  EXPECT_EQ(o.ipc_path, "/run/user/1000/retrace.sock");
  ASSERT_TRUE(parse({"--explore"}, o, error)) << error;
  EXPECT_EQ(o.ipc_path, "") << "no socket unless asked for";

  // A Unix socket's address holds at most sizeof(sun_path) - 1 bytes of path.
  const std::size_t limit = sizeof(sockaddr_un{}.sun_path) - 1;
  // The limit leaves one byte of sun_path for the terminating null. A path of exactly that length
  // must pass and one byte more must fail, which pins the comparison from both sides; taking the
  // size from the platform's own structure keeps the test right where that array has another
  // length.
  ASSERT_TRUE(parse({"--commands", "-", "--ipc", std::string(limit, 's')}, o, error)) << error;
  EXPECT_EQ(o.ipc_path.size(), limit);
  EXPECT_FALSE(parse({"--commands", "-", "--ipc", std::string(limit + 1, 's')}, o, error));
  EXPECT_NE(error.find("at most " + std::to_string(limit) + " bytes"), std::string::npos) << error;
  // An empty path and a missing one are different errors: the first has a value that names
  // nothing, the second runs out of words.
  EXPECT_FALSE(parse({"--explore", "--ipc", ""}, o, error));
  EXPECT_NE(error.find("--ipc needs the path"), std::string::npos) << error;
  EXPECT_FALSE(parse({"--explore", "--ipc"}, o, error));
  EXPECT_EQ(error, "option --ipc needs a value");
}

// Both ways of giving a value may be mixed in one line. --key-at adds to a list each time it
// appears, so 70 and 140 are both kept, unlike --look, where the last one given wins.
TEST(Options, AValueMayComeAfterAnEqualsSign) {
  Options o;
  std::string error;
  ASSERT_TRUE(parse({"--look=crt", "--renderer=cpu", "--key-at=70", "--key-at", "140"}, o, error)) << error;
  EXPECT_EQ(o.look, Look::crt);
  EXPECT_EQ(o.renderer, RendererChoice::cpu);
  EXPECT_EQ(o.key_periods, (std::vector<std::uint32_t>{70, 140}));
  ASSERT_TRUE(parse({"--render=-", "--periods=3-4"}, o, error)) << error;
  EXPECT_EQ(o.render_path, "-");
  EXPECT_EQ(o.first_period, 3u);
  // For an option with two values the equals sign carries the first, and the second is still taken
  // from the next word.
  ASSERT_TRUE(parse({"--screenshot=5", "a.png", "--scale=2"}, o, error)) << error;
  EXPECT_EQ(o.screenshot_period, 5u);
  EXPECT_EQ(o.scale, 2);
  ASSERT_TRUE(parse({"--explore", "--start=0:01", "--commands=a=b.commands"}, o, error)) << error;
  EXPECT_EQ(o.start_period, 70u);
  EXPECT_EQ(o.commands_path, "a=b.commands") << "only the first '=' parts name and value";

  // An option that takes no value refuses one instead of ignoring it. --look= does count as having
  // a value, an empty one, so it fails as a wrong choice and not as a missing value. For an
  // unknown option the message quotes the whole word, including the part after the equals sign.
  EXPECT_FALSE(parse({"--fullscreen=yes"}, o, error));
  EXPECT_EQ(error, "--fullscreen takes no value, not 'yes'");
  EXPECT_FALSE(parse({"--look="}, o, error));
  EXPECT_NE(error.find("not ''"), std::string::npos) << error;
  EXPECT_FALSE(parse({"--bogus=1"}, o, error));
  EXPECT_EQ(error, "unknown option '--bogus=1'");
}

TEST(Options, KeepTheCommandLineTheyCameFrom) {
  // The modules are handed these and parse them again.
  Options o;
  std::string error;
  ASSERT_TRUE(parse({"--explore", "--ipc", "s", "--look=crt"}, o, error)) << error;
  // The words are kept as they were typed, program name first: --look=crt stays one word and is
  // not split into name and value, so parsing the list again gives the same result.
  EXPECT_EQ(o.arguments, (std::vector<std::string>{"retrace", "--explore", "--ipc", "s", "--look=crt"}));
  ASSERT_TRUE(parse({}, o, error)) << error;
  EXPECT_EQ(o.arguments, std::vector<std::string>{"retrace"});
}

// Looks for the names of options and also for the values of --look and --renderer, wherever they
// stand in the text, so the layout of the help can change without touching this test.
TEST(Options, UsageNamesEveryOption) {
  const std::string usage = usage_text();
  for (const char* option : {"--render", "--periods", "--scale", "--screenshot", "--quiet", "--key-at",
                             "--fullscreen", "--explore", "--start", "--look", "sharp", "pixels", "crt",
                             "--integer-scale", "--renderer", "auto", "gl", "cpu", "--ipc", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace retrace
