// The user's documents follow the program's own tables: the guide
// (docs/guide.md) lists every command of the command table with its
// arguments and every default binding with the command it runs, the manual
// page every command; and each command line the guide and the README give
// as an example is one the program takes. A command or a key added,
// renamed or rebound without its documents fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "manual_page_text.h"
#include "player/bindings.h"
#include "player/commands.h"
#include "run/option_parser.h"

namespace retrace {
namespace {

using testing::plain_roff;
using testing::read_text;

const std::string guide_path = RETRACE_SOURCE_DIR "/docs/guide.md";
const std::string readme_path = RETRACE_SOURCE_DIR "/README.md";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines under a Markdown heading ("## Commands"), up to the next heading
// of its level or above.
std::vector<std::string> markdown_section(const std::string& text, const std::string& heading) {
  const std::size_t level = heading.find(' ');
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : lines_of(text)) {
    const std::size_t hashes = line.find_first_not_of('#');
    const bool is_heading = hashes > 0 && hashes != std::string::npos && line[hashes] == ' ';
    if (is_heading && hashes <= level) inside = line == heading;
    else if (inside) lines.push_back(line);
  }
  return lines;
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// What a text holds in `code`, or "" for a text that is not one code span.
std::string code_of(const std::string& text) {
  if (text.size() < 2 || text.front() != '`' || text.back() != '`') return {};
  return text.substr(1, text.size() - 2);
}

// The command as its entry names it: "goto N|m:ss.ss|end", "play".
std::string form_of(const CommandInfo& info) {
  std::string form(info.name);
  if (!info.arguments.empty()) form.append(" ").append(info.arguments);
  return form;
}

// Each command of the table named exactly once among `forms`, with its
// arguments, and no form that names anything else.
void expect_every_command_once(const std::vector<std::string>& forms, const std::string& where) {
  for (const CommandInfo& info : command_table) {
    EXPECT_EQ(std::count(forms.begin(), forms.end(), form_of(info)), 1)
        << where << " names '" << form_of(info) << "' not once";
  }
  for (const std::string& form : forms) {
    const bool known = std::any_of(command_table.begin(), command_table.end(),
                                   [&](const CommandInfo& info) { return form_of(info) == form; });
    EXPECT_TRUE(known) << where << " names '" << form << "', which is no command of the table";
  }
}

// The commands an entry of the guide's list names: "- `play`, `pause`:
// ..." names play and pause; "- `goto N|m:ss.ss|end`: ..." one form.
std::vector<std::string> entry_forms(const std::string& line) {
  std::vector<std::string> forms;
  if (line.rfind("- `", 0) != 0) return forms;
  std::size_t at = 2;
  for (;;) {
    const std::size_t close = line.find('`', at + 1);
    if (close == std::string::npos) break;
    forms.push_back(line.substr(at + 1, close - at - 1));
    at = close + 1;
    if (line.compare(at, 3, ", `") != 0) break;
    at += 2;
  }
  return forms;
}

TEST(UserDocs, TheGuideListsEveryCommandWithItsArguments) {
  const std::string guide = read_text(guide_path);
  ASSERT_FALSE(guide.empty()) << "no " << guide_path;
  std::vector<std::string> forms;
  for (const std::string& line : markdown_section(guide, "## Commands")) {
    const std::vector<std::string> named = entry_forms(line);
    forms.insert(forms.end(), named.begin(), named.end());
  }
  expect_every_command_once(forms, "the guide's Commands");
}

TEST(UserDocs, TheGuidesKeyTableIsTheBindingTable) {
  const std::string guide = read_text(guide_path);
  ASSERT_FALSE(guide.empty()) << "no " << guide_path;
  // Each row: | `input` | `command` (or nothing) | what it does |
  std::map<std::pair<std::string, std::string>, int> rows;
  for (const std::string& line : markdown_section(guide, "### Keys and mouse")) {
    if (line.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) cells.push_back(trimmed(cell));
    ASSERT_GE(cells.size(), 3u) << line;
    EXPECT_TRUE(cells[1].empty() || !code_of(cells[1]).empty()) << "not a command: " << line;
    ++rows[{code_of(cells[0]), code_of(cells[1])}];
  }
  for (const Binding& binding : default_bindings) {
    const std::pair<std::string, std::string> row{std::string(binding.input), std::string(binding.command)};
    const auto found = rows.find(row);
    if (found == rows.end() || found->second == 0) {
      ADD_FAILURE() << "the guide has no row for " << row.first << " bound to '" << row.second << "'";
      continue;
    }
    --found->second;
  }
  for (const auto& [row, left] : rows) {
    EXPECT_EQ(left, 0) << "the guide binds " << row.first << " to '" << row.second
                       << "', which the binding table does not";
  }
}

// A tag line of the manual page as plain text: ".BR play \", \" pause" is
// "play, pause". The two-font macros join their arguments without a space.
std::string roff_tag_text(const std::string& line) {
  if (line.empty() || line.front() != '.') return plain_roff(line);
  const std::size_t space = line.find(' ');
  const std::string macro = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
  std::vector<std::string> arguments;
  for (std::size_t at = space; at != std::string::npos && at < line.size();) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string::npos) break;
    std::size_t end = 0;
    if (line[at] == '"') {
      end = line.find('"', at + 1);
      arguments.push_back(line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
      if (end != std::string::npos) ++end;
    } else {
      end = line.find(' ', at);
      arguments.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    at = end;
  }
  std::string text;
  for (const std::string& argument : arguments) text += (macro.size() == 1 && !text.empty() ? " " : "") + argument;
  return plain_roff(text);
}

TEST(UserDocs, TheManualPageListsEveryCommandWithItsArguments) {
  const std::string page = read_text(RETRACE_MANUAL_PAGE);
  ASSERT_FALSE(page.empty()) << "no " RETRACE_MANUAL_PAGE;
  // Each entry: a .TP, then its tag, whose commands are parted by ", ".
  std::vector<std::string> forms;
  bool tag_next = false;
  for (const std::string& line : testing::section(page, "COMMANDS")) {
    if (line.rfind(".TP", 0) == 0) {
      tag_next = true;
      continue;
    }
    if (!tag_next) continue;
    tag_next = false;
    std::string text = roff_tag_text(line);
    for (std::size_t comma; (comma = text.find(", ")) != std::string::npos; text.erase(0, comma + 2))
      forms.push_back(text.substr(0, comma));
    forms.push_back(text);
  }
  expect_every_command_once(forms, "the manual page's COMMANDS");
}

// The lines a Markdown text shows as code: indented by four spaces, or in
// a fence, with the fence's language ("" for none).
std::vector<std::pair<std::string, std::string>> code_lines(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> lines;
  bool fenced = false;
  std::string language;
  for (const std::string& line : lines_of(text)) {
    if (line.rfind("```", 0) == 0) {
      fenced = !fenced;
      language = fenced ? line.substr(3) : "";
    } else if (fenced) {
      lines.emplace_back(language, line);
    } else if (line.rfind("    ", 0) == 0 && line.find_first_not_of(' ') != std::string::npos) {
      lines.emplace_back("", line.substr(4));
    }
  }
  return lines;
}

// The arguments of every retrace command in a shell line: from the word
// `retrace` (or a path ending in /retrace) to the end of that command.
std::vector<std::vector<std::string>> retrace_commands(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  // Up to a comment.
  for (std::string word; in >> word && word.front() != '#';) words.push_back(word);
  const auto ends_command = [](const std::string& w) {
    return w == "|" || w == "||" || w == "&" || w == "&&" || w == ";" || w.front() == '>' || w.front() == '<' ||
           w.rfind("2>", 0) == 0;
  };
  std::vector<std::vector<std::string>> commands;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w != "retrace" && !(w.size() > 8 && w.compare(w.size() - 8, 8, "/retrace") == 0)) continue;
    std::vector<std::string> args{"retrace"};
    while (i + 1 < words.size() && !ends_command(words[i + 1])) args.push_back(words[++i]);
    commands.push_back(args);
  }
  return commands;
}

TEST(UserDocs, EveryExampleIsACommandLineOrCommandTheProgramTakes) {
  int command_file_lines = 0;
  for (const std::string& path : {readme_path, guide_path}) {
    SCOPED_TRACE(path);
    const std::string text = read_text(path);
    ASSERT_FALSE(text.empty()) << "no " << path;
    int retrace_lines = 0;
    for (const auto& [language, line] : code_lines(text)) {
      if (language == "commands") {
        // A command file's lines.
        ++command_file_lines;
        const ParsedCommand parsed = parse_command(line);
        EXPECT_TRUE(parsed.ok || parsed.empty) << line << ": " << parsed.error;
        continue;
      }
      if (!language.empty()) continue;  // another language's code
      for (const std::vector<std::string>& args : retrace_commands(line)) {
        ++retrace_lines;
        std::vector<const char*> argv;
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        Options options;
        std::string error;
        EXPECT_TRUE(parse_options(static_cast<int>(argv.size()), argv.data(), options, error)) << line << ": " << error;
      }
    }
    EXPECT_GT(retrace_lines, 0) << "no example command line found";
  }
  EXPECT_GT(command_file_lines, 0) << "no example command file found";
}

}  // namespace
}  // namespace retrace
