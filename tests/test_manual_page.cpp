// The manual page (docs/retrace.1.in) documents every option that the
// program's own usage text lists, so that a new option cannot land without it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/options.h"

namespace {

TEST(ManualPage, DescribesEveryOptionOfTheUsageText) {
  std::ifstream in(RETRACE_SOURCE_DIR "/docs/retrace.1.in");
  ASSERT_TRUE(in) << "no docs/retrace.1.in";
  std::stringstream text;
  text << in.rdbuf();
  // roff writes a minus sign as \- and may hold hyphenation off with \%.
  const std::string page = std::regex_replace(std::regex_replace(text.str(), std::regex(R"(\\-)"), "-"),
                                              std::regex(R"(\\%)"), "");

  const std::string usage = retrace::usage_text();
  std::set<std::string> options;
  const std::regex option(R"(--?[a-z][a-z-]*)");
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  ASSERT_GE(options.size(), 10u) << usage;
  for (const std::string& name : options) {
    // Each has an entry of its own: a tagged paragraph that begins with it.
    const std::regex entry("\\n\\.TP[^\\n]*\\n\\.[A-Z]+ (" + name + "|[^\\n]*\" " + name + ")[\" \\n]");
    EXPECT_TRUE(std::regex_search(page, entry)) << name << " has no entry in the manual page";
  }
}

}  // namespace
