// Explore mode for the page: a front end of explore mode's session
// (session/explore_session.h: the player, the seek engine, command scripts
// and their timing, the requests), exported to web/explore.js. The page
// hands in its inputs (command lines, keys as the character typed or the
// key's name, the mouse, a command file's text) with the time they came, in
// milliseconds on the page's clock, and calls explore_run at each animation
// frame and when explore_next_wake says; it reads what the session presented
// (one state as a small JSON string, the player's overlay as pieces of RGBA
// at device pixels). Each picture the session makes goes to the page's
// screen (web/page_screen.h), which chooses what each animation frame shows. What only the page
// can do (downloads, fullscreen, the look) comes out as requests, whose
// outcome the page reports back so that the message is the player's. Every
// call returns at once: nothing here waits for a retrace, so none of it is
// ever suspended.

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colours.h"
#include "player/bindings.h"
#include "player/layout.h"
#include "player/overlay_drawing.h"
#include "player/player.h"
#include "player/transport.h"
#include "runtime/seek_engine.h"
#include "runtime/show_periods.h"
#include "session/explore_session.h"
#include "session/json.h"
#include "text/utf8.h"
#include "web/page_screen.h"

namespace {

using retrace::Player;
using Clock = Player::Clock;

Clock::time_point at_ms(double ms) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms)));
}

// The DOM's names of the keys that type no character (KeyboardEvent.key).
struct NamedDomKey {
  std::string_view dom;
  retrace::NamedKey key;
};
constexpr std::array<NamedDomKey, 25> dom_keys = {{
    {"Enter", retrace::NamedKey::enter},        {"Tab", retrace::NamedKey::tab},
    {"Backspace", retrace::NamedKey::backspace}, {"Escape", retrace::NamedKey::escape},
    {"ArrowLeft", retrace::NamedKey::left},      {"ArrowRight", retrace::NamedKey::right},
    {"ArrowUp", retrace::NamedKey::up},          {"ArrowDown", retrace::NamedKey::down},
    {"Home", retrace::NamedKey::home},           {"End", retrace::NamedKey::end},
    {"PageUp", retrace::NamedKey::page_up},      {"PageDown", retrace::NamedKey::page_down},
    {"F1", retrace::NamedKey::f1},               {"F2", retrace::NamedKey::f2},
    {"F3", retrace::NamedKey::f3},               {"F4", retrace::NamedKey::f4},
    {"F5", retrace::NamedKey::f5},               {"F6", retrace::NamedKey::f6},
    {"F7", retrace::NamedKey::f7},               {"F8", retrace::NamedKey::f8},
    {"F9", retrace::NamedKey::f9},               {"F10", retrace::NamedKey::f10},
    {"F11", retrace::NamedKey::f11},             {"F12", retrace::NamedKey::f12},
    {"Spacebar", retrace::NamedKey::space},
}};

// The one code point of a UTF-8 key name, or nothing when it has more.
std::optional<char32_t> single_character(std::string_view text) {
  char32_t c = 0;
  if (text.empty() || retrace::decode_utf8(text, 0, c) != text.size()) return std::nullopt;
  return c;
}

void json_string(std::string& out, std::string_view text) { retrace::append_json_string(out, text); }

using retrace::json_bool;

void json_box(std::string& out, const retrace::Box& b) {
  out += "{\"x\":" + std::to_string(b.x) + ",\"y\":" + std::to_string(b.y) + ",\"w\":" + std::to_string(b.w) +
         ",\"h\":" + std::to_string(b.h) + "}";
}

struct Piece {
  std::int32_t x, y, w, h;
  const std::uint8_t* rgba;
};

// A picture the session asked to save, kept until the page has taken it.
struct Save {
  std::uint32_t period = 0;
  std::string file;
  std::array<std::uint8_t, retrace::picture_size> indices{};
  std::array<std::uint8_t, retrace::colour_entries * 4> colours{};  // RGBA
};

