#pragma once
// The command line of the retrace program. The show takes no input; these
// options belong to the port: where the pictures go and which keys are pressed.

#include <cstdint>
#include <string>
#include <vector>

namespace retrace {

struct Options {
  enum class Mode { play, render, help, version } mode = Mode::play;
  std::string render_path;               // --render FILE ("-": standard output)
  std::vector<std::uint32_t> key_periods;  // --key-at N, repeatable
  bool fullscreen = false;
};

// Parses argv. On a bad option or value returns false and sets `error` to a
// one-line message.
bool parse_options(int argc, const char* const* argv, Options& options, std::string& error);

// The usage text printed by --help and after a bad option.
const char* usage_text();

}  // namespace retrace
