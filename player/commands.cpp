/*
 * Turns one line of text into a Command or into a message saying what is wrong with it, without
 * running anything or keeping state between calls. The line is cut into words, the first is looked
 * up in command_table, the number of the others is checked against that entry's arguments text,
 * and then each kind checks its own argument. Failing steps return early, and ok is set only at
 * the very end, so a result without ok is either empty or carries an error. Words that fail a
 * check pass through shown_text before they enter a message.
 */
#include "player/commands.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/retrace_grid.h"
#include "platform/screen_look.h"
#include "player/transport.h"
#include "text/utf8.h"

namespace retrace {

namespace {

// The words are views into `line`, so they last only as long as its text does. A carriage return
// separates words like a blank, so a line ending in CR LF parses the same once its LF is gone.
// There is no quoting: a file name with a space becomes two words.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    // Blanks at the end of the line leave end == at. No empty word may be stored, since
    // parse_command reads the first character of words[0] unchecked.
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

bool whole_number(std::string_view text, std::int64_t& value) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // from_chars takes a minus but no plus, so "+5" needs its sign skipped here.
  if (begin != end && *begin == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // ptr must reach the end, which refuses "5x"; a number too large for 64 bits fails through ec.
  // `value` may have been written even when this returns false.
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
        // The weight of the next decimal place: for 12.5 whole goes 1, 12, then 5 * 0.1 is added.
        // A second point falls through to the refusal below.
        scale /= 10;
        whole += (c - '0') * scale;
      } else {
        whole = whole * 10 + (c - '0');
      }
    } else {
      return false;
    }
  }
  // Refuses "", "-" and ".", which hold no digit; "5." and ".5" pass.
  if (!digits) return false;
  value = negative ? -whole : whole;
  return true;
}

// "'text'" with what is not printable escaped.
std::string quoted(std::string_view text) {
  std::string out(1, '\'');
  out += shown_text(text);
  out += '\'';
  return out;
}

// A speed: a power of two from 1/16 to 4, written as 2, 0.25 or 1/4.
bool speed_exponent(std::string_view text, int& exponent, std::string& error) {
  double value = 0;
  const std::size_t slash = text.find('/');
  bool ok = false;
  if (slash != std::string_view::npos) {
    double top = 0, bottom = 0;
    // Only the first slash divides: in "1/2/4" the bottom is "2/4", which is not a decimal number.
    ok = decimal_number(text.substr(0, slash), top) && decimal_number(text.substr(slash + 1), bottom) && bottom != 0;
    if (ok) value = top / bottom;
  } else {
    ok = decimal_number(text, value);
  }
  if (!ok) {
    error = "speed: " + quoted(text) + " is not a number";
    return false;
  }
  // Written as a negated range so that NaN is refused too: digits enough to overflow both sides of
  // a fraction give infinity over infinity.
  if (!(value >= 1.0 / 16 && value <= 4)) {
    error = "speed: " + std::string(text) + " is out of range 1/16 to 4";
    return false;
  }
  // ldexp gives exact powers of two, so they can be compared with ==: 1/4 is 0.25 and matches at e
  // = -2, while 3 matches none.
  for (int e = Transport::slowest; e <= Transport::fastest; ++e) {
    if (std::ldexp(1.0, e) == value) {
      exponent = e;
      return true;
    }
  }
  error = "speed: " + std::string(text) + " is not one of 1/16, 1/8, 1/4, 1/2, 1, 2, 4";
  return false;
}

bool ends_with_png(std::string_view name) {
  if (name.size() < 5) return false;  // a name before the ending
  std::string ending(name.substr(name.size() - 4));
  // Folds ASCII letters only, whatever the locale, so "A.PNG" passes.
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ending == ".png";
}

bool switch_of(std::string_view text, Switch& what) {
  if (text == "on") what = Switch::on;
  else if (text == "off") what = Switch::off;
  else if (text == "toggle") what = Switch::toggle;
  else return false;
  return true;
}

}  // namespace

std::string shown_text(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string shown;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = decode_utf8(text, i, c);
    // Control characters, C0 and C1 alike, DEL, and the characters that
    // show nothing or turn the text's direction (a byte-order mark inside a
    // line among them) are written out too: they move a terminal's cursor,
    // or the line would not read as it is.
    const bool unseen = c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x200B && c <= 0x200F) ||
                        (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
    if (length == 0 || unseen) {
      // Unsigned, because a negative char would index outside `hex`. Only one byte is written per
      // turn: the rest of an unseen character is then met as stray continuation bytes and escaped
      // in the same way, so U+200B becomes \xe2\x80\x8b.
      const auto b = static_cast<unsigned char>(text[i]);
      shown += "\\x";
      shown += hex[b >> 4];
      shown += hex[b & 15];
      ++i;
      continue;
    }
    shown.append(text.substr(i, length));
    i += length;
  }
  return shown;
}

const CommandInfo& command_info(CommandKind kind) {
  for (const CommandInfo& info : command_table)
    if (info.kind == kind) return info;
  // Reached only for a value outside the enum, as the table has an entry for each kind; the
  // reference returned stays valid for the whole run.
  return command_table.back();
}

