#pragma once
// Just enough JSON for the session's answers and the page's state: strings
// escaped, with any byte that is not UTF-8 turned into U+FFFD, so that every
// answer is valid JSON whatever a file name or a line held.

#include <string>
#include <string_view>

namespace retrace {

void append_json_string(std::string& out, std::string_view text);
inline const char* json_bool(bool b) { return b ? "true" : "false"; }

}  // namespace retrace
