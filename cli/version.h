#pragma once
// The program's version, from the repository at build time (cmake/version.cmake):
// `retrace --version` prints it, and the package carries the same string.

namespace retrace {

extern const char program_version[];

}  // namespace retrace
