#pragma once
// Text made to fit a number of columns without ever reading as something it
// is not. A value comes with its shorter forms, declared where the value is
// made (the total dropped, then the label: "period  4300 / 5955",
// "period  4300", "4300"); a layout shows the longest that fits, and only
// where even the shortest does not fit, the shortest cut with a visible mark
// at its end ("sine wa..."), never a cut that looks whole ("period 430").
// Running text wraps at spaces instead.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace retrace {

// A value's text, longest form first.
using TextForms = std::vector<std::string>;

// What a cut text ends with: the 8x8 font has ASCII only.
inline constexpr std::string_view elision_mark = "...";

// `text` whole where it fits `columns`, else cut with the mark at its end;
// empty where not even the mark fits.
std::string elided(const std::string& text, std::size_t columns);

// The longest of `forms` that fits `columns`, else the last one elided.
std::string fitted(const TextForms& forms, std::size_t columns);

// A line after which more lines were left out: the mark after it (" ..."),
// the line cut to make room where it must.
std::string continued(const std::string& line, std::size_t columns);

// `lines` in at most `rows` rows: all of them, or the first rows - 1 and
// the next one continued.
std::vector<std::string> first_rows(const std::vector<std::string>& lines, std::size_t rows, std::size_t columns);

// Words of `text` in lines of at most `columns` characters; a word longer
// than a line goes on over as many lines as it needs.
std::vector<std::string> wrap(const std::string& text, std::size_t columns);

}  // namespace retrace
