/*
 * Reads argv from left to right into an Options that is reset first, and holds the usage text.
 * Options that take a value pull the next argument through one lambda, which also moves the loop
 * index. The first bad option or value ends the parse with an error, while --help and --version
 * end it with success, so arguments after them are not checked.
 */
#include "app/options.h"

#include <charconv>
#include <cstring>

namespace retrace {

const char* usage_text() {
  return "usage: retrace [options]\n"
         "  (no options)       play the show in a window\n"
         "  --render FILE      play headless and write every display period to FILE\n"
         "                     as raw pal8 records (320x200, 70 per second); - is stdout\n"
         "  --key-at N         press a key at the start of display period N (repeatable)\n"
         "  --fullscreen       play in a fullscreen window\n"
         "  --help             show this help\n"
         "  --version          show the version\n";
}

namespace {

bool parse_period(const char* text, std::uint32_t& value) {
  const char* end = text + std::strlen(text);
  const auto result = std::from_chars(text, end, value);
  // from_chars stops at the first character it cannot use: "12x" yields 12 but leaves ptr short of
  // end, so it is refused. 4294967296 does not fit 32 bits and fails through ec.
  return result.ec == std::errc{} && result.ptr == end && end != text;
}

}  // namespace

bool parse_options(int argc, const char* const* argv, Options& options, std::string& error) {
  options = Options{};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char*& out) {
      if (i + 1 >= argc) {
        error = "option " + arg + " needs a value";
        return false;
      }
      // Moving i past the value keeps the loop from reading it as an option. The value is taken as
      // it stands, even if it begins with dashes.
      out = argv[++i];
      return true;
    };
    const char* v = nullptr;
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
      options.mode = Options::Mode::render;
      options.render_path = v;
    } else if (arg == "--key-at") {
      if (!value(v)) return false;
      std::uint32_t period = 0;
      if (!parse_period(v, period)) {
        error = std::string("--key-at needs a period number, not '") + v + "'";
        return false;
      }
      options.key_periods.push_back(period);
    } else if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  return true;
}

}  // namespace retrace
