#pragma once
// The manual page as the tests read it: a file's text, one section's lines,
// and roff as plain text.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace retrace::testing {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Roff as plain text: font changes gone, escapes as the characters they
// stand for.
inline std::string plain_roff(const std::string& roff) {
  std::string out;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] != '\\' || i + 1 >= roff.size()) {
      out += roff[i];
      continue;
    }
    const char next = roff[++i];
    if (next == 'f' && i + 1 < roff.size()) {
      ++i;  // \fB, \fI, \fR, \fP
    } else if (next == '-') {
      out += '-';
    } else if (next == ' ') {
      out += ' ';
    } else if (next == 'e') {
      out += '\\';
    }  // \& and \% stand for nothing
  }
  return out;
}

// The lines of the manual page from `from` up to the next section heading.
inline std::vector<std::string> section(const std::string& page, const std::string& from) {
  std::vector<std::string> lines;
  std::istringstream in(page);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH ", 0) == 0) inside = line == ".SH " + from;
    else if (inside) lines.push_back(line);
  }
  return lines;
}

}  // namespace retrace::testing
