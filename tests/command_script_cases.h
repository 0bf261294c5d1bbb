#pragma once
// The table of command scripts every front end must run alike
// (tests/fixtures/command_scripts.txt): each case's lines, the pictures it
// saves, what it says and its exit status.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace retrace::testing {

struct ScriptCase {
  std::string name;
  std::string text;  // the command file
  std::vector<std::pair<std::string, std::uint32_t>> shots;
  std::vector<std::string> said;
  int status = -1;
};

inline std::vector<ScriptCase> read_script_cases(const std::string& path) {
  std::ifstream in(path);
  std::vector<ScriptCase> cases;
  std::string line, part;
  while (std::getline(in, line)) {
    if (line.rfind("=== ", 0) == 0) {
      cases.push_back({line.substr(4), {}, {}, {}, -1});
      part = "text";
    } else if (cases.empty()) {
      continue;  // the file's own comments
    } else if (line.rfind("--- status ", 0) == 0) {
      cases.back().status = std::stoi(line.substr(11));
    } else if (line.rfind("--- ", 0) == 0) {
      part = line.substr(4);
    } else if (part == "text") {
      cases.back().text += line + "\n";
    } else if (part == "shots" && !line.empty()) {
      std::istringstream words(line);
      std::string file;
      std::uint32_t period = 0;
      words >> file >> period;
      cases.back().shots.emplace_back(file, period);
    } else if (part == "said" && !line.empty()) {
      cases.back().said.push_back(line);
    }
  }
  return cases;
}

}  // namespace retrace::testing
