#pragma once
// What the terminal can draw, from its replies to the queries sent at start
// (not from the name in TERM): the kitty graphics protocol if it answers the
// kitty query, sixel if its device attributes list it (4), else the blocks,
// which need only 24-bit colour. The device attributes come last in each
// round of queries: every terminal answers them, and in order, so their reply
// means that every other reply of the round has come.
//
// No query may leave a trace. The kitty query is an APC string, which most
// terminals ignore but some take for something to show: tmux (3.3a) makes it
// the pane's title, GNU screen its status line, the Linux console prints it.
// So it goes in a second round, only to a terminal whose secondary device
// attributes say it is of the VT100 or VT220 class, as every terminal of the
// kitty protocol says (kitty, WezTerm, Konsole, ghostty); tmux says 84 ('T'),
// screen 83 ('S'), xterm 41, VTE 65, and the Linux console says nothing.
#include <string_view>
#include <vector>

#include "terminal/input_decoder.h"

namespace retrace {

enum class TermDrawing { automatic, blocks, sixel, kitty };

const char* drawing_name(TermDrawing drawing);
// For --terminal=NAME: blocks, sixel, kitty. False if there is no such one.
bool find_drawing(std::string_view name, TermDrawing& drawing);

// The first round: the size of a cell and of the text area in pixels (tmux
// answers neither, and shows nothing), the secondary then the primary device
// attributes.
inline constexpr std::string_view capability_queries = "\x1b[16t\x1b[14t\x1b[>c\x1b[c";
// The second round: a kitty graphics query (a 1x1 picture it only checks),
// then the primary device attributes again.
inline constexpr std::string_view kitty_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";

struct TermReplies {
  bool answered = false;  // the device attributes came
  int terminal_type = -1;  // the secondary device attributes' first number, -1 if none came
  bool kitty = false;
  bool sixel = false;
  int cell_w = 0, cell_h = 0;  // from the cell size report, 0 if none
  int area_w = 0, area_h = 0;  // from the text area report, 0 if none
};

// Takes in a reply event; returns false for any other event.
bool take_reply(const TermEvent& event, TermReplies& replies);

// Whether the first round's replies allow the kitty query.
bool may_ask_kitty(const TermReplies& replies);

// The drawing to use: the one asked for, or for automatic, the best the
// replies show.
TermDrawing choose_drawing(TermDrawing asked, const TermReplies& replies);

// A cell's size in pixels: the terminal's report, else the text area's (from
// the report or `ioctl_w` x `ioctl_h`, the kernel's window size in pixels,
// 0 when unknown) shared among cols x rows; 0 when nothing tells.
struct CellSize {
  int w = 0, h = 0;
};
CellSize cell_size(const TermReplies& replies, int cols, int rows, int ioctl_w, int ioctl_h);

}  // namespace retrace