// The session's calls: what it presents and asks for, kept for the page to
// read once explore_run has returned.
struct PageFrontEnd : retrace::SessionFrontEnd {
  bool new_picture = false;  // since the page last ran the session
  bool changed = false;
  bool pages = false;        // the inspector's pages come with the picture
  retrace::PlayerState state;
  std::vector<std::string> requests;  // as JSON, oldest first
  std::vector<Save> saves;
  std::vector<std::string> named;     // the files named so far
  std::vector<std::pair<bool, std::string>> said;  // (error, line), in order
  std::vector<std::string> answers;

  void present(const retrace::Presentation& p) override {
    new_picture = new_picture || p.new_picture;
    changed = true;
    pages = p.pages != nullptr;
    state = p.state;
    // Every picture made goes to the screen with its place on the
    // timeline; each animation frame shows what the policy chooses of them.
    retrace::PageScreen& screen = retrace::page_screen();
    if (p.new_picture && p.picture != nullptr) {
      const auto due = std::chrono::duration_cast<std::chrono::nanoseconds>(p.due.time_since_epoch()).count();
      screen.add(retrace::TimelineEntry{++pictures, p.picture->period, due, p.by_clock}, p.picture->pixels.data(),
                 p.picture->dac.data());
    }
    screen.set_rate(p.rate);
  }
  std::uint64_t pictures = 0;  // made so far
  retrace::SaveOutcome save(const retrace::PeriodPicture& picture, const std::string& file, bool replace) override {
    // A name saved already is saved again only when asked, as natively; the
    // browser itself never replaces a file but names a new one.
    if (!file.empty() && !replace && std::find(named.begin(), named.end(), file) != named.end())
      return {retrace::SaveOutcome::Kind::not_saved, file + " exists (screenshot " + file + " replace replaces it)"};
    if (!file.empty()) named.push_back(file);
    Save& s = saves.emplace_back();
    s.period = picture.period;
    s.file = file;
    s.indices = picture.pixels;
    retrace::convert_colour_table(picture.dac.data(), retrace::rgba_layout, s.colours.data());
    std::string j = "{\"kind\":\"screenshot\",\"period\":" + std::to_string(picture.period) + ",\"file\":";
    json_string(j, file);
    requests.push_back(j + "}");
    return {retrace::SaveOutcome::Kind::pending, {}};
  }
  void set_fullscreen(bool on) override {
    requests.push_back(std::string("{\"kind\":\"fullscreen\",\"on\":") + json_bool(on) + "}");
  }
  void set_look(retrace::Look look) override {
    std::string j = "{\"kind\":\"look\",\"look\":";
    json_string(j, retrace::look_name(look));
    requests.push_back(j + "}");
  }
  void report(const std::string& line, bool error) override { said.emplace_back(error, line); }
  void answer(retrace::SourceId, const std::string& line) override { answers.push_back(line); }
};

struct Explorer {
  std::unique_ptr<retrace::SeekEngine> engine = std::make_unique<retrace::SeekEngine>();  // until explore_open
  std::optional<retrace::ExploreSession> session;  // made by explore_open, once a keyframe has had its chance
  PageFrontEnd front;
  std::vector<std::uint8_t> state;  // a kept state on its way in or out

  retrace::OverlayLayout layout;
  std::vector<retrace::OverlayPiece> drawn;
  std::vector<Piece> pieces;
  std::string hover;  // what the mouse is over in the inspector
  retrace::SourceId scripts = 0;  // command files handed in so far
  Save saving;                    // the screenshot request taken last
  Clock::time_point last_run{};   // when the session last ran
  std::vector<retrace::TextForms> display_lines;  // the info box's report of the display
  double display_lines_at = 0;
  std::string text;  // the last string handed out

  const retrace::SeekEngine& the_engine() const { return session ? session->engine() : *engine; }
};

std::unique_ptr<Explorer> explorer;

