// The manual page (docs/retrace.1.in) documents every option that the
// program's own usage text lists, so that a new option cannot land without it.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "cli/command_line.h"

namespace {

// The text with roff's minus signs (\-) as plain hyphens and its
// no-hyphenation marks (\%) gone.
std::string without_escapes(const std::string& roff) {
  std::string out;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] == '\\' && i + 1 < roff.size() && (roff[i + 1] == '-' || roff[i + 1] == '%')) {
      if (roff[i + 1] == '-') out += '-';
      ++i;
    } else {
      out += roff[i];
    }
  }
  return out;
}

// The words on the line after each ".TP": the option names an entry is for.
std::set<std::string> entry_words(const std::string& page) {
  std::set<std::string> words;
  std::istringstream lines(page);
  std::string line;
  bool after_tp = false;
  while (std::getline(lines, line)) {
    if (after_tp) {
      std::string word;
      for (char c : line + ' ') {
        if (c == ' ' || c == '"' || c == ',') {
          if (!word.empty()) words.insert(word);
          word.clear();
        } else {
          word += c;
        }
      }
    }
    after_tp = line.rfind(".TP", 0) == 0;
  }
  return words;
}

// The options the usage text names: words that begin with - and a letter.
std::set<std::string> usage_options(const std::string& usage) {
  std::set<std::string> options;
  for (std::size_t i = 0; i < usage.size(); ++i) {
    const bool starts_word = i == 0 || usage[i - 1] == ' ' || usage[i - 1] == '\n';
    if (!starts_word || usage[i] != '-') continue;
    std::size_t end = i + (i + 1 < usage.size() && usage[i + 1] == '-' ? 2 : 1);
    if (end >= usage.size() || !std::islower(static_cast<unsigned char>(usage[end]))) continue;
    while (end < usage.size() && (std::islower(static_cast<unsigned char>(usage[end])) || usage[end] == '-')) ++end;
    options.insert(usage.substr(i, end - i));
  }
  return options;
}

TEST(ManualPage, HasAnEntryForEveryOptionOfTheUsageText) {
  std::ifstream in(RETRACE_SOURCE_DIR "/docs/retrace.1.in");
  ASSERT_TRUE(in) << "no docs/retrace.1.in";
  std::stringstream text;
  text << in.rdbuf();
  const std::set<std::string> entries = entry_words(without_escapes(text.str()));
  const std::set<std::string> options = usage_options(retrace::usage_text());
  ASSERT_GE(options.size(), 10u) << retrace::usage_text();
  for (const std::string& name : options) EXPECT_EQ(entries.count(name), 1u) << name << " has no entry";
}

}  // namespace
