/*
 * Turns key presses and mouse actions into commands, and the same table into help text. An input
 * is first spelled as a string such as "Ctrl+Left", then compared with each row of
 * default_bindings in order, and the first match wins. The help reads those rows too, so keys and
 * help cannot drift apart. Nothing here keeps state between calls.
 */
#include "player/bindings.h"

#include <array>

#include "text/utf8.h"

namespace retrace {

namespace {

struct KeyName {
  NamedKey key;
  std::string_view name;
};

// These spellings must match the table's inputs letter for letter, since bindings are found by
// comparing strings.
constexpr std::array<KeyName, 25> key_names = {{
    {NamedKey::space, "Space"},     {NamedKey::enter, "Enter"},   {NamedKey::tab, "Tab"},
    {NamedKey::backspace, "Backspace"}, {NamedKey::escape, "Esc"}, {NamedKey::left, "Left"},
    {NamedKey::right, "Right"},     {NamedKey::up, "Up"},         {NamedKey::down, "Down"},
    {NamedKey::home, "Home"},       {NamedKey::end, "End"},       {NamedKey::page_up, "PageUp"},
    {NamedKey::page_down, "PageDown"}, {NamedKey::f1, "F1"},      {NamedKey::f2, "F2"},
    {NamedKey::f3, "F3"},           {NamedKey::f4, "F4"},         {NamedKey::f5, "F5"},
    {NamedKey::f6, "F6"},           {NamedKey::f7, "F7"},         {NamedKey::f8, "F8"},
    {NamedKey::f9, "F9"},           {NamedKey::f10, "F10"},       {NamedKey::f11, "F11"},
    {NamedKey::f12, "F12"},
}};

// How the help writes an input: the table's names, a little friendlier.
std::string shown_input(std::string_view input) {
  if (input == "Click") return "click";
  if (input == "WheelUp") return "wheel away";
  if (input == "WheelDown") return "wheel back";
  if (input == "Drag") return "drag";
  if (input == "Move") return "mouse";
  return std::string(input);
}

}  // namespace

// The modifier order is fixed: Ctrl, Alt, Meta, then Shift, so a row spelled "Shift+Ctrl+Left"
// would never match. For a typed character the shift flag is left out.
std::string input_name(const KeyInput& key) {
  std::string name;
  if (key.ctrl) name += "Ctrl+";
  if (key.alt) name += "Alt+";
  if (key.meta) name += "Meta+";
  if (key.key == NamedKey::none) {
    if (key.character == U' ') return name + "Space";  // a typed space is the Space key
    append_utf8(name, key.character);
    return name;
  }
  if (key.shift) name += "Shift+";
  for (const KeyName& k : key_names)
    if (k.key == key.key) return name + std::string(k.name);
  return name + "?";
}

std::optional<std::string_view> bound_command(const KeyInput& key) {
  if (key.key == NamedKey::none && key.character == 0) return std::nullopt;
  const std::string name = input_name(key);
  // Rows with an empty command are passed over and the search goes on; they still appear in the
  // help.
  for (const Binding& b : default_bindings)
    if (b.input == name && !b.command.empty()) return b.command;
  return std::nullopt;
}

// No action yields "Drag" or "Move", so rows with those inputs serve only the help.
std::optional<std::string_view> bound_command(MouseAction action) {
  const std::string_view name = action == MouseAction::click      ? "Click"
                                : action == MouseAction::wheel_up ? "WheelUp"
                                                                  : "WheelDown";
  for (const Binding& b : default_bindings)
    if (b.input == name && !b.command.empty()) return b.command;
  return std::nullopt;
}

// Gives the first row's input in display form, or an empty string if no row has the command.
std::string input_for(std::string_view command) {
  for (const Binding& b : default_bindings)
    if (b.command == command) return shown_input(b.input);
  return {};
}

std::vector<HelpLine> help_lines(const Offered& offered) {
  std::vector<HelpLine> lines;
  for (const Binding& b : default_bindings) {
    // Matched by prefix, so every command that begins with "look" goes when looks are not offered.
    if ((!offered.fullscreen && b.command.starts_with("fullscreen")) || (!offered.looks && b.command.starts_with("look")))
      continue;
    bool joined = false;
    // Rows with equal help text share one line, placed where the first stood: "Space" and "Click"
    // become "Space / click".
    for (HelpLine& line : lines) {
      if (line.does == b.help) {
        line.keys += " / " + shown_input(b.input);
        joined = true;
      }
    }
    if (!joined) lines.push_back({shown_input(b.input), std::string(b.help)});
  }
  return lines;
}

}  // namespace retrace