// The most pictures made in one run to catch up: as many as the screen
// keeps (pacing/picture_history.h).
constexpr int max_catch_up = static_cast<int>(retrace::PictureHistory::capacity);

// The engine comes first, without the session: a link's keyframe goes into
// it before the first picture is asked for.
Explorer& the_explorer() {
  if (!explorer) explorer = std::make_unique<Explorer>();
  return *explorer;
}

const char* hand_out(std::string text) {
  explorer->text = std::move(text);
  return explorer->text.c_str();
}

retrace::ExploreSession& session() { return *explorer->session; }

// The session as an input at `now` finds it: nothing due before the input
// is made after it, once it has acted.
retrace::ExploreSession& session_at(double now) {
  explorer->last_run = std::max(explorer->last_run, at_ms(now));
  return *explorer->session;
}

// The page's clock, for the session's figures: the same milliseconds as
// the times the page hands in.
Clock::time_point page_clock() { return at_ms(emscripten_get_now()); }

// What the display showed (the screen's report, as --stats gives it), for
// the info box: made again at most once a second, since its figures change
// with every refresh and the box is drawn again whenever they do.
const std::vector<retrace::TextForms>& display_lines() {
  Explorer& e = *explorer;
  const double now = emscripten_get_now();
  if (e.display_lines.empty() || now - e.display_lines_at >= 1000) {
    e.display_lines = retrace::page_screen().report(std::llround(now * 1e6));
    e.display_lines_at = now;
  }
  return e.display_lines;
}

retrace::OverlayContent page_content(const retrace::PlayerState& state) {
  const retrace::PeriodPicture& picture = session().engine().picture();
  const retrace::PageRoles roles = explorer->front.pages ? session().engine().pages().roles : retrace::PageRoles{};
  retrace::OverlayContent content = retrace::overlay_content(state, picture.frame, roles);
  if (!content.info.empty())
    for (const retrace::TextForms& forms : display_lines()) content.info.push_back(forms);
  return content;
}

}  // namespace

