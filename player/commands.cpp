#include "player/commands.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/retrace_grid.h"
#include "platform/screen_look.h"
#include "player/transport.h"

namespace retrace {

namespace {

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

bool whole_number(std::string_view text, std::int64_t& value) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc{} && ptr == end && begin != end;
}

// A decimal number such as 5, -1.5 or .25; no exponents, no infinities.
bool decimal_number(std::string_view text, double& value) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  double whole = 0, scale = 1;
  bool digits = false, point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (point) {
        scale /= 10;
        whole += (c - '0') * scale;
      } else {
        whole = whole * 10 + (c - '0');
      }
    } else {
      return false;
    }
  }
  if (!digits || whole > 1e9) return false;
  value = negative ? -whole : whole;
  return true;
}

// A speed: a power of two from 1/16 to 4, written as 2, 0.25 or 1/4.
bool speed_exponent(std::string_view text, int& exponent, std::string& error) {
  double value = 0;
  const std::size_t slash = text.find('/');
  bool ok = false;
  if (slash != std::string_view::npos) {
    double top = 0, bottom = 0;
    ok = decimal_number(text.substr(0, slash), top) && decimal_number(text.substr(slash + 1), bottom) && bottom != 0;
    if (ok) value = top / bottom;
  } else {
    ok = decimal_number(text, value);
  }
  if (!ok) {
    error = "speed: '" + std::string(text) + "' is not a number";
    return false;
  }
  if (!(value >= 1.0 / 16 && value <= 4)) {
    error = "speed: " + std::string(text) + " is out of range 1/16 to 4";
    return false;
  }
  for (int e = Transport::slowest; e <= Transport::fastest; ++e) {
    if (std::ldexp(1.0, e) == value) {
      exponent = e;
      return true;
    }
  }
  error = "speed: " + std::string(text) + " is not one of 1/16, 1/8, 1/4, 1/2, 1, 2, 4";
  return false;
}

bool switch_of(std::string_view text, Switch& what) {
  if (text == "on") what = Switch::on;
  else if (text == "off") what = Switch::off;
  else if (text == "toggle") what = Switch::toggle;
  else return false;
  return true;
}

}  // namespace

const CommandInfo& command_info(CommandKind kind) {
  for (const CommandInfo& info : command_table)
    if (info.kind == kind) return info;
  return command_table.back();
}

ParsedCommand parse_command(std::string_view line) {
  ParsedCommand parsed;
  const std::vector<std::string_view> words = words_of(line);
  if (words.empty() || words[0].front() == '#') {
    parsed.empty = true;
    return parsed;
  }
  const CommandInfo* info = nullptr;
  for (const CommandInfo& c : command_table)
    if (c.name == words[0]) info = &c;
  if (info == nullptr) {
    parsed.error = "unknown command '" + std::string(words[0]) + "'";
    return parsed;
  }
  const std::string name(info->name);
  Command& command = parsed.command;
  command.kind = info->kind;
  const std::size_t given = words.size() - 1;
  const bool optional = info->arguments.starts_with('[');
  const std::size_t wanted = info->arguments.empty() ? 0 : 1;
  if (given > wanted || (given < wanted && !optional)) {
    parsed.error = name + (wanted == 0 ? ": takes no argument" : ": wants " + std::string(info->arguments));
    return parsed;
  }
  const std::string_view arg = given > 0 ? words[1] : std::string_view{};
  switch (info->kind) {
    case CommandKind::goto_period:
      if (arg == "end") {
        command.count = -1;
      } else if (!whole_number(arg, command.count) || command.count < 0) {
        parsed.error = "goto: '" + std::string(arg) + "' is not a period number (or end)";
        return parsed;
      }
      break;
    case CommandKind::step:
      if (!whole_number(arg, command.count) || command.count < -1000000 || command.count > 1000000) {
        parsed.error = "step: '" + std::string(arg) + "' is not a whole number of periods";
        return parsed;
      }
      break;
    case CommandKind::skip:
    case CommandKind::wait: {
      double seconds = 0;
      if (!decimal_number(arg, seconds) || (info->kind == CommandKind::wait && seconds < 0)) {
        parsed.error = name + ": '" + std::string(arg) + "' is not " +
                       (info->kind == CommandKind::wait ? "a number of seconds" : "a number of seconds (negative: back)");
        return parsed;
      }
      command.seconds = seconds;
      command.count = std::llrint(seconds * retraces_per_second);
      break;
    }
    case CommandKind::section:
    case CommandKind::help_page:
      if (arg == "next") command.what = Switch::on;
      else if (arg == "previous") command.what = Switch::off;
      else {
        parsed.error = name + ": '" + std::string(arg) + "' is not next or previous";
        return parsed;
      }
      break;
    case CommandKind::speed:
      if (!speed_exponent(arg, command.exponent, parsed.error)) return parsed;
      break;
    case CommandKind::look: {
      Look look{};
      if (arg != "next" && !find_look(arg, look)) {
        parsed.error = "look: '" + std::string(arg) + "' is not one of " + look_names + ", next";
        return parsed;
      }
      command.text = std::string(arg);
      break;
    }
    case CommandKind::info:
    case CommandKind::inspector:
    case CommandKind::help:
    case CommandKind::fullscreen:
    case CommandKind::osd:
      if (!switch_of(arg, command.what)) {
        parsed.error = name + ": '" + std::string(arg) + "' is not on, off or toggle";
        return parsed;
      }
      break;
    case CommandKind::screenshot:
      command.text = std::string(arg);
      break;
    default:
      break;
  }
  parsed.ok = true;
  return parsed;
}

}  // namespace retrace
