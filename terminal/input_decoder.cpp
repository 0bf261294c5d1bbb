#include "terminal/input_decoder.h"

#include <charconv>

namespace retrace {

namespace {

TermEvent key_event(TermKey key, std::uint8_t modifiers = 0) {
  TermEvent e;
  e.kind = TermEvent::Kind::key;
  e.key = key;
  e.modifiers = modifiers;
  return e;
}

// The parameters of a control sequence, split at ';' (an empty one is 0).
std::vector<int> numbers(std::string_view text) {
  std::vector<int> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    int value = 0;
    std::from_chars(text.data() + start, text.data() + end, value);
    out.push_back(value);
    start = end + 1;
  }
  return out;
}

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4).
std::uint8_t modifier_bits(const std::vector<int>& params, std::size_t at) {
  if (params.size() <= at || params[at] < 2) return 0;
  return static_cast<std::uint8_t>((params[at] - 1) & 7);
}

// The key of a final byte after CSI or SS3 (arrows, Home, End, F1).
TermKey letter_key(char final) {
  switch (final) {
    case 'A': return TermKey::up;
    case 'B': return TermKey::down;
    case 'C': return TermKey::right;
    case 'D': return TermKey::left;
    case 'H': return TermKey::home;
    case 'F': return TermKey::end;
    case 'P': return TermKey::f1;
    default: return TermKey::none;
  }
}

// The key of CSI number ~.
TermKey tilde_key(int number) {
  switch (number) {
    case 1: case 7: return TermKey::home;
    case 4: case 8: return TermKey::end;
    case 5: return TermKey::page_up;
    case 6: return TermKey::page_down;
    case 11: return TermKey::f1;
    default: return TermKey::none;
  }
}

// How many bytes a UTF-8 sequence starting with `lead` has (1 for anything
// that is not a lead byte, which is then taken as it is).
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

void InputDecoder::feed(std::string_view bytes, std::vector<TermEvent>& events) {
  held_.append(bytes);
  std::size_t used = 0;
  while (used < held_.size()) {
    held_.erase(0, used);
    used = decode_one(events);
    if (used == 0) return;  // an incomplete sequence: wait for more
  }
  held_.clear();
}

void InputDecoder::flush(std::vector<TermEvent>& events) {
  if (held_.empty()) return;
  if (held_[0] == '\x1b') events.push_back(key_event(TermKey::escape));
  held_.clear();
}

std::size_t InputDecoder::decode_one(std::vector<TermEvent>& events) {
  const std::string& s = held_;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c != 0x1b) {
    switch (c) {
      case '\r': case '\n': events.push_back(key_event(TermKey::enter)); return 1;
      case '\t': events.push_back(key_event(TermKey::tab)); return 1;
      case 0x7f: case 0x08: events.push_back(key_event(TermKey::backspace)); return 1;
      case 0x03: events.push_back(key_event(TermKey::interrupt, mod_ctrl)); return 1;
      default: break;
    }
    const std::size_t n = utf8_length(c);
    if (s.size() < n) return 0;
    char32_t code = n == 1 ? c : static_cast<char32_t>(c & (0x7F >> n));
    for (std::size_t i = 1; i < n; ++i) code = (code << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    TermEvent e = key_event(TermKey::character);
    e.character = code;
    events.push_back(e);
    return n;
  }
  if (s.size() < 2) return 0;
  const char second = s[1];
  if (second == 'O') {  // SS3: arrows in application mode, F1
    if (s.size() < 3) return 0;
    const TermKey key = letter_key(s[2]);
    if (key != TermKey::none) events.push_back(key_event(key));
    return 3;
  }
  if (second == '_') {  // APC, up to ST (ESC \): the kitty graphics reply
    const std::size_t end = s.find("\x1b\\", 2);
    if (end == std::string::npos) return 0;
    const std::string_view body(s.data() + 2, end - 2);
    if (!body.empty() && body[0] == 'G') {
      TermEvent e;
      e.kind = TermEvent::Kind::kitty_reply;
      const std::size_t semicolon = body.find(';');
      e.ok = semicolon != std::string_view::npos && body.substr(semicolon + 1) == "OK";
      events.push_back(e);
    }
    return end + 2;
  }
  if (second == 'P' || second == ']') {  // DCS or OSC replies: skipped whole
    const std::size_t st = s.find("\x1b\\", 2);
    const std::size_t bel = second == ']' ? s.find('\a', 2) : std::string::npos;
    const std::size_t end = std::min(st == std::string::npos ? st : st + 2, bel == std::string::npos ? bel : bel + 1);
    return end == std::string::npos ? 0 : end;
  }
  if (second != '[') {
    // Alt with a key: the key, with the modifier.
    if (second == '\x1b') {
      events.push_back(key_event(TermKey::escape));
      return 1;
    }
    std::vector<TermEvent> one;
    held_.erase(0, 1);
    const std::size_t n = decode_one(one);
    held_.insert(0, 1, '\x1b');
    if (n == 0) return 0;
    for (TermEvent& e : one) e.modifiers |= mod_alt;
    events.insert(events.end(), one.begin(), one.end());
    return n + 1;
  }
  // CSI: parameter bytes 0x30-0x3F, intermediates 0x20-0x2F, a final 0x40-0x7E.
  std::size_t i = 2;
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) <= 0x3F) ++i;
  if (i >= s.size()) return 0;
  const char final = s[i];
  const std::string_view params(s.data() + 2, i - 2);
  const std::size_t length = i + 1;
  if (!params.empty() && params[0] == '<' && (final == 'M' || final == 'm')) {  // SGR mouse
    const std::vector<int> p = numbers(params.substr(1));
    if (p.size() != 3) return length;
    TermEvent e;
    e.kind = TermEvent::Kind::mouse;
    const int code = p[0];
    e.button = (code & 64) ? 64 + (code & 3) : (code & 3);
    e.motion = (code & 32) != 0;
    e.pressed = final == 'M';
    e.modifiers = static_cast<std::uint8_t>(((code & 4) ? mod_shift : 0) | ((code & 8) ? mod_alt : 0) |
                                            ((code & 16) ? mod_ctrl : 0));
    e.col = p[1] - 1;
    e.row = p[2] - 1;
    events.push_back(e);
    return length;
  }
  if (!params.empty() && (params[0] == '?' || params[0] == '>') && final == 'c') {  // device attributes
    TermEvent e;
    e.kind = params[0] == '?' ? TermEvent::Kind::attributes : TermEvent::Kind::secondary_attributes;
    e.attributes = numbers(params.substr(1));
    events.push_back(e);
    return length;
  }
  if (final == 't') {  // window reports: 6 (a cell) or 4 (the text area), then height and width in pixels
    const std::vector<int> p = numbers(params);
    if (p.size() == 3 && (p[0] == 6 || p[0] == 4)) {
      TermEvent e;
      e.kind = p[0] == 6 ? TermEvent::Kind::cell_pixels : TermEvent::Kind::text_area_pixels;
      e.height = p[1];
      e.width = p[2];
      events.push_back(e);
    }
    return length;
  }
  const std::vector<int> p = numbers(params);
  TermKey key = TermKey::none;
  std::uint8_t modifiers = 0;
  if (final == '~') {
    key = tilde_key(p.empty() ? 0 : p[0]);
    modifiers = modifier_bits(p, 1);
  } else if (final == 'Z') {
    key = TermKey::tab;  // Shift+Tab
    modifiers = mod_shift;
  } else {
    key = letter_key(final);
    modifiers = modifier_bits(p, 1);
  }
  if (key != TermKey::none) events.push_back(key_event(key, modifiers));
  return length;
}

}  // namespace retrace