extern "C" {

// The uninterrupted show's last period, known before any engine is made
// (for what a link asks past the end).
EMSCRIPTEN_KEEPALIVE std::uint32_t explore_last_period() { return retrace::show_last_period; }

// A keyframe for a link (web/keyframes.js): the page writes a kept state's
// bytes at explore_state_buffer(size), then explore_import gives it to the
// engine; false for bytes the engine does not take (it then runs from the
// start, as without).
EMSCRIPTEN_KEEPALIVE std::uint8_t* explore_state_buffer(std::uint32_t size) {
  Explorer& e = the_explorer();
  e.state.resize(size);
  return e.state.data();
}
EMSCRIPTEN_KEEPALIVE bool explore_import() {
  Explorer& e = the_explorer();
  const bool taken = e.engine && e.engine->import_kept(e.state);
  std::vector<std::uint8_t>().swap(e.state);
  return taken;
}
// The state the engine itself keeps that a seek to `period` starts from, as
// a keyframe holds it: its size, the bytes at explore_state_buffer(size). The
// browser tests compare the build's keyframes with it.
EMSCRIPTEN_KEEPALIVE std::uint32_t explore_export(std::uint32_t period) {
  Explorer& e = the_explorer();
  const retrace::SeekEngine& engine = e.the_engine();
  e.state = engine.export_kept(engine.kept_for(period));
  return static_cast<std::uint32_t>(e.state.size());
}

// Makes the session (once) at `start`, paused or playing, in look `look` (0
// sharp, 1 pixels, 2 crt), over the engine; returns the last period.
EMSCRIPTEN_KEEPALIVE std::uint32_t explore_open(std::uint32_t start, bool paused, int look, double now) {
  Explorer& e = the_explorer();
  if (!e.session) {
    retrace::SessionSettings settings;
    settings.start = start;
    settings.paused = paused;
    settings.look = look >= 0 && look < static_cast<int>(retrace::all_looks.size())
                        ? retrace::all_looks[static_cast<std::size_t>(look)]
                        : retrace::Look::sharp;
    settings.clock = &page_clock;
    settings.quits = false;  // a tab is the user's to close
    retrace::page_screen().restart();
    e.session.emplace(std::move(e.engine), settings, e.front, at_ms(now));
    e.last_run = at_ms(now);
  }
  return session().engine().last_period();
}

// The drawable: the window in device pixels, and the text unit (font pixels
// in device pixels).
EMSCRIPTEN_KEEPALIVE void explore_view(int width, int height, int unit) { session().set_view({width, height, unit}); }

// The text unit for the window in device pixels: the player's, from its
// width and height, at least `least` (the page's smallest text).
EMSCRIPTEN_KEEPALIVE int explore_text_unit(int width, int height, int least) {
  return retrace::text_unit(width, height, least);
}

// The height of the timeline bar the player would lay out in such a view.
EMSCRIPTEN_KEEPALIVE int explore_bar_height(int width, int height, int unit) {
  return retrace::timeline_bar_box({width, height, unit}, false).h;
}

// A command line of a page control; false for a bad one (its error is the
// player's message).
EMSCRIPTEN_KEEPALIVE bool explore_command(const char* line, double now) { return session_at(now).execute(line, at_ms(now)); }

// A key as KeyboardEvent.key gives it: a character typed, or a key's name.
// `modifiers`: 1 Shift, 2 Ctrl, 4 Alt, 8 Meta (AltGr is not one: it types).
// Returns whether the key is bound, so that an unbound one stays the browser's.
EMSCRIPTEN_KEEPALIVE bool explore_key(const char* name, int modifiers, bool repeat, double now) {
  retrace::KeyInput key;
  const std::string_view text(name);
  if (text == " ") {
    key.key = retrace::NamedKey::space;
  } else if (const auto c = single_character(text)) {
    key.character = *c;
  } else {
    const auto named = std::find_if(dom_keys.begin(), dom_keys.end(), [&](const NamedDomKey& k) { return k.dom == text; });
    if (named == dom_keys.end()) return false;
    key.key = named->key;
  }
  key.shift = key.character == 0 && (modifiers & 1) != 0;  // a character has Shift in it already
  key.ctrl = (modifiers & 2) != 0;
  key.alt = (modifiers & 4) != 0;
  key.meta = (modifiers & 8) != 0;
  key.repeat = repeat;
  return session_at(now).press(key, at_ms(now));
}

// The mouse in device pixels: 0 moved, 1 pressed, 2 released, 3 left the page.
EMSCRIPTEN_KEEPALIVE void explore_mouse(int what, int x, int y, double now) {
  retrace::ExploreSession& s = session_at(now);
  switch (what) {
    case 0: s.mouse_move(x, y, at_ms(now)); break;
    case 1: s.mouse_down(x, y, at_ms(now)); break;
    case 2: s.mouse_up(x, y, at_ms(now)); break;
    default: s.mouse_left(at_ms(now)); break;
  }
}

// Wheel notches, positive away from the user; false when the browser keeps it.
EMSCRIPTEN_KEEPALIVE bool explore_wheel(int notches, bool ctrl_or_meta, double now) {
  return session_at(now).wheel(notches, ctrl_or_meta, at_ms(now));
}

// Runs the session at `now`: the script lines due, the picture due. Returns
// what changed since the last run: 1 a new picture (on the screen: web/screen_exports.cpp), 2 what
// is over it (explore_state, explore_overlay); the requests wait at
// explore_request.
EMSCRIPTEN_KEEPALIVE int explore_run(double now) {
  PageFrontEnd& f = explorer->front;
  retrace::ExploreSession& s = session();
  // Each picture due since the last run is made at its own time, as the
  // native session host makes them, so that the screen has every period to
  // choose from and mix, not only the one due at the animation frame. After
  // a long gap (a tab in the background) only the last few.
  const Clock::time_point until = at_ms(now);
  Clock::time_point t = explorer->last_run;
  for (int k = 0; k < max_catch_up && t < until; ++k) {
    const Clock::time_point wake = s.next_wake(t);
    if (wake <= t || wake >= until) break;
    s.run(wake);
    t = wake;
  }
  s.run(until);
  explorer->last_run = std::max(explorer->last_run, until);
  const int changed = (f.new_picture ? 1 : 0) | (f.changed ? 2 : 0);
  f.new_picture = f.changed = false;
  return changed;
}

// Milliseconds from `now` until the session has something to do without
// any input (a script's next line, a message that goes, the next period
// while playing); -1 for nothing.
EMSCRIPTEN_KEEPALIVE double explore_next_wake(double now) {
  const Clock::time_point wake = session().next_wake(at_ms(now));
  if (wake == Clock::time_point::max()) return -1;
  return std::max(0.0, std::chrono::duration<double, std::milli>(wake - at_ms(now)).count());
}

// The sections, for the scrub bar's marks, titled as everywhere else.
EMSCRIPTEN_KEEPALIVE std::uint32_t explore_section_count() {
  return static_cast<std::uint32_t>(retrace::show_sections().size());
}
EMSCRIPTEN_KEEPALIVE std::uint32_t explore_section_first(std::uint32_t i) {
  return retrace::show_sections()[i].first_period;
}
EMSCRIPTEN_KEEPALIVE const char* explore_section_title(std::uint32_t i) {
  return hand_out(retrace::section_title(retrace::show_sections()[i]));
}

// Runs ahead for about `budget_ms`; true once every period seeks fast.
EMSCRIPTEN_KEEPALIVE bool explore_prepare(double budget_ms) {
  return session().prepare(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double, std::milli>(budget_ms)));
}

