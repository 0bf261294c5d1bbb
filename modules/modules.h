#pragma once
// Optional parts of the program that live in shared modules: video (the
// FFmpeg libraries), the window (SDL2) and the terminal (libsixel).
// Loading them only when asked for keeps a headless render from paying for
// the hundreds of libraries they bring in at every start, and lets the
// program run where those libraries are not installed.
//
// A module is looked for beside the executable (a build tree) and in the
// installed module directory, found from the executable's own place and
// also known as the absolute directory configured at build time. Never in
// the working directory: a file there named like a module would be run.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace retrace {

// The modules' file names, each system's kind of shared library.
#ifdef _WIN32
#define RETRACE_MODULE_FILE(name) "libretrace_" name ".dll"
#else
#define RETRACE_MODULE_FILE(name) "libretrace_" name ".so"
#endif

// A module's own function with C linkage that it must not export: on Linux
// hidden from the dynamic linker; a DLL exports only what its definition
// file names (modules/CMakeLists.txt).
#ifdef _WIN32
#define RETRACE_MODULE_PRIVATE
#else
#define RETRACE_MODULE_PRIVATE [[gnu::visibility("hidden")]]
#endif

// The module's entry points, exported with C linkage.
inline constexpr const char* video_module = RETRACE_MODULE_FILE("video");
inline constexpr const char* video_entry = "retrace_new_video_writer";
inline constexpr const char* window_module = RETRACE_MODULE_FILE("window");
inline constexpr const char* window_entry = "retrace_window_play";
inline constexpr const char* explore_entry = "retrace_window_explore";
inline constexpr const char* terminal_module = RETRACE_MODULE_FILE("terminal");
inline constexpr const char* terminal_entry = "retrace_terminal_play";
inline constexpr const char* terminal_explore_entry = "retrace_terminal_explore";

class RunAhead;

// What the program hands the window's and the terminal's entry points: the
// command line itself, which the module parses with the same option table
// into the same options (run/option_parser.h), so that no option has a field
// of its own here; and what only the program knows. Strings are the program's
// own, valid for the call.
struct ModuleRequest {
  std::int64_t start_ns;         // when the program started, on the steady clock
  const char* const* arguments;  // the command line, argv[0] first
  std::uint32_t argument_count;
  // Explore mode's seek engine, which the program started running ahead
  // before it loaded the module (explore/run_ahead.h); null for play.
  RunAhead* run_ahead;
};
static_assert(std::is_standard_layout_v<ModuleRequest> && std::is_trivially_copyable_v<ModuleRequest>);

// RunAhead with the SeekEngine it holds, and the video module's FrameWriter,
// are C++ types that both sides build from the same static libraries
// (retrace_explore, retrace_capture, retrace_show) of the same build, which
// the interface number stands for.
using ModuleEntry = int (*)(const ModuleRequest* request);

// Each module exports this symbol, a std::uint32_t holding the interface it
// was built for. The program calls a module only when it matches, so that a
// stale module left by another build is refused rather than run. The number
// is made by the build (cmake/module_interface.cmake) from everything both
// sides build from: the boundary's headers and the sources of the static
// libraries that the program and the modules link alike, and the compiler and
// its settings. Any change there gives another number; nobody raises it.
std::uint32_t module_interface();
inline constexpr const char* module_interface_symbol = "retrace_module_interface";

// Where the installed modules are, as configured at build time: the absolute
// directory, and the same directory relative to the executable's.
struct ModulePlaces {
  std::string installed_dir;         // e.g. /usr/lib/x86_64-linux-gnu/retrace
  std::string installed_from_bindir;  // e.g. ../lib/x86_64-linux-gnu/retrace
};
ModulePlaces configured_module_places();

// The directories searched for a module, in order, for an executable at
// `executable_path` (empty when it cannot be known): its own directory, then
// the installed directory reached from it, then the configured absolute one.
// Only absolute directories, each once.
std::vector<std::string> module_directories(const std::string& executable_path, const ModulePlaces& places);

// The running executable's absolute path, or empty where it cannot be read.
std::string executable_path();

// Loads `module` from the first of `directories` that holds it (or takes it
// from the process when it is linked in already, as in the tests), checks its
// interface and returns its `entry`. Returns null with `error` saying why in
// one line that names the file: the module is missing, is no module of this
// machine or is damaged or cut short (checked before it is loaded: loading a
// file cut short would take SIGBUS), cannot be loaded (a library it needs is
// missing), or was built for another interface.
void* load_module_entry(const std::vector<std::string>& directories, const char* module, const char* entry,
                        std::string& error);

// The same from this executable's module directories.
void* load_module_entry(const char* module, const char* entry, std::string& error);

}  // namespace retrace
