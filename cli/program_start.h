#pragma once
// What the program does first, which differs between systems: the command
// line as UTF-8 (Windows hands main() its code page's text, which cannot
// hold every file name) and a console that shows UTF-8 and the progress
// line's terminal sequences.

#include <string>
#include <vector>

namespace retrace {

std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace retrace