// The state presented last as JSON, with the shown picture's frame, time
// and section, the speed's text, the info box's lines, the inspector's roles
// and hover text.
EMSCRIPTEN_KEEPALIVE const char* explore_state() {
  const retrace::PlayerState& s = explorer->front.state;
  const retrace::PeriodPicture& picture = session().engine().picture();
  std::string j = "{\"period\":" + std::to_string(s.period) + ",\"last\":" + std::to_string(s.last_period) +
                  ",\"shown\":" + std::to_string(picture.period) + ",\"frame\":" + std::to_string(picture.frame) +
                  ",\"playing\":" + json_bool(!s.paused) + ",\"speed_exponent\":" + std::to_string(s.speed) +
                  ",\"look\":";
  json_string(j, retrace::look_name(s.look));
  j += std::string(",\"info\":") + json_bool(s.info) + ",\"inspector\":" + json_bool(s.inspector) +
       ",\"help\":" + json_bool(s.help) + ",\"fullscreen\":" + json_bool(s.fullscreen) +
       ",\"bar\":" + json_bool(s.bar) + ",\"paused_mark\":" + json_bool(s.paused_mark) +
       ",\"dragging\":" + json_bool(s.dragging) + ",\"mouse\":[" + std::to_string(s.mouse_x) + "," +
       std::to_string(s.mouse_y) + "],\"messages\":[";
  for (std::size_t i = 0; i < s.messages.size(); ++i) {
    if (i) j += ',';
    json_string(j, s.messages[i]);
  }
  j += "],\"time\":";
  json_string(j, retrace::period_time_text(picture.period));
  j += ",\"speed_text\":";
  json_string(j, retrace::speed_text(s.speed));
  j += ",\"section\":";
  json_string(j, retrace::section_title(retrace::section_of(picture.period)));
  j += ",\"info_lines\":[";
  std::vector<std::string> lines = retrace::info_lines(s, picture.frame);
  if (s.info)
    for (const retrace::TextForms& forms : display_lines()) lines.push_back(forms.front());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) j += ',';
    json_string(j, lines[i]);
  }
  j += "],\"roles\":";
  if (explorer->front.pages) {
    const retrace::PageRoles& r = session().engine().pages().roles;
    const auto letter = [](retrace::Page p) { return std::string(1, static_cast<char>('A' + static_cast<int>(p))); };
    j += "{\"draw\":\"" + letter(r.draw) + "\",\"show\":\"" + letter(r.show) + "\",\"map\":\"" + letter(r.map) + "\"}";
  } else {
    j += "null";
  }
  j += ",\"hover\":";
  json_string(j, explorer->hover);
  j += "}";
  return hand_out(std::move(j));
}

