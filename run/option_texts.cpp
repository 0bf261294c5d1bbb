#include "run/option_texts.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "run/option_table.h"

namespace retrace {

namespace {

constexpr std::size_t help_width = 80;   // the --help text fits a terminal of 80 columns
constexpr std::size_t help_column = 23;  // where the help of each option starts

// A piece of an option's help: a paragraph, or an item of a list.
struct HelpPart {
  bool item = false;
  std::string term;  // items only
  std::string text;
};

// Where an option applies, said before its help, unless it is one of the
// options that choose the run or it applies in the plain window play too
// (its own words say where then).
std::string where_prefix(const OptionRow& row) {
  if (row.chooses_run || (row.accepted & runs::window_play) != 0) return "";
  return "with " + runs_phrase(row.accepted) + ": ";
}

std::vector<HelpPart> help_parts(const OptionRow& row) {
  const std::string text = where_prefix(row) + filled_help(row.help);
  std::vector<HelpPart> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    HelpPart part;
    if (line.starts_with(' ')) {
      const std::size_t term_start = line.find_first_not_of(' ');
      const std::size_t gap = line.find("  ", term_start);
      part.item = true;
      part.term = line.substr(term_start, gap - term_start);
      if (gap != std::string::npos) part.text = line.substr(line.find_first_not_of(' ', gap));
    } else {
      part.text = line;
    }
    parts.push_back(part);
  }
  return parts;
}

// The words of `text`, split at spaces.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Appends `text` to `out`, whose last line is `column` characters long, and
// wraps it at help_width with each further line indented by `indent`.
void wrap(std::string& out, std::size_t column, std::string_view text, std::size_t indent) {
  bool first = true;
  for (std::string_view word : words_of(text)) {
    if (!first && column + 1 + word.size() > help_width) {
      out += '\n' + std::string(indent, ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
  }
  out += '\n';
}

// The option as a command line gives it: "--render FILE", "--quiet, -q",
// "--terminal[=HOW]".
std::string option_label(const OptionRow& row) {
  std::string label(row.name);
  if (!row.alias.empty()) label += ", " + std::string(row.alias);
  if (row.argument.empty()) return label;
  if (row.reads != Argument::drawing) label += ' ';
  label += row.argument;
  return label;
}

void add_usage(std::string& out, const OptionRow& row) {
  const std::string label = "  " + option_label(row);
  out += label;
  std::size_t column = label.size();
  if (column + 1 >= help_column) {
    out += '\n';
    column = 0;
  }
  const std::vector<HelpPart> parts = help_parts(row);
  std::size_t term_width = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    out += std::string(help_column - column, ' ');
    column = help_column;
    if (!parts[i].item) {
      wrap(out, column, parts[i].text, help_column);
      column = 0;
      continue;
    }
    // A list's descriptions start in one column, after its longest term.
    if (i == 0 || !parts[i - 1].item) {
      term_width = 0;
      for (std::size_t j = i; j < parts.size() && parts[j].item; ++j)
        term_width = std::max(term_width, parts[j].term.size());
    }
    const std::size_t text_column = help_column + 2 + term_width + 2;
    out += "  " + parts[i].term + std::string(term_width - parts[i].term.size() + 2, ' ');
    wrap(out, text_column, parts[i].text, text_column);
    column = 0;
  }
}

// ---- roff

std::string roff_escaped(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '\\' ? std::string("\\e") : c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// The words an option's argument is made of, as its help names them:
// "N FILE" gives N and FILE, "A-B" gives A and B.
std::vector<std::string> placeholders(const OptionRow& row) {
  std::vector<std::string> words;
  std::string word;
  for (char c : std::string(row.argument) + ' ') {
    if (c == ' ' || c == '|' || c == '[' || c == ']' || c == '=' || c == '-') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// Help text as roff: options in bold, the argument's placeholders in
// italics, other words as they are but for roff's own characters.
std::string roff_text(std::string_view text, const std::vector<std::string>& italic) {
  std::string out;
  for (std::string_view word : words_of(text)) {
    // A sentence on a line of its own, as roff spaces sentences.
    if (!out.empty()) out += out.back() == '.' && word.front() >= 'A' && word.front() <= 'Z' ? '\n' : ' ';
    const std::size_t core_start = word.find_first_not_of("(");
    std::size_t core_end = word.find_last_not_of(",;:.)");
    if (core_start == std::string_view::npos || core_end == std::string_view::npos || core_end < core_start) {
      out += roff_escaped(word);
      continue;
    }
    ++core_end;
    const std::string_view core = word.substr(core_start, core_end - core_start);
    const std::string before(word.substr(0, core_start)), after(word.substr(core_end));
    if (core == "-")
      out += before + "\\-" + after;
    else if (core.starts_with('-') && !(core.size() > 1 && core[1] >= '0' && core[1] <= '9'))
      out += before + "\\fB" + roff_escaped(core) + "\\fR" + after;
    else if (std::find(italic.begin(), italic.end(), core) != italic.end())
      out += before + "\\fI" + roff_escaped(core) + "\\fR" + after;
    else if (word.find('-') != std::string_view::npos && word.front() != '-')
      out += std::string(word);  // a hyphen inside a word ("nearest-neighbour", "0-5955")
    else
      out += roff_escaped(word);
  }
  // A line that begins with a dot or a quote would be read as a request.
  std::string lines;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if ((i == 0 || out[i - 1] == '\n') && (out[i] == '.' || out[i] == '\'')) lines += "\\&";
    lines += out[i];
  }
  return lines;
}

// The option as the manual shows it: name (and alias, in the option list)
// in bold, the argument's placeholders in italics. In the synopsis the
// argument stays on the name's line.
enum class LabelFor { options, synopsis };
std::string roff_label(const OptionRow& row, LabelFor where) {
  std::string label = "\\fB" + roff_escaped(row.name) + "\\fR";
  if (!row.alias.empty() && where == LabelFor::options) label += ", \\fB" + roff_escaped(row.alias) + "\\fR";
  if (row.argument.empty()) return label;
  if (row.reads != Argument::drawing) label += where == LabelFor::synopsis ? "\\ " : " ";
  std::string word;
  for (char c : std::string(row.argument) + '\0') {
    const bool mark = c == ' ' || c == '|' || c == '[' || c == ']' || c == '=' || c == '\0';
    if (!mark) {
      word += c;
      continue;
    }
    if (!word.empty()) label += "\\fI" + roff_escaped(word) + "\\fR";
    word.clear();
    if (c == ' ' && where == LabelFor::synopsis)
      label += "\\ ";
    else if (c != '\0')
      label += c;
  }
  return label;
}

std::string sentence(std::string text) {
  if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() = static_cast<char>(text.front() - 'a' + 'A');
  if (!text.empty() && text.back() != '.' && text.back() != ':') text += '.';
  return text;
}

// The options that are no part of a run: they answer and end.
bool answers_only(const OptionRow& row) {
  return std::holds_alternative<Options::Mode>(row.target) && !row.chooses_run;
}

// ---- bash

// The words of a list of choices, "a, b, c", as bash's compgen takes them.
std::string choice_words(std::string_view choices) {
  std::string words(choices);
  words.erase(std::remove(words.begin(), words.end(), ','), words.end());
  return words;
}

// What bash offers for an option's value.
std::string completion_action(const OptionRow& row) {
  switch (row.reads) {
    case Argument::input_file:
    case Argument::render_file:
    case Argument::socket_path:
      return "_retrace_files";
    case Argument::look:
    case Argument::renderer:
    case Argument::drawing:
    case Argument::sync:
    case Argument::refresh:
      return "_retrace_words '" + choice_words(row.choices) + "'";
    default:
      return ":";  // a number: nothing to offer
  }
}

}  // namespace

const std::string& usage_text() {
  static const std::string text = [] {
    std::string out =
        "usage: retrace [options]\n"
        "  (no options)         play the show in a window\n";
    for (const OptionRow& row : option_table) add_usage(out, row);
    return out;
  }();
  return text;
}

std::string manual_synopsis() {
  // The options each run needs, in the order the forms are listed.
  struct Form {
    RunSet run;
    std::vector<std::string_view> needs;
  };
  const Form forms[] = {
      {runs::window_play, {}},
      {runs::window_explore, {"--explore"}},
      {runs::terminal_play, {"--terminal"}},
      {runs::terminal_explore, {"--terminal", "--explore"}},
      {runs::commands, {"--commands"}},
      {runs::render, {"--render"}},
      {runs::screenshot, {"--screenshot"}},
  };
  std::string out;
  for (const Form& form : forms) {
    out += ".SY retrace\n";
    for (std::string_view name : form.needs) out += roff_label(*find_option_row(name), LabelFor::synopsis) + "\n";
    for (const OptionRow& row : option_table) {
      if ((row.accepted & form.run) == 0 || answers_only(row)) continue;
      if (std::find(form.needs.begin(), form.needs.end(), row.name) != form.needs.end()) continue;
      out += '[';
      out += roff_label(row, LabelFor::synopsis);
      out += "]\n";
    }
    out += ".YS\n";
  }
  out += ".SY retrace\n";
  bool first = true;
  for (const OptionRow& row : option_table) {
    if (!answers_only(row)) continue;
    if (!first) out += "| ";
    out += roff_label(row, LabelFor::synopsis) + "\n";
    first = false;
  }
  out += ".YS\n";
  return out;
}

std::string manual_options() {
  std::string out;
  for (const OptionRow& row : option_table) {
    out += ".TP\n" + roff_label(row, LabelFor::options) + "\n";
    const std::vector<std::string> italic = placeholders(row);
    const std::vector<HelpPart> parts = help_parts(row);
    bool in_list = false;
    for (const HelpPart& part : parts) {
      if (part.item) {
        if (!in_list) out += ".RS\n";
        out += ".TP\n\\fB" + roff_escaped(part.term) + "\\fR\n" + roff_text(part.text, italic) + "\n";
        in_list = true;
        continue;
      }
      if (in_list) out += ".RE\n.IP\n";
      in_list = false;
      out += roff_text(sentence(part.text), italic) + "\n";
    }
    if (in_list) out += ".RE\n";
    if (!row.details.empty()) out += (in_list ? ".IP\n" : "") + roff_text(filled_help(row.details), italic) + "\n";
  }
  return out;
}

std::string bash_completion() {
  // One case arm per option that takes a value: its name alone and with '='
  // (bash splits --name=value there), or with '=' only where the value must
  // be attached.
  std::string names, arms;
  for (const OptionRow& row : option_table) {
    for (std::string_view name : {row.name, row.alias}) {
      if (name.empty()) continue;
      if (!names.empty()) names += ' ';
      names += name;
    }
    if (row.reads == Argument::none) continue;
    const std::string name(row.name);
    // The file of --screenshot N FILE comes after the period.
    if (row.reads == Argument::period_and_png) arms.append("    ").append(name).append("+1) _retrace_files ;;\n");
    arms.append("    ").append(name);
    if (row.reads != Argument::drawing) arms.append("|").append(name);
    arms.append("=) ").append(completion_action(row)).append(" ;;\n");
  }
  return "# bash completion for retrace, made from its option table when it was built.\n"
         "_retrace_words() { mapfile -t COMPREPLY < <(compgen -W \"$1\" -- \"$cur\"); }\n"
         "_retrace_files() {\n"
         "  compopt -o filenames 2>/dev/null\n"
         "  mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "}\n"
         "_retrace() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev='' before='' option\n"
         "  ((COMP_CWORD >= 1)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
         "  ((COMP_CWORD >= 2)) && before=${COMP_WORDS[COMP_CWORD - 2]}\n"
         "  COMPREPLY=()\n"
         "  # The option whose value is being typed. bash splits --name=value at\n"
         "  # '=': right after it the word is '=', then what follows it.\n"
         "  if [[ $cur == = ]]; then\n"
         "    option=$prev= cur=''\n"
         "  elif [[ $prev == = ]]; then\n"
         "    option=$before=\n"
         "  elif [[ $before == --screenshot ]]; then\n"
         "    option=--screenshot+1\n"
         "  else\n"
         "    option=$prev\n"
         "  fi\n"
         "  case $option in\n" +
         arms +
         "    *) _retrace_words '" + names + "' ;;\n"
         "  esac\n"
         "}\n"
         "complete -F _retrace retrace\n";
}

}  // namespace retrace
