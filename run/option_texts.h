#pragma once
// The texts made from the option table (run/option_table.h): --help, the
// manual page's synopsis and option list (roff), and the bash completion.
// The program prints the first; the build writes the others
// (run/option_texts_maker.cpp) into the manual page and the completion file.

#include <string>

namespace retrace {

// The usage text printed by --help and after a bad option.
const std::string& usage_text();
// What follows a bad command line's one-line error: where the options are
// (the whole help would push the error off the screen).
inline constexpr const char* usage_hint = "Try 'retrace --help' for the options.\n";

// The manual page's synopsis: one form of the command line for each run.
std::string manual_synopsis();

// The manual page's option list: a tagged paragraph for each option.
std::string manual_options();

// A bash completion script for retrace.
std::string bash_completion();

}  // namespace retrace