// Lays out and draws the overlay for the state at `now`, without the pieces
// the page shows as its own elements (the help as text, the timeline bar as
// its controls); returns how many pieces there are (explore_piece).
EMSCRIPTEN_KEEPALIVE int explore_overlay() {
  Explorer& e = *explorer;
  const retrace::PlayerState& s = e.front.state;
  const retrace::ExploreSession& session = *e.session;
  e.layout = retrace::layout_overlays(session.player().view(), page_content(s));
  const retrace::PeriodPages* pages = e.front.pages ? &session.engine().pages() : nullptr;
  e.hover = pages ? retrace::inspector_hover(e.layout.inspector, session.engine().picture(), *pages, s.mouse_x, s.mouse_y)
                  : std::string();
  retrace::OverlayLayout drawn = e.layout;
  drawn.has_help = false;
  drawn.has_bar = false;
  retrace::draw_overlays(drawn, s, session.engine().picture(), pages, e.drawn);
  e.pieces.clear();
  for (const retrace::OverlayPiece& p : e.drawn)
    if (!p.box.empty()) e.pieces.push_back({p.box.x, p.box.y, p.box.w, p.box.h, p.image.rgba.data()});
  return static_cast<int>(e.pieces.size());
}

// Piece i of the last overlay drawn: x, y, width, height (int32) and a
// pointer to its width x height RGBA.
EMSCRIPTEN_KEEPALIVE const Piece* explore_piece(int i) { return &explorer->pieces[static_cast<std::size_t>(i)]; }

// The last overlay's layout as JSON, in device pixels: what is drawn where
// and where the page's own elements go (the help, the timeline bar).
EMSCRIPTEN_KEEPALIVE const char* explore_layout() {
  const retrace::OverlayLayout& l = explorer->layout;
  std::string j = "{\"unit\":" + std::to_string(l.unit) + ",\"bar\":";
  json_box(j, l.bar);
  j += ",\"text\":[";
  bool first = true;
  const auto text_box = [&](const char* what, bool has, const retrace::TextBox& t) {
    if (!has) return;
    if (!first) j += ',';
    first = false;
    j += "{\"what\":\"" + std::string(what) + "\",\"box\":";
    json_box(j, t.box);
    j += ",\"lines\":[";
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
      if (i) j += ',';
      json_string(j, t.lines[i]);
    }
    j += "]}";
  };
  text_box("info", l.has_info, l.info);
  text_box("messages", l.has_messages, l.messages);
  text_box("paused", l.has_paused_mark, l.paused_mark);
  j += "],\"help\":";
  if (l.has_help)
    json_box(j, l.help.box);
  else
    j += "null";
  j += ",\"inspector\":";
  if (l.has_inspector) {
    const retrace::InspectorLayout& in = l.inspector;
    j += "{\"header\":";
    json_box(j, in.header.box);
    j += ",\"pages\":[";
    for (std::size_t p = 0; p < in.pages.size(); ++p) {
      if (p) j += ',';
      j += "{\"label\":";
      json_box(j, in.pages[p].label);
      j += ",\"label_text\":";
      json_string(j, in.pages[p].label_text);
      j += ",\"picture\":";
      json_box(j, in.pages[p].picture);
      j += std::string(",\"picture_view\":") + json_bool(in.pages[p].picture_view) + "}";
    }
    j += "],\"palette_label\":";
    json_box(j, in.palette_label);
    j += ",\"palette\":";
    json_box(j, in.palette);
    j += ",\"cell\":" + std::to_string(in.cell) + ",\"notes\":";
    json_box(j, in.notes.box);
    j += ",\"notes_lines\":" + std::to_string(in.notes_lines) + "}";
  } else {
    j += "null";
  }
  j += "}";
  return hand_out(std::move(j));
}

