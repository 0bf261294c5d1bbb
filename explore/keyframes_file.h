#pragma once
// Explore mode's keyframes: seek engine states made at build time by the
// same build (retrace-keyframes), so that the window's engine starts with
// states spread over the whole show instead of only the start, and a jump
// far ahead right after opening runs a few frames, not the show up to there.
//
// The file: a header ("RTKF", format, how many states, each one's size, as
// little-endian words), then one zlib stream of the states cut into 4 KB
// blocks: for each, a byte per block (1: it follows, 0: it is the state
// before's), then the blocks that follow. The first state has every block;
// most of a later one is the state before's, so opening inflates and checks
// little more than what changed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/seek_engine.h"

namespace retrace {

inline constexpr const char* keyframes_name = "retrace-keyframes.z";

// The states `engine` has kept that explore mode starts with: every one
// `every_periods` periods or more after the one chosen before it, and the
// last one.
std::vector<std::size_t> choose_keyframes(const SeekEngine& engine, std::uint32_t every_periods);

// The file's bytes for the given exported states (all of one size).
std::vector<std::uint8_t> pack_keyframes(const std::vector<std::vector<std::uint8_t>>& states);

// Imports the states of a keyframes file into `engine`, one at a time as
// they inflate. Returns how many it took; a file that is damaged or of
// another build gives fewer or none, and the engine runs as without them.
std::size_t import_keyframes(SeekEngine& engine, std::span<const std::uint8_t> file);
std::size_t import_keyframes_file(SeekEngine& engine, const std::string& path);

// Where explore mode finds the keyframes: beside the executable (a build
// tree) or in the installed module directory, as modules are found. Empty
// when there is none.
std::string find_keyframes();

}  // namespace retrace
