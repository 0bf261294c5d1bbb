#include "session/command_source.h"

namespace retrace {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

void LineSplitter::feed(std::string_view bytes) {
  if (ended_) return;
  // The mark can arrive split over several reads: its bytes are held back
  // in `partial_` until it is whole or known not to be one.
  for (const char c : bytes) {
    ++started_;
    if (c == '\n') {
      complete();
      continue;
    }
    if (partial_.size() < most_line_bytes) {
      partial_ += c;
      if (started_ == byte_order_mark.size() && partial_ == byte_order_mark) partial_.clear();
    } else {
      too_long_ = true;
    }
  }
}

void LineSplitter::end() {
  if (ended_) return;
  if (!partial_.empty() || too_long_) complete();
  ended_ = true;
}

LineSplitter::Line LineSplitter::take() {
  Line line = std::move(lines_.front());
  lines_.erase(lines_.begin());
  return line;
}

void LineSplitter::complete() {
  lines_.push_back(Line{std::move(partial_), ++numbered_, too_long_});
  partial_.clear();
  too_long_ = false;
}

}  // namespace retrace
