// The texts made from the option table agree with it and with each other:
// --help, the manual page the build writes (its synopsis and option list)
// and the bash completion. A row added, renamed or moved to other runs, or a
// text made wrong, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run/option_parser.h"
#include "run/option_table.h"
#include "run/option_texts.h"
#include "manual_page_text.h"
#include "terminal_test_support.h"
#include "test_capture_support.h"

namespace retrace {
namespace {

using testing::plain_roff;
using testing::read_text;
using testing::section;
using testing::TempDir;

// The words of a text, with every run of white space one space.
std::string flat(const std::string& text) {
  std::istringstream words(text);
  std::string out;
  for (std::string word; words >> word;) out.append(out.empty() ? "" : " ").append(word);
  return out;
}

// What a row's help says, flattened: list items as term and text.
std::string help_words(const OptionRow& row) {
  std::string text = filled_help(row.help);
  std::replace(text.begin(), text.end(), '\n', ' ');
  return flat(text);
}

// The option as a command line writes it, as --help and the manual show it
// (the synopsis without the alias).
std::string label(const OptionRow& row, bool alias = true) {
  std::string out(row.name);
  if (alias && !row.alias.empty()) out += ", " + std::string(row.alias);
  if (!row.argument.empty() && row.reads != Argument::drawing) out += ' ';
  out += row.argument;
  return out;
}

// The usage text's entry of each option: its label, and its help flattened.
std::map<std::string, std::string> usage_entries() {
  std::map<std::string, std::string> entries;
  std::istringstream in(usage_text());
  std::string current;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  -", 0) == 0) {
      // "  --name ARG   help...": the label ends where two spaces begin.
      const std::size_t gap = line.find("  ", 2);
      current = line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2);
      EXPECT_EQ(entries.count(current), 0u) << current << " twice";
      entries[current] = gap == std::string::npos ? "" : line.substr(gap);
    } else if (!current.empty()) {
      entries[current] += " " + line;
    }
  }
  for (auto& [name, text] : entries) text = flat(text);
  return entries;
}

