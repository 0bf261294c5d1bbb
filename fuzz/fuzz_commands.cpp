// Any text as a command file, run by explore mode's session headless in
// pieces the input cuts, then the player's overlays laid out and drawn at a
// size the input picks: a line never fails other than with an error message
// that is valid text, and every laid-out box stays inside the view.
//
// Input: two bytes each for the width and height (160 to 4255 by 120 to
// 4215: the smallest window up), one for the text unit (from 1 to what makes
// the view at least 160x120 units of the font's pixels), one for how many
// bytes each piece of the file has (1 to 256), then the command file's text.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "player/layout.h"
#include "player/overlay_drawing.h"
#include "runtime/show_periods.h"
#include "session/explore_session.h"
#include "text/utf8.h"

namespace {

using namespace retrace;
using Clock = std::chrono::steady_clock;

void check_inside(const Box& b, const PlayerView& view) {
  if (b.empty()) return;
  if (b.x < 0 || b.y < 0 || b.x + b.w > view.width || b.y + b.h > view.height) std::abort();
}

void check_text(std::string_view text) {
  if (text.empty()) std::abort();
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = decode_utf8(text, i, c);
    if (length == 0 || c < 0x20 || c == 0x7F) std::abort();  // a byte no terminal shows as it is
    i += length;
  }
}

// Saves nothing: the session's picture is checked instead.
struct Checker : SessionFrontEnd {
  void present(const Presentation&) override { std::abort(); }  // headless shows nothing
  SaveOutcome save(const PeriodPicture& picture, const std::string&, bool) override {
    if (picture.period > show_last_period) std::abort();
    return {SaveOutcome::Kind::saved, "fuzz.png"};
  }
  void set_fullscreen(bool) override {}
  void set_look(Look) override {}
  void report(const std::string& line, bool) override { check_text(line); }
  void answer(SourceId, const std::string& line) override { check_text(line); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  PlayerView view;
  view.width = 160 + (data[0] | (data[1] & 0x0F) << 8);
  view.height = 120 + (data[2] | (data[3] & 0x0F) << 8);
  view.unit = 1 + data[4] % std::max(1, std::min(view.width / 160, view.height / 120));
  const std::size_t piece = 1 + data[5];
  std::string_view text(reinterpret_cast<const char*>(data + 6), size - 6);
  // A few hundred lines at most, so that each input stays cheap.
  text = text.substr(0, 8192);

  // One engine for every input, run ahead over the whole show once: its
  // seeks are exact from any state, and then cheap.
  static std::unique_ptr<SeekEngine> engine = [] {
    auto made = std::make_unique<SeekEngine>();
    while (!made->prepare(std::chrono::seconds(1))) {
    }
    return made;
  }();
  Clock::time_point now{};
  Checker front;
  SessionSettings settings;
  settings.headless = true;
  ExploreSession session(std::move(engine), settings, front, now);
  session.set_view(view);
  session.open_source(1, "fuzz", SourceKind::script, now);
  for (std::size_t at = 0; at < text.size(); at += piece) session.feed(1, text.substr(at, piece), now);
  session.end_source(1, now);
  for (int turns = 0; turns < 400 && !session.done(); ++turns) {
    session.run(now);
    // At most a minute a wait, so that long waits stay cheap.
    const Clock::time_point due = session.next_line_due();
    if (due == Clock::time_point::max()) break;
    now = std::min(due, now + std::chrono::minutes(1));
  }

  PlayerState state = session.player().state(now);
  state.info = state.paused_mark = state.bar = true;
  state.messages.push_back("a message long enough to need cutting at the smallest sizes of all");
  const OverlayLayout layout = layout_overlays(view, overlay_content(state, 1, PageRoles{}));
  for (const TextBox* t : {&layout.info, &layout.messages, &layout.paused_mark, &layout.help})
    check_inside(t->box, view);
  check_inside(layout.bar, view);
  if (layout.has_inspector) {
    check_inside(layout.inspector.palette, view);
    for (const InspectorTile& tile : layout.inspector.pages) {
      check_inside(tile.picture, view);
      check_inside(tile.label, view);
    }
  }
  if (!state.inspector) {
    std::vector<OverlayPiece> pieces;
    PeriodPicture picture;
    draw_overlays(layout, state, picture, nullptr, pieces);
  }
  engine = session.give_back_engine();
  return 0;
}
