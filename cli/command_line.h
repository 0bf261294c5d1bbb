#pragma once
// The command line of the retrace program, read into Options.

#include <string>

#include "run/options.h"

namespace retrace {

// Parses argv. On a bad option or value returns false and sets `error` to a
// one-line message.
bool parse_options(int argc, const char* const* argv, Options& options, std::string& error);

// The usage text printed by --help and after a bad option.
const char* usage_text();

}  // namespace retrace
