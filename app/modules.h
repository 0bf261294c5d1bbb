#pragma once
// Optional parts of the program that live in shared modules beside the
// executable: video (the FFmpeg libraries) and the window (SDL2). Loading
// them only when asked for keeps a headless render from paying for the
// hundreds of libraries they bring in at every start.

#include <string>

namespace retrace {

// The module's entry points, exported with C linkage.
inline constexpr const char* video_module = "libretrace_video.so";
inline constexpr const char* video_entry = "retrace_new_video_writer";
inline constexpr const char* window_module = "libretrace_window.so";
inline constexpr const char* window_entry = "retrace_play_in_window";
inline constexpr const char* explore_entry = "retrace_explore_in_window";

// Loads `module` from the executable's directory and returns its `entry`, or
// null with `error` saying why.
void* load_module_entry(const char* module, const char* entry, std::string& error);

}  // namespace retrace