ParsedCommand parse_command(std::string_view line) {
  ParsedCommand parsed;
  const std::vector<std::string_view> words = words_of(line);
  // '#' counts only at the start of the first word. In "step 1 # back" it is an ordinary word, and
  // the line fails for having too many arguments.
  if (words.empty() || words[0].front() == '#') {
    parsed.empty = true;
    return parsed;
  }
  const CommandInfo* info = nullptr;
  for (const CommandInfo& c : command_table)
    if (c.name == words[0]) info = &c;
  if (info == nullptr) {
    parsed.error = "unknown command " + quoted(words[0]);
    return parsed;
  }
  const std::string name(info->name);
  // Filled in place, so after an error it may hold some of its fields; read it only when ok is
  // set.
  Command& command = parsed.command;
  command.kind = info->kind;
  const std::size_t given = words.size() - 1;
  // The table's text decides this: an entry whose arguments start with '[' may be given without
  // them, which today is screenshot alone.
  const bool optional = info->arguments.starts_with('[');
  // screenshot alone takes two: a file and whether it may be replaced.
  const std::size_t wanted = info->arguments.empty() ? 0 : info->kind == CommandKind::screenshot ? 2 : 1;
  if (given > wanted || (given < wanted && !optional)) {
    parsed.error = name + (wanted == 0 ? ": takes no argument" : ": wants " + std::string(info->arguments));
    return parsed;
  }
  // Empty only for a command that takes no argument or for screenshot without a file; the check
  // above has refused the other cases.
  const std::string_view arg = given > 0 ? words[1] : std::string_view{};
  switch (info->kind) {
    case CommandKind::goto_period:
      if (arg == "end") {
        // The mark for the last period. It cannot be typed as a number, since negative counts are
        // refused below.
        command.count = -1;
      } else if (std::uint32_t at = 0; period_of_time_text(arg, at)) {
        command.count = at;  // the player checks it against the run's last period
      } else if (!whole_number(arg, command.count) || command.count < 0) {
        parsed.error = "goto: " + quoted(arg) + " is not a period number, a time m:ss.ss or end";
        return parsed;
      }
      break;
    case CommandKind::step:
      if (!whole_number(arg, command.count)) {
        parsed.error = "step: " + quoted(arg) + " is not a whole number of periods";
        return parsed;
      }
      if (command.count < -most_step_periods || command.count > most_step_periods) {
        parsed.error = "step: " + std::string(arg) + " is out of range -" + std::to_string(most_step_periods) + " to " +
                       std::to_string(most_step_periods);
        return parsed;
      }
      break;
    case CommandKind::skip:
    case CommandKind::wait: {
      const bool wait = info->kind == CommandKind::wait;
      double seconds = 0;
      if (!decimal_number(arg, seconds) || (wait && seconds < 0)) {
        parsed.error = name + ": " + quoted(arg) + " is not " +
                       (wait ? "a number of seconds" : "a number of seconds (negative: back)");
        return parsed;
      }
      const double most = wait ? most_wait_seconds : most_skip_seconds;
      if (seconds > most || seconds < (wait ? 0 : -most)) {
        // lrint prints the limit as a whole number; to_string of the double itself would add six
        // decimals.
        parsed.error = name + ": " + std::string(arg) + " is out of range " + (wait ? "0" : "-" + std::to_string(std::lrint(most))) +
                       " to " + std::to_string(std::lrint(most)) + " seconds";
        return parsed;
      }
      command.seconds = seconds;
      // Rounded to the nearest whole period: at about 70 a second, "skip 0.5" gives 35. The range
      // check has to come first, as it keeps the product well inside 64 bits.
      command.count = std::llrint(seconds * retraces_per_second);
      break;
    }
    case CommandKind::section:
    case CommandKind::help_page:
      if (arg == "next") command.what = Switch::on;
      else if (arg == "previous") command.what = Switch::off;
      else {
        parsed.error = name + ": " + quoted(arg) + " is not next or previous";
        return parsed;
      }
      break;
    case CommandKind::speed:
      if (!speed_exponent(arg, command.exponent, parsed.error)) return parsed;
      break;
    case CommandKind::look: {
      // Only tells whether the name is known; the command carries the name itself, copied because
      // arg points into the caller's line.
      Look look{};
      if (arg != "next" && !find_look(arg, look)) {
        parsed.error = "look: " + quoted(arg) + " is not one of " + look_names + ", next";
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
        parsed.error = name + ": " + quoted(arg) + " is not on, off or toggle";
        return parsed;
      }
      break;
    case CommandKind::screenshot:
      // The first argument is always taken as the file, so "screenshot replace" fails here.
      if (given > 0 && !ends_with_png(arg)) {
        parsed.error = "screenshot: " + quoted(arg) + " is not the name of a PNG file (NAME.png)";
        return parsed;
      }
      if (given > 1 && words[2] != "replace") {
        parsed.error = "screenshot: " + quoted(words[2]) + " is not replace";
        return parsed;
      }
      command.text = std::string(arg);
      // A second argument can only be "replace" by now.
      command.replace = given > 1;
      break;
    // The kinds without arguments need nothing but their kind.
    default:
      break;
  }
  parsed.ok = true;
  return parsed;
}

}  // namespace retrace
