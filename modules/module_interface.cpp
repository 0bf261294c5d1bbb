// Built into each module (not the program): the interface the module was
// built for, which the program checks before calling it (modules/modules.h).
#include <cstdint>

#include "modules/module_interface_number.h"

// In a section of its own, which the address sanitizer leaves alone: it
// would take the same name in both modules for a broken one-definition rule
// wherever a program links both (the tests do). The program only reads it.
extern "C" [[gnu::section(".rodata.retrace_module_interface")]] const std::uint32_t retrace_module_interface =
    RETRACE_MODULE_INTERFACE;