// The help, made from the one command table: [[keys, what they do], ...].
EMSCRIPTEN_KEEPALIVE const char* explore_help() {
  std::string j = "[";
  const std::vector<retrace::HelpLine> lines = retrace::help_lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) j += ',';
    j += '[';
    json_string(j, lines[i].keys);
    j += ',';
    json_string(j, lines[i].does);
    j += ']';
  }
  j += "]";
  return hand_out(std::move(j));
}

// The next request for the page as JSON ({"kind": "screenshot", "period":
// N, "file": "..."}, {"kind": "fullscreen", "on": b}, {"kind": "look",
// "look": "crt"}), or an empty string when there is none. A screenshot's
// picture is at explore_save_indices and explore_save_colours until the
// next request is taken.
EMSCRIPTEN_KEEPALIVE const char* explore_request() {
  PageFrontEnd& f = explorer->front;
  if (f.requests.empty()) return hand_out({});
  std::string r = std::move(f.requests.front());
  f.requests.erase(f.requests.begin());
  if (r.starts_with("{\"kind\":\"screenshot\"")) {
    explorer->saving = std::move(f.saves.front());
    f.saves.erase(f.saves.begin());
  }
  return hand_out(std::move(r));
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* explore_save_indices() { return explorer->saving.indices.data(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* explore_save_colours() { return explorer->saving.colours.data(); }

EMSCRIPTEN_KEEPALIVE void explore_saved(const char* name, double now) { session_at(now).saved(name, at_ms(now)); }
EMSCRIPTEN_KEEPALIVE void explore_not_saved(const char* reason, double now) { session_at(now).not_saved(reason, at_ms(now)); }
EMSCRIPTEN_KEEPALIVE void explore_fullscreen(bool on) { session().fullscreen_changed(on); }

// A command file's text, run line by line by the session as if typed, each
// `wait` from when it was due.
EMSCRIPTEN_KEEPALIVE void explore_script(const char* name, const char* text, double now) {
  Explorer& e = *explorer;
  session_at(now);
  const retrace::SourceId id = ++e.scripts;
  e.session->open_source(id, name, retrace::SourceKind::script, at_ms(now));
  e.session->feed(id, text, at_ms(now));
  e.session->end_source(id, at_ms(now));
}

// Whether every command file's lines have run, their screenshots made; and
// the exit status a run of them would end with (1 after a bad line).
EMSCRIPTEN_KEEPALIVE bool explore_script_done() { return session().scripts_over(); }
EMSCRIPTEN_KEEPALIVE int explore_status() { return session().exit_status(); }

// What the session said since the last call, in order, as JSON:
// [[error, line], ...]: a bad line of a script or a picture not saved (an
// error), a saved picture.
EMSCRIPTEN_KEEPALIVE const char* explore_said() {
  std::string j = "[";
  for (const auto& [error, line] : explorer->front.said) {
    if (j.size() > 1) j += ',';
    j += std::string("[") + json_bool(error) + ",";
    json_string(j, line);
    j += "]";
  }
  explorer->front.said.clear();
  return hand_out(j + "]");
}

// A script's status answers since the last call, one a line.
EMSCRIPTEN_KEEPALIVE const char* explore_answers() {
  std::string text;
  for (const std::string& line : explorer->front.answers) text += line + "\n";
  explorer->front.answers.clear();
  return hand_out(std::move(text));
}

}  // extern "C"
