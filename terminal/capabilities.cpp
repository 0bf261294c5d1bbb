/*
 * Folds the terminal's reply events into one TermReplies record, then decides from it. take_reply
 * fills the record event by event; may_ask_kitty reads the terminal type before the kitty query,
 * so that reply must be in first. choose_drawing and cell_size work from whatever has been
 * gathered.
 */
#include "terminal/capabilities.h"

#include <algorithm>

namespace retrace {

const char* drawing_name(TermDrawing drawing) {
  switch (drawing) {
    case TermDrawing::blocks: return "blocks";
    case TermDrawing::sixel: return "sixel";
    case TermDrawing::kitty: return "kitty";
    case TermDrawing::automatic: break;
  }
  return "automatic";
}

bool find_drawing(std::string_view name, TermDrawing& drawing) {
  // Automatic is not in this list, so the name "automatic" returns false and leaves `drawing`
  // untouched.
  for (TermDrawing d : {TermDrawing::blocks, TermDrawing::sixel, TermDrawing::kitty}) {
    if (name == drawing_name(d)) {
      drawing = d;
      return true;
    }
  }
  return false;
}

bool take_reply(const TermEvent& event, TermReplies& replies) {
  switch (event.kind) {
    case TermEvent::Kind::attributes:
      replies.answered = true;
      // The first number is the terminal's class; the rest are its features.
      replies.sixel = std::find(event.attributes.begin() + (event.attributes.empty() ? 0 : 1),
                                event.attributes.end(), 4) != event.attributes.end();
      return true;
    case TermEvent::Kind::secondary_attributes:
      replies.terminal_type = event.attributes.empty() ? 0 : event.attributes[0];
      return true;
    case TermEvent::Kind::kitty_reply:
      // A later failed reply cannot undo an earlier OK.
      replies.kitty = replies.kitty || event.ok;
      return true;
    case TermEvent::Kind::cell_pixels:
      replies.cell_w = event.width;
      replies.cell_h = event.height;
      return true;
    case TermEvent::Kind::text_area_pixels:
      replies.area_w = event.width;
      replies.area_h = event.height;
      return true;
    default: return false;
  }
}

bool may_ask_kitty(const TermReplies& replies) {
  // The initial -1, no reply, refuses the query; an empty attribute list was stored as 0 and
  // allows it.
  return replies.terminal_type == 0 || replies.terminal_type == 1;
}

TermDrawing choose_drawing(TermDrawing asked, const TermReplies& replies) {
  // An explicit choice wins even if no reply supports it.
  if (asked != TermDrawing::automatic) return asked;
  if (replies.kitty) return TermDrawing::kitty;
  if (replies.sixel) return TermDrawing::sixel;
  return TermDrawing::blocks;
}

CellSize cell_size(const TermReplies& replies, int cols, int rows, int ioctl_w, int ioctl_h) {
  if (replies.cell_w > 0 && replies.cell_h > 0) return {replies.cell_w, replies.cell_h};
  // Guards the divisions below, which round down: 1000x600 pixels over 80x24 cells give 12x25.
  if (cols <= 0 || rows <= 0) return {};
  if (replies.area_w > 0 && replies.area_h > 0) return {replies.area_w / cols, replies.area_h / rows};
  if (ioctl_w > 0 && ioctl_h > 0) return {ioctl_w / cols, ioctl_h / rows};
  return {};
}

}  // namespace retrace
