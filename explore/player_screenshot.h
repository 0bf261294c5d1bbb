#pragma once
// A player's screenshot request carried out: the period's picture as the PNG
// that --screenshot writes, to the file the command named or, without one, to
// a new retrace-NNNN.png in the working directory (never replacing a file).
// The window and the headless command reader share it.

#include <memory>
#include <string>

#include "player/player.h"
#include "player/script.h"
#include "runtime/seek_engine.h"

namespace retrace {

// Returns the name written, or an empty string with `error` saying why.
std::string save_screenshot(const PlayerRequest& request, const PeriodPicture& picture, std::string& error);

// The text of a command file, "-" for standard input. False: `error` says why.
bool read_commands(const std::string& path, std::string& text, std::string& error);
// The name a command file's errors carry.
std::string commands_name(const std::string& path);
// Explore mode's command file as a Script; none for an empty path. False:
// `error` says why.
bool load_commands(const std::string& path, std::unique_ptr<Script>& script, std::string& error);

}  // namespace retrace
