#include "modules/modules.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "modules/module_file.h"
#include "modules/module_loading.h"
#include "modules/module_interface_number.h"

namespace retrace {

std::uint32_t module_interface() { return RETRACE_MODULE_INTERFACE; }

ModulePlaces configured_module_places() { return {RETRACE_MODULE_DIR, RETRACE_MODULE_DIR_FROM_BINDIR}; }

std::vector<std::string> module_directories(const std::string& executable_path, const ModulePlaces& places) {
  std::vector<std::string> directories;
  const auto add = [&](const std::filesystem::path& directory) {
    // A relative directory would be taken from the working directory.
    if (!directory.is_absolute()) return;
    std::filesystem::path normal = directory.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();  // "dir/" -> "dir"
    if (std::find(directories.begin(), directories.end(), normal.string()) == directories.end())
      directories.push_back(normal.string());
  };
  const std::filesystem::path executable(executable_path);
  if (executable.is_absolute()) {
    add(executable.parent_path());
    if (!places.installed_from_bindir.empty()) add(executable.parent_path() / places.installed_from_bindir);
  }
  add(places.installed_dir);
  return directories;
}

std::string executable_path() { return module_loading::executable_path(); }

namespace {

// An interface number as messages show it: eight hexadecimal digits.
std::string interface_text(std::uint32_t number) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(number));
  return text;
}

// The entry of a loaded module, once its interface is the program's.
void* checked_entry(void* handle, const std::string& name, const char* entry, std::string& error) {
  const auto* interface = static_cast<const std::uint32_t*>(module_loading::symbol(handle, module_interface_symbol));
  if (interface == nullptr) {
    error = name + " has no module interface version; this retrace needs interface " +
            interface_text(module_interface());
    return nullptr;
  }
  if (*interface != module_interface()) {
    error = name + " was built for module interface " + interface_text(*interface) +
            " (another build of retrace), this retrace needs " + interface_text(module_interface());
    return nullptr;
  }
  void* symbol = module_loading::symbol(handle, entry);
  if (symbol == nullptr) error = name + " has no " + entry;
  return symbol;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out.empty() ? "no directory" : out;
}

}  // namespace

void* load_module_entry(const std::vector<std::string>& directories, const char* module, const char* entry,
                        std::string& error) {
  // A program that links the module itself (the tests do) has its entry
  // already; the interface is checked in the object that holds it.
  std::string holder;
  if (void* handle = module_loading::find_loaded(module, entry, holder)) {
    void* symbol = checked_entry(handle, holder, entry, error);
    module_loading::close(handle);  // only gives back the reference taken just now
    return symbol;
  }
  if (!holder.empty()) {
    error = std::string("cannot tell which object holds ") + entry;
    return nullptr;
  }
  for (const std::string& directory : directories) {
    const std::string path = directory + "/" + module;
    if (!module_loading::exists(path)) continue;  // not in this one
    if (!check_module_file(path, error)) return nullptr;
    // Never unloaded once in use: objects made by the module live until the
    // program ends.
    std::string why;
    void* handle = module_loading::open(path, why);
    if (handle == nullptr) {
      error = "cannot load " + path + ": " + why;
      return nullptr;
    }
    void* symbol = checked_entry(handle, path, entry, error);
    if (symbol == nullptr) module_loading::close(handle);
    return symbol;
  }
  error = std::string(module) + " is in none of: " + joined(directories);
  return nullptr;
}

void* load_module_entry(const char* module, const char* entry, std::string& error) {
  return load_module_entry(module_directories(executable_path(), configured_module_places()), module, entry, error);
}

}  // namespace retrace
