/*
 * Fits text to a width counted in chars, one per column. Cutting goes through elided(): fitted()
 * falls back on it when no form fits, and first_rows() reaches it through continued() for the last
 * row it keeps. wrap() stands apart and drops no words.
 */
#include "player/text_fitting.h"

namespace retrace {

std::string elided(const std::string& text, std::size_t columns) {
  if (text.size() <= columns) return text;
  if (columns < elision_mark.size()) return {};  // not even the mark: nothing rather than part of it
  if (columns == elision_mark.size()) return std::string(elision_mark);
  std::string cut = text.substr(0, columns - elision_mark.size());
  // "sine..." rather than "sine ...": the mark joins what it cuts.
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut + std::string(elision_mark);
}

// Takes the first form that fits, so the forms must come longest first.
std::string fitted(const TextForms& forms, std::size_t columns) {
  if (forms.empty()) return {};
  for (const std::string& form : forms)
    if (form.size() <= columns) return form;
  return elided(forms.back(), columns);
}

std::string continued(const std::string& line, std::size_t columns) {
  // The mark is added before cutting, so an overlong line still ends in one: "sine" gives "sine
  // ..." in 8 columns, "sine..." in 7.
  return elided(line + " " + std::string(elision_mark), columns);
}

std::vector<std::string> first_rows(const std::vector<std::string>& lines, std::size_t rows, std::size_t columns) {
  if (lines.size() <= rows) return lines;
  std::vector<std::string> shown;
  // Must come before back(), which needs a row to exist.
  if (rows == 0) return shown;
  shown.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(rows));
  // Only this row is held to `columns`; the others are returned as they came.
  shown.back() = continued(shown.back(), columns);
  return shown;
}

std::vector<std::string> wrap(const std::string& text, std::size_t columns) {
  std::vector<std::string> lines;
  if (columns == 0) return lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t space = text.find(' ', at);
    if (space == std::string::npos) space = text.size();
    std::string word = text.substr(at, space - at);
    if (!line.empty() && line.size() + 1 + word.size() > columns) {
      lines.push_back(line);
      line.clear();
    }
    // With 4 columns "abcdefghij" gives "abcd" and "efgh"; "ij" stays in `word` and starts a line
    // that later words may join.
    while (word.size() > columns) {  // a word longer than a line goes on over the next
      if (!line.empty()) {
        lines.push_back(line);
        line.clear();
      }
      lines.push_back(word.substr(0, columns));
      word.erase(0, columns);
    }
    line += (line.empty() ? "" : " ") + word;
    // After the last word this is one past the size, which ends the loop.
    at = space + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace retrace
