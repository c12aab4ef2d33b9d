/*
 * Trims glibc's heap through malloc_trim and reports false on any other C library.
 */
#include "FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace doduvadiv::FreedMemory {

bool giveBack() {
#if defined(__GLIBC__)
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

} // namespace doduvadiv::FreedMemory
