#pragma once
// Windows only: the program's text is UTF-8 throughout (names from the
// command line included); Windows' own calls take UTF-16. Every room that
// hands a name to Windows turns it here, so that any file name works, not
// only those of the system's code page.

#include <cstdint>
#include <string>

namespace retrace {

std::wstring wide_text(const std::string& utf8);
std::string utf8_text(const std::wstring& wide);
// Windows' own message for an error code, in one line.
std::string system_message(std::uint32_t code);

}  // namespace retrace
