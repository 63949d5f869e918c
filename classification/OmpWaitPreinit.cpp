// Linked into each program that runs libquillant and Qt: where the user chose no wait of the
// OpenMP team, the program starts itself again, at once, with the library's default in its
// environment (and a mark saying it is the library's, OmpWaitDefaults.h).
//
// Why so: the runtime reads its environment once, in its initialiser, and Qt Core brings it
// in (its BLAKE2 library links it) ahead of libquillant, whose own default then comes too late
// (OmpWaitDefaults.cpp). No code of ours can run between the C library's initialiser, which
// takes the environment the program was started with, and the runtime's; and the order the
// loader initialises unrelated libraries in is no guarantee. The program's pre-initialisation
// array runs before every library initialiser (the ELF rule for DT_PREINIT_ARRAY), so the
// second start costs only the loading of the program: none of its code has run yet.
//
// Not started again: when the user set OMP_WAIT_POLICY or GOMP_SPINCOUNT, when this is the
// second start, and when the program was started through the loader itself ("ld.so program",
// where the program file is the loader's). When starting again fails, the program goes on with
// the runtime's own wait.

#include "classification/OmpWaitDefaults.h"

#include <alloca.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstring>

namespace {

bool named(const char* entry, const char* name)
{
    const std::size_t n = std::strlen(name);
    return std::strncmp(entry, name, n) == 0 && entry[n] == '=';
}

// Runs before the C library is initialised: system calls and plain memory only.
void startAgainWithTheWaitDefault(int, char** argv, char** envp)
{
    if (!argv || !envp)
        return;
    std::size_t n = 0;
    for (; envp[n]; ++n)
        if (named(envp[n], "OMP_WAIT_POLICY") || named(envp[n], "GOMP_SPINCOUNT")
            || named(envp[n], QUILLANT_OMP_WAIT_RESTARTED))
            return;
    if (getauxval(AT_BASE) == 0)   // no loader was mapped for us: we are run by the loader itself
        return;
    char spin[] = "GOMP_SPINCOUNT=" QUILLANT_OMP_DEFAULT_SPINCOUNT;
    char mark[] = QUILLANT_OMP_WAIT_RESTARTED "=1";
    auto** env = static_cast<char**>(alloca((n + 3) * sizeof(char*)));
    std::memcpy(env, envp, n * sizeof(char*));
    env[n] = spin;
    env[n + 1] = mark;
    env[n + 2] = nullptr;
    // The path the program was started by keeps its name for the system (the threads' names
    // in ps, and the viewer's count of its own threads, come from it); the program file itself
    // where that path no longer leads to it (a start through a descriptor).
    if (const auto* startedAs = reinterpret_cast<const char*>(getauxval(AT_EXECFN)))
        execve(startedAs, argv, env);
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof program - 1))
        return;
    program[length] = '\0';
    execve(program, argv, env);
}

__attribute__((section(".preinit_array"), used)) void (*const kStartAgainWithTheWaitDefault)(int, char**, char**) =
    &startAgainWithTheWaitDefault;

} // namespace
