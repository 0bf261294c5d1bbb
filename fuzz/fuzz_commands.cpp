// Any text as a command file, run through the player, then its overlays laid
// out and drawn at a size the input picks: parsing never fails other than
// with an error message, and every laid-out box stays inside the view.
//
// Input: two bytes each for the width and height (160 to 4255 by 120 to
// 4215: the smallest window up), one for the text unit (from 1 to what makes
// the view at least 160x120 units of the font's pixels), then the command
// file's text.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "player/layout.h"
#include "player/overlay_drawing.h"
#include "player/script.h"
#include "runtime/show_periods.h"

namespace {

using namespace retrace;

void check_inside(const Box& b, const PlayerView& view) {
  if (b.empty()) return;
  if (b.x < 0 || b.y < 0 || b.x + b.w > view.width || b.y + b.h > view.height) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  PlayerView view;
  view.width = 160 + (data[0] | (data[1] & 0x0F) << 8);
  view.height = 120 + (data[2] | (data[3] & 0x0F) << 8);
  view.unit = 1 + data[4] % std::max(1, std::min(view.width / 160, view.height / 120));
  const std::string_view text(reinterpret_cast<const char*>(data + 5), size - 5);

  std::chrono::steady_clock::time_point now{};
  Player player(show_last_period, 0, false, Look::sharp, now);
  player.set_view(view);
  Script script("fuzz", text);
  for (int lines = 0; lines < 200 && script.run_line(player, now); ++lines) {
    for (PlayerRequest request; player.take_request(request);) {
      if (request.period > show_last_period) std::abort();
    }
    // At most a minute a line, so that long waits stay cheap.
    now += std::min<std::chrono::steady_clock::duration>(script.wait(), std::chrono::minutes(1));
    player.update(now);
  }
  for (const std::string& error : script.errors())
    if (error.empty()) std::abort();

  PlayerState state = player.state(now);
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
  return 0;
}
