// Modules through the dynamic loader (modules/module_loading.h).
#include "modules/module_loading.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace retrace::module_loading {

void* find_loaded(const char*, const char* entry, std::string& name) {
  // Looking up what is loaded opens no file.
  void* linked = dlsym(RTLD_DEFAULT, entry);
  if (linked == nullptr) return nullptr;
  Dl_info info{};
  if (dladdr(linked, &info) == 0 || info.dli_fname == nullptr) {
    name.assign(1, '?');  // found, but in no object this can name
    return nullptr;
  }
  name = info.dli_fname;
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

bool exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

void* open(const std::string& path, std::string& why) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    why = error != nullptr ? error : "unknown error";
  }
  return handle;
}

void* symbol(void* handle, const char* name) { return dlsym(handle, name); }

void close(void* handle) { dlclose(handle); }

std::string executable_path() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // Unreadable (no /proc), or too long to have been read whole.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return {};
  return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace retrace::module_loading
