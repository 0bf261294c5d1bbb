// Built into each module (not the program): the interface the module was
// built for, which the program checks before calling it (app/modules.h).
#include <cstdint>

#include "app/modules.h"

extern "C" const std::uint32_t retrace_module_interface = retrace::module_interface;