TEST(OptionTexts, TheHelpHasEachOptionOnceWithItsHelpAndWhereItApplies) {
  const std::map<std::string, std::string> entries = usage_entries();
  EXPECT_EQ(entries.size(), option_table.size()) << usage_text();
  for (const OptionRow& row : option_table) {
    SCOPED_TRACE(row.name);
    const auto entry = entries.find(label(row));
    ASSERT_NE(entry, entries.end()) << "no entry " << label(row) << " in:\n" << usage_text();
    EXPECT_NE(entry->second.find(help_words(row)), std::string::npos) << entry->second;
    // An option that does nothing in the window's plain play says where it
    // does, unless it is the one that asks for that run.
    if ((row.accepted & runs::window_play) == 0 && !row.chooses_run) {
      EXPECT_EQ(entry->second.rfind("with " + runs_phrase(row.accepted) + ": ", 0), 0u) << entry->second;
    }
  }
  std::istringstream lines(usage_text());
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(OptionTexts, TheManualPageListsEachOptionWithItsHelp) {
  const std::string page = read_text(RETRACE_MANUAL_PAGE);
  ASSERT_FALSE(page.empty()) << "no " RETRACE_MANUAL_PAGE;
  // The option list: a .TP, the label, then the text up to the next .TP
  // at this level (a list inside an entry is between .RS and .RE).
  std::vector<std::pair<std::string, std::string>> entries;
  int depth = 0;
  bool tag_next = false;
  for (const std::string& line : section(page, "OPTIONS")) {
    if (line == ".RS") ++depth;
    if (line == ".RE") --depth;
    if (depth == 0 && line.rfind(".TP", 0) == 0) {
      tag_next = true;
    } else if (tag_next) {
      entries.emplace_back(plain_roff(line), "");
      tag_next = false;
    } else if (!entries.empty() && !line.empty() && line.front() != '.') {
      entries.back().second.append(" ").append(plain_roff(line));
    }
  }
  ASSERT_EQ(entries.size(), option_table.size());
  for (std::size_t i = 0; i < option_table.size(); ++i) {
    const OptionRow& row = option_table[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(entries[i].first, label(row)) << "in the table's order";
    std::string help = help_words(row);
    if ((row.accepted & runs::window_play) == 0 && !row.chooses_run)
      help.insert(0, "with " + runs_phrase(row.accepted) + ": ");
    help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
    // The manual gives the help as a sentence, and its details after it.
    std::string text = flat(entries[i].second);
    EXPECT_NE(text.find(help.substr(0, help.size() - 1)), std::string::npos) << text;
    if (!row.details.empty()) {
      EXPECT_NE(text.find(flat(filled_help(row.details))), std::string::npos) << text;
    }
  }
}

// A sample value for each kind of argument, as a user would give it.
std::vector<std::string> sample(const OptionRow& row) {
  switch (row.reads) {
    case Argument::none:
    case Argument::drawing: return {};
    case Argument::input_file: return {"tour.commands"};
    case Argument::render_file: return {"show.mkv"};
    case Argument::socket_path: return {"retrace.sock"};
    case Argument::period: return {"3000"};
    case Argument::period_or_time: return {"70"};
    case Argument::period_range: return {"0-69"};
    case Argument::scale: return {"2"};
    case Argument::look: return {"crt"};
    case Argument::renderer: return {"cpu"};
    case Argument::period_and_png: return {"70", "shot.png"};
    case Argument::sync: return {"blend"};
    case Argument::refresh: return {"70"};
    case Argument::frame_rate: return {"60"};
  }
  return {};
}

TEST(OptionTexts, EachFormOfTheSynopsisIsACommandLineTheParserTakesWhole) {
  // Every form, with all its options, parses; and names every option its
  // run accepts (but --help and --version, which have a form of their own).
  const std::string page = read_text(RETRACE_MANUAL_PAGE);
  std::vector<std::vector<std::string>> forms;
  for (const std::string& line : section(page, "SYNOPSIS")) {
    if (line == ".SY retrace") forms.emplace_back();
    else if (line != ".YS" && !forms.empty()) forms.back().push_back(plain_roff(line));
  }
  ASSERT_EQ(forms.size(), 8u) << "seven runs and --help | --version";
  EXPECT_EQ(forms.back(), (std::vector<std::string>{"--help", "| --version"}));
  forms.pop_back();
  std::set<RunSet> runs_seen;
  for (const std::vector<std::string>& form : forms) {
    std::vector<std::string> args = {"retrace"};
    std::set<std::string> named;
    for (std::string item : form) {
      if (item.front() == '[') item = item.substr(1, item.size() - 2);
      const std::string name = item.substr(0, item.find_first_of(" ["));
      const OptionRow* row = find_option_row(name);
      ASSERT_NE(row, nullptr) << "the synopsis names " << item;
      EXPECT_EQ(item, label(*row, false));
      named.insert(name);
      args.push_back(name);
      for (const std::string& value : sample(*row)) args.push_back(value);
    }
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    Options options;
    std::string error;
    std::string joined;
    for (const std::string& arg : args) joined += arg + " ";
    ASSERT_TRUE(parse_options(static_cast<int>(argv.size()), argv.data(), options, error)) << joined << ": " << error;
    // Which run the form is, from what the parser made of it.
    const RunSet run = options.mode == Options::Mode::render       ? runs::render
                       : options.mode == Options::Mode::screenshot ? runs::screenshot
                       : options.mode == Options::Mode::commands   ? runs::commands
                       : options.mode == Options::Mode::explore
                           ? (options.terminal ? runs::terminal_explore : runs::window_explore)
                           : (options.terminal ? runs::terminal_play : runs::window_play);
    EXPECT_TRUE(runs_seen.insert(run).second) << "two forms of one run";
    for (const OptionRow& row : option_table) {
      const bool answers = std::holds_alternative<Options::Mode>(row.target) && !row.chooses_run;
      if ((row.accepted & run) != 0 && !answers) {
        EXPECT_EQ(named.count(std::string(row.name)), 1u) << row.name;
      }
    }
  }
  EXPECT_EQ(runs_seen.size(), 7u);
}

TEST(OptionTexts, TheManualPageIsRoffWithoutWarnings) {
  if (std::system("groff --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
  const std::string warnings =
      testing::command_output("groff -man -Tutf8 -ww -z '" RETRACE_MANUAL_PAGE "' 2>&1");
  EXPECT_EQ(warnings, "");
}

// What the completion offers for the words typed so far, the last being the
// one completed, as bash would call it; each answer a line.
std::map<std::string, std::string> completions(const std::vector<std::vector<std::string>>& typed,
                                               const std::string& directory) {
  std::string script = "cd '" + directory + "' || exit 1\nsource '" RETRACE_COMPLETION "' || exit 1\n";
  for (const std::vector<std::string>& words : typed) {
    script += "COMP_WORDS=(retrace";
    for (const std::string& word : words) script += " '" + word + "'";
    script += "); COMP_CWORD=" + std::to_string(words.size()) +
              "; COMPREPLY=(); _retrace; printf '%s\\n' \"== ${COMP_WORDS[*]}\" \"${COMPREPLY[@]}\"\n";
  }
  TempDir dir;
  const std::string path = dir.file("complete.sh");
  std::ofstream(path) << script;
  std::map<std::string, std::string> answers;
  std::istringstream lines(testing::command_output("bash --norc --noprofile '" + path + "' 2>&1"));
  std::string current;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("== ", 0) == 0) {
      current = line.substr(3);
      answers[current];
    } else if (!line.empty()) {
      answers[current].append(answers[current].empty() ? "" : " ").append(line);
    }
  }
  return answers;
}

TEST(OptionTexts, TheBashCompletionOffersTheTablesOptionsAndValues) {
  if (std::system("bash --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash is not installed";
  TempDir dir;
  std::ofstream(dir.file("tour.commands")) << "play\n";
  // Each case: the words typed, and what must be offered.
  std::vector<std::pair<std::vector<std::string>, std::string>> cases;
  std::string every;
  for (const OptionRow& row : option_table) {
    for (std::string_view name : {row.name, row.alias})
      if (!name.empty()) every.append(every.empty() ? "" : " ").append(name);
    const std::string name(row.name);
    cases.push_back({{name.substr(0, name.size() - 1)}, name});  // the name, from all but its last letter
    std::string choices(row.choices);
    choices.erase(std::remove(choices.begin(), choices.end(), ','), choices.end());
    switch (row.reads) {
      case Argument::look:
      case Argument::renderer:
      case Argument::sync:
      case Argument::refresh:
        cases.push_back({{name, ""}, choices});
        cases.push_back({{name, "=", ""}, choices});
        break;
      case Argument::drawing:
        cases.push_back({{name, "="}, choices});
        cases.push_back({{name, ""}, "(every option)"});  // its value only after '='
        break;
      case Argument::input_file:
      case Argument::render_file:
      case Argument::socket_path:
        cases.push_back({{name, "tour."}, "tour.commands"});
        break;
      case Argument::period_and_png:
        cases.push_back({{name, ""}, ""});
        cases.push_back({{name, "70", "tour."}, "tour.commands"});
        break;
      case Argument::none:
        cases.push_back({{name, ""}, "(every option)"});
        break;
      default:
        cases.push_back({{name, ""}, ""});  // a number: nothing to offer
        break;
    }
  }
  cases.push_back({{""}, "(every option)"});
  std::vector<std::vector<std::string>> typed;
  for (const auto& c : cases) typed.push_back(c.first);
  const std::map<std::string, std::string> answers = completions(typed, dir.path().string());
  for (const auto& [words, offered] : cases) {
    std::string key = "retrace";
    for (const std::string& word : words) key += " " + word;
    SCOPED_TRACE(key);
    const auto answer = answers.find(key);
    ASSERT_NE(answer, answers.end());
    if (offered == "(every option)")
      EXPECT_EQ(answer->second, every);
    else if (words.back().empty() || words.back() == "=" || offered.find(' ') != std::string::npos)
      EXPECT_EQ(answer->second, offered);
    else
      EXPECT_NE((" " + answer->second + " ").find(" " + offered + " "), std::string::npos) << answer->second;
  }
}

}  // namespace
}  // namespace retrace
