// The OpenMP runtime's default wait of a team thread: spinning for milliseconds after each
// parallel loop. The pipeline runs hundreds of short loops a second, so beside other busy
// processes (the user's builds, the viewer's own drawing threads) the spinning threads take
// the cores from the thread that still works, and a run takes many times as long. A spin of a
// microsecond or two still catches a loop that follows at once and yields the core at once.
//
// The runtime reads its environment once, when it is loaded, before any code of ours that
// depends on it runs: this object is its own small shared library, listed by libquillant
// after the runtime, so that its initialiser runs first (the loader initialises the later
// of two unrelated dependencies first). That holds only where nothing but libquillant brings
// the runtime in; Qt Core does too (through its BLAKE2 library), so our programs start
// themselves again with the default in their environment before any library initialises
// (OmpWaitPreinit.cpp), and this initialiser finds it there. The default is set only where the
// user set neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT; libquillant takes it out of the
// environment again once the runtime has read it, so that programs started by ours inherit
// the user's environment as it was.

#include "classification/OmpWaitDefaults.h"

#include <cstdlib>

namespace {

bool g_applied = false;

__attribute__((constructor)) void applyOmpWaitDefaults()
{
    if (std::getenv(QUILLANT_OMP_WAIT_RESTARTED)) {
        unsetenv(QUILLANT_OMP_WAIT_RESTARTED);
        g_applied = true;   // the spin count there is ours, to be withdrawn as ours
        return;
    }
    if (std::getenv("OMP_WAIT_POLICY") || std::getenv("GOMP_SPINCOUNT"))
        return;
    g_applied = setenv("GOMP_SPINCOUNT", quillant_omp_default_spin_count(), 0) == 0;
}

} // namespace

const char* quillant_omp_default_spin_count() { return QUILLANT_OMP_DEFAULT_SPINCOUNT; }

bool quillant_omp_wait_default_applied() { return g_applied; }
