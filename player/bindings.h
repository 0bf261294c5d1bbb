#pragma once
// The default key and mouse bindings, one table in the manner of a video
// player's input.conf: an input bound to a command line. Keys that type a
// character are bound by that character, whatever the keyboard layout makes
// it with (`.` is Shift+; on a French layout, `]` AltGr+9 on a German one);
// the others by their name, with modifiers. The help is made from this table.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace retrace {

// Keys that type no character, by name.
enum class NamedKey : std::uint8_t {
  none,  // the key typed a character: see KeyInput::character
  space, enter, tab, backspace, escape,
  left, right, up, down, home, end, page_up, page_down,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
};

// One key press as a front end reports it: either the character it typed
// (after the layout and Shift/AltGr) or a named key, with the modifiers held.
// A character is never reported with shift: Shift is already in it.
// Space may come either as NamedKey::space or as the character ' '.
struct KeyInput {
  char32_t character = 0;
  NamedKey key = NamedKey::none;
  bool shift = false, ctrl = false, alt = false, meta = false;
  bool repeat = false;  // the key is held and repeating
};

// Mouse actions that are bound like keys.
enum class MouseAction : std::uint8_t { click, wheel_up, wheel_down };

struct Binding {
  std::string_view input;    // "Space", ".", "Shift+Right", "PageUp", "F1", "Click", "WheelUp"...
  std::string_view command;  // a command line (player/commands.h)
  std::string_view help;     // what it does, for the help
};

inline constexpr std::array<Binding, 33> default_bindings = {{
    {"Space", "toggle-pause", "pause / play (at the end: from the start)"},
    {".", "step 1", "one period forward, and pause"},
    {",", "step -1", "one period back, and pause"},
    {"Right", "skip 5", "5 s forward"},
    {"Left", "skip -5", "5 s back"},
    {"Shift+Right", "skip 1", "1 s forward"},
    {"Shift+Left", "skip -1", "1 s back"},
    {"Up", "skip 60", "1 minute forward"},
    {"Down", "skip -60", "1 minute back"},
    {"Home", "goto 0", "the first period"},
    {"End", "goto end", "the last period"},
    {"PageDown", "section next", "the next section"},
    {"PageUp", "section previous", "this section's start (again: the one before)"},
    {"]", "faster", "double the speed (up to 4x)"},
    {"[", "slower", "halve the speed (down to 1/16x)"},
    {"Backspace", "speed 1", "normal speed"},
    {"s", "screenshot", "save the period as retrace-NNNN.png"},
    {"i", "info toggle", "information: period, time, frame, section, speed"},
    {"Tab", "inspector toggle", "the inspector: pages and colour table"},
    {"f", "fullscreen toggle", "fullscreen"},
    {"c", "look next", "the next look: sharp, pixels, crt"},
    {"O", "osd toggle", "on-screen messages and the paused mark"},
    {"?", "help toggle", "this help"},
    {"F1", "help toggle", "this help"},
    {"h", "help-page next", "this help's next page"},
    {"H", "help-page previous", "this help's page before"},
    {"Esc", "close", "leave fullscreen; else close the help or inspector; else quit"},
    {"q", "quit", "quit"},
    {"Click", "toggle-pause", "a click on the picture: pause / play"},
    {"WheelUp", "step 1", "wheel away: one period forward"},
    {"WheelDown", "step -1", "wheel towards you: one period back"},
    {"Drag", "", "on the timeline bar: seek"},
    {"Move", "", "the mouse shows the timeline bar"},
}};

// The command line bound to a key (with its modifiers), if any. Bindings
// with Ctrl, Alt or Meta held match only a binding that names them: those
// keys belong to the system and the browser.
std::optional<std::string_view> bound_command(const KeyInput& key);
std::optional<std::string_view> bound_command(MouseAction action);

// The help, made from the table: one entry a line, the inputs bound to the
// same command line and help joined ("? / F1").
struct HelpLine {
  std::string keys;
  std::string does;
};
// What the front end offers of what some keys ask for: a key whose command it
// does not offer is left out of the help.
struct Offered {
  bool fullscreen = true, looks = true;
  bool operator==(const Offered&) const = default;
};
std::vector<HelpLine> help_lines(const Offered& offered = {});

// The input's name as the table writes it ("Shift+Right", "]"), for tests
// and messages.
std::string input_name(const KeyInput& key);

// The first input bound to a command line, as the help names it ("h" for
// "help-page next"); empty when none is.
std::string input_for(std::string_view command);

}  // namespace retrace
