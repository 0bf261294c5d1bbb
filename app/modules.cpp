#include "app/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace retrace {

namespace {

std::string executable_directory() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string exe(path, static_cast<std::size_t>(length));
  const auto slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

}  // namespace

void* load_module_entry(const char* module, const char* entry, std::string& error) {
  const std::string path = executable_directory() + "/" + module;
  // Never unloaded: objects made by the module live until the program ends.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = std::string("cannot load ") + path + ": " + (why != nullptr ? why : "unknown error");
    // A program that links the module itself (the tests do) has it already.
    handle = dlopen(module, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    error.clear();
  }
  void* symbol = dlsym(handle, entry);
  if (symbol == nullptr) error = path + " has no " + entry;
  return symbol;
}

}  // namespace retrace
