#pragma once
// The command line of the retrace program read into Options, by the option
// table (run/option_table.h): the program parses it, and each module parses
// the same arguments again from the request it is handed.

#include <string>

#include "run/options.h"

namespace retrace {

// Parses argv (argv[0] is the program) and keeps the arguments in
// options.arguments. An option is refused where it does nothing. On a bad
// option or value returns false and sets `error` to a one-line message.
bool parse_options(int argc, const char* const* argv, Options& options, std::string& error);

}  // namespace retrace
