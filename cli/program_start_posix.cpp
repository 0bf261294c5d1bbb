/*
 * Copies argv into owned strings, in order, with bytes unchanged.
 */
#include "cli/program_start.h"

namespace retrace {

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace retrace
