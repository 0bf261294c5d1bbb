#pragma once
// Optional parts of the program that live in shared modules: video (the
// FFmpeg libraries), the window (SDL2) and the terminal (libsixel, chafa).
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

// The module's entry points, exported with C linkage.
inline constexpr const char* video_module = "libretrace_video.so";
inline constexpr const char* video_entry = "retrace_new_video_writer";
inline constexpr const char* window_module = "libretrace_window.so";
inline constexpr const char* window_entry = "retrace_window_play";
inline constexpr const char* explore_entry = "retrace_window_explore";
inline constexpr const char* terminal_module = "libretrace_terminal.so";
inline constexpr const char* terminal_entry = "retrace_terminal_play";
inline constexpr const char* terminal_explore_entry = "retrace_terminal_explore";

class RunAhead;

// What the program hands the modules' entry points: plain data of fixed
// layout, so that nothing of either side's build (a library's class layout,
// the program's options) has to match the other's. Each module links the
// show and the rooms it uses itself and calls nothing back; its
// entry makes the request into options. Strings are the program's own,
// valid for the call; a null commands_path means no --commands.
struct WindowRequest {
  std::int64_t start_ns;               // when the program started, on the steady clock
  const std::uint32_t* key_periods;    // --key-at, key_count of them
  const char* commands_path;           // --commands FILE ("-": standard input), or null
  std::uint32_t key_count;
  std::uint32_t start_period;          // --start, when has_start
  std::uint8_t look;                   // a Look
  std::uint8_t renderer;               // a RendererChoice
  std::uint8_t fullscreen, integer_scale, stats, has_start;
  std::uint8_t unused[2];
};
static_assert(std::is_standard_layout_v<WindowRequest> && std::is_trivially_copyable_v<WindowRequest>);

struct TerminalRequest {
  const std::uint32_t* key_periods;    // --key-at, key_count of them
  const char* commands_path;           // --commands FILE ("-": standard input), or null
  const char* drawing;                 // --terminal=HOW; empty: as the terminal answers
  std::uint32_t key_count;
  std::uint32_t start_period;          // --start, when has_start
  std::uint8_t look;                   // a Look
  std::uint8_t stats, has_start, keep_open;
  std::uint8_t unused[4];
};
static_assert(std::is_standard_layout_v<TerminalRequest> && std::is_trivially_copyable_v<TerminalRequest>);

using WindowEntry = int (*)(const WindowRequest* request);
using TerminalEntry = int (*)(const TerminalRequest* request);
// Explore mode in the window also takes the seek engine the program started
// running ahead before it loaded the module (explore/run_ahead.h). RunAhead and
// the SeekEngine it holds are the one exception to plain data: both sides
// build them from the same static libraries (retrace_explore, retrace_show) of
// the same build, which the interface number stands for.
using WindowExploreEntry = int (*)(const WindowRequest* request, RunAhead* run_ahead);

// Each module exports this symbol, a std::uint32_t holding the interface it
// was built for. The program calls a module only when it matches, so that a
// stale module left by another version is refused rather than run. Raise the
// number whenever the entry points, the requests, RunAhead, FrameWriter or
// anything else that crosses between the program and a module changes; a
// test pins the requests' layouts to the number (test_modules.cpp).
inline constexpr std::uint32_t module_interface = 6;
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
// interface and returns its `entry`. Returns null with `error` saying why:
// the module is missing, cannot be loaded (a library it needs is missing),
// or was built for another interface.
void* load_module_entry(const std::vector<std::string>& directories, const char* module, const char* entry,
                        std::string& error);

// The same from this executable's module directories.
void* load_module_entry(const char* module, const char* entry, std::string& error);

}  // namespace retrace
