// Modules through LoadLibraryW (modules/module_loading.h). Names are UTF-8
// inside the program and wide for Windows.
#include "modules/module_loading.h"

#include <windows.h>

#include <string>

#include "modules/wide_text.h"

namespace retrace::module_loading {

void* find_loaded(const char* module, const char* entry, std::string& name) {
  // A module linked into the program is loaded under its own name already;
  // asking for it by name opens no file.
  HMODULE handle = nullptr;
  if (GetModuleHandleExW(0, wide_text(module).c_str(), &handle) == 0) return nullptr;
  if (GetProcAddress(handle, entry) == nullptr) {
    FreeLibrary(handle);
    return nullptr;
  }
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(handle, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  name = utf8_text(path);
  return handle;
}

bool exists(const std::string& path) {
  return GetFileAttributesW(wide_text(path).c_str()) != INVALID_FILE_ATTRIBUTES ||
         GetLastError() != ERROR_FILE_NOT_FOUND;
}

void* open(const std::string& path, std::string& why) {
  // The libraries it needs are looked for beside it, then in the system's
  // own directory: never in the working directory.
  HMODULE handle = LoadLibraryExW(wide_text(path).c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (handle == nullptr) why = system_message(GetLastError());
  return reinterpret_cast<void*>(handle);
}

void* symbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void close(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

std::string executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  // Forward slashes, as the lookup joins names with them.
  std::string text = utf8_text(path);
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

}  // namespace retrace::module_loading
