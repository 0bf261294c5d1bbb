#pragma once
// Whether a file can be handed to dlopen without harm. The dynamic loader
// trusts a shared object's headers: it maps each segment at the length the
// headers give, so a file cut short maps pages past its end and the first
// touch of them ends the program with SIGBUS. A module is checked first.

#include <cstdint>
#include <string>

namespace retrace {

// True when `path` is a regular file holding a shared object of this
// machine's kind (class, byte order, machine) whose program headers and
// segments, and section headers, lie within the file. Otherwise false, with
// `error` saying in one line what is wrong, the path first.
// On Windows the same for a DLL: a PE file of this machine whose headers
// and sections lie within the file.
bool check_module_file(const std::string& path, std::string& error);

// The check of a PE file itself, on any system.
bool check_pe_module_file(const std::string& path, std::string& error);

// A file's size as both checks' messages give it: "1 byte", "4096 bytes".
inline std::string bytes_text(std::uint64_t bytes) { return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"); }

}  // namespace retrace
