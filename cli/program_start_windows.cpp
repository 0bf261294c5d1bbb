#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "cli/program_start.h"
#include "modules/wide_text.h"

namespace retrace {

namespace {

// A console shows what the program writes as UTF-8, and reads the progress
// line's sequences (carriage return, erase to the end) as a terminal would.
void prepare_console() {
  SetConsoleOutputCP(CP_UTF8);
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode) != 0)
    SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING | ENABLE_PROCESSED_OUTPUT);
  // Bytes go out as they are: a raw stream on standard output must not have
  // its line feeds turned into CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
  prepare_console();
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(utf8_text(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace retrace
