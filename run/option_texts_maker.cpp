// retrace-option-texts: run at build time, writes the manual page from its
// template with the synopsis and the option list made from the option table
// put in, and the bash completion file (run/option_texts.h).
//   retrace-option-texts TEMPLATE MANUAL_PAGE COMPLETION
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "run/option_texts.h"

namespace {

// The template's lines that stand for what the table makes.
constexpr const char* synopsis_mark = ".\\\" retrace: the synopsis, from the option table";
constexpr const char* options_mark = ".\\\" retrace: the option list, from the option table";

bool write_file(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "retrace-option-texts: cannot write %s\n", path);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: retrace-option-texts TEMPLATE MANUAL_PAGE COMPLETION\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "retrace-option-texts: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string page, line;
  int marks = 0;
  while (std::getline(in, line)) {
    if (line == synopsis_mark) {
      page += retrace::manual_synopsis();
      ++marks;
    } else if (line == options_mark) {
      page += retrace::manual_options();
      ++marks;
    } else {
      page += line + '\n';
    }
  }
  if (marks != 2) {
    std::fprintf(stderr, "retrace-option-texts: %s lacks the synopsis or the option list's mark\n", argv[1]);
    return 1;
  }
  return write_file(argv[2], page) && write_file(argv[3], retrace::bash_completion()) ? 0 : 1;
}
