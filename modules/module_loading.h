#pragma once
// What loading a module takes from the operating system, behind one narrow
// seam so that the lookup, the checks and their messages (modules.cpp) are
// the same on every system: the dynamic loader on Linux
// (module_loading_posix.cpp), LoadLibraryW on Windows
// (module_loading_windows.cpp).

#include <string>

namespace retrace::module_loading {

// The object already in the process that holds `entry` (the tests link the
// modules in), as a handle and its file's name; null when none does. A
// handle from here or from open() is given back with close(). Null with
// `name` set: it is in the process, but its object cannot be had.
void* find_loaded(const char* module, const char* entry, std::string& name);
// Whether something, of whatever kind, is at `path`.
bool exists(const std::string& path);
// Loads the module file at `path` for good, or null with `why` set.
void* open(const std::string& path, std::string& why);
void* symbol(void* handle, const char* name);
void close(void* handle);
// The running executable's absolute path, or empty where it cannot be read.
std::string executable_path();

}  // namespace retrace::module_loading
